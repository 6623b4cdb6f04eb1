// The editor's Russian: Qt's own texts, those of the file dialog included.

#include "app/Program.h"

#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

class TestProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test, so widgets built in the tests already use the Russian texts.
    void initTestCase() { Program::installRussian(*QCoreApplication::instance()); }

    void standardButtons()
    {
        QDialogButtonBox box(QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel);
        // The mnemonic '&' is stripped before comparing, in case the translated text carries one.
        QCOMPARE(box.button(QDialogButtonBox::Yes)->text().remove(u'&'), QStringLiteral("Да"));
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Отмена"));
    }

    void fileDialogTypes()
    {
        QTemporaryDir dir;
        QAbstractFileIconProvider icons;
        QCOMPARE(icons.type(QFileInfo(dir.path())), QStringLiteral("Папка"));
        QVERIFY(makeFile(dir.filePath(QStringLiteral("урок.svk"))));
        const QString type = icons.type(QFileInfo(dir.filePath(QStringLiteral("урок.svk"))));
        // A file's type is read from a real file made in the temporary folder. It must not contain
        // the English word "File".
        QVERIFY2(!type.contains(QStringLiteral("File")), qPrintable(type));
    }

private:
    static bool makeFile(const QString& path)
    {
        QFile file(path);
        // True only when the file opens for writing and its single byte is written.
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    }
};

QTEST_MAIN(TestProgram)
#include "tst_program.moc"
