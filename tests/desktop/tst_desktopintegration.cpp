/*
 * Checks the installation of desktop entries and MIME packages. It covers the quoting of Exec
 * arguments, that an installed Exec line reads back as the intended argument list, the XML written
 * for a file type, and failure on a missing icon. parseExec does the reader's side on its own,
 * undoing string escapes and then Exec quoting. desktopValue fetches a key's raw value by line
 * prefix. Each test builds a TestEnv without data, so the files land under a fresh fake home.
 */
#include "common/TestEnv.h"

#include "desktop/DesktopIntegration.h"

#include <QFile>
#include <QSettings>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// How a desktop reads an Exec value from the file: string escapes first,
// then the quoting rules of the Exec key.
QStringList parseExec(const QString& fileValue)
{
    QString value;
    for (qsizetype i = 0; i < fileValue.size(); ++i) {
        if (fileValue.at(i) == QLatin1Char('\\') && i + 1 < fileValue.size()) {
            const QChar n = fileValue.at(++i);
            value += n == QLatin1Char('s')   ? QChar(' ')
                     : n == QLatin1Char('n') ? QChar('\n')
                     : n == QLatin1Char('t') ? QChar('\t')
                     : n == QLatin1Char('r') ? QChar('\r')
                                             : n;
        } else {
            value += fileValue.at(i);
        }
    }
    QStringList args;
    QString current;
    bool inQuotes = false, started = false;
    // Second pass applies Exec quoting. Inside double quotes a backslash takes the next character
    // literally, so "/a\$b" yields /a$b.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < value.size()) {
                current += value.at(++i);
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            // started is set on an opening quote, so "" yields one empty argument rather than
            // none.
            inQuotes = started = true;
        } else if (c == QLatin1Char(' ')) {
            // An unquoted blank ends the argument. Runs of blanks add no empty arguments because
            // started is already false.
            if (started)
                args << current;
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    if (started)
        args << current;
    // %% collapses to % in every argument except the bare %f field code, which is kept so the test
    // can expect it literally.
    for (QString& a : args) {
        if (a != QLatin1String("%f"))
            a.replace(QStringLiteral("%%"), QStringLiteral("%"));
    }
    return args;
}

QString desktopValue(const QString& path, const QString& key)
{
    // The first line starting with "key=" wins. Localized variants such as "Exec[xx]=" never match
    // that prefix.
    for (const QByteArray& line : TestEnv::readFile(path).split('\n')) {
        // The value is returned raw, without unescaping. mid() uses the key's UTF-16 length on
        // UTF-8 bytes, which agrees only for ASCII keys like those used here.
        if (line.startsWith(QByteArray(key.toUtf8() + "=")))
            return QString::fromUtf8(line.mid(key.size() + 1));
    }
    return QString();
}

} // namespace

class TestDesktopIntegration : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void quoting_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "/usr/bin/sovarel"
                               << "/usr/bin/sovarel";
        QTest::newRow("blank") << "/opt/ЗИВ Веленор/sovarel"
                               << "\"/opt/ЗИВ Веленор/sovarel\"";
        QTest::newRow("dollar and quote") << "/a$b\"c"
                                          << "\"/a\\$b\\\"c\"";
        QTest::newRow("backslash") << "/a\\b"
                                   << "\"/a\\\\b\"";
        QTest::newRow("backtick") << "/a`b"
                                  << "\"/a\\`b\"";
        QTest::newRow("percent") << "/a%b"
                                 << "/a%%b";
        QTest::newRow("empty") << ""
                               << "\"\"";
    }
    void quoting()
    {
        QFETCH(QString, argument);
        QFETCH(QString, quoted);
        QCOMPARE(DesktopIntegration::quoteExecArgument(argument), quoted);
    }

    void execLineReadsBackAsItsArguments_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("environment");
        QTest::newRow("plain") << "/usr/bin/sovarel" << QStringList{};
        QTest::newRow("blanks everywhere")
            << "/home/u/Мои программы/sovarel" << QStringList{"ALLUSERSPROFILE=/home/u/ЗИВ Веленор root"};
        // Characters that matter to Exec quoting go in the program path, and shell separators go
        // in the environment value.
        QTest::newRow("nasty characters")
            << "/tmp/a\\b$c\"d`e%f/sovarel" << QStringList{"ALLUSERSPROFILE=/x;y&z|w"};
    }
    void execLineReadsBackAsItsArguments()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, environment);
        TestEnv env(false);
        DesktopIntegration::Application app;
        app.desktopFileId = "sovarel.desktop";
        app.name = "ЗИВ Веленор";
        app.program = program;
        app.environment = environment;
        app.mimeTypes = {"application/x-sovarel-card"};
        QVERIFY(DesktopIntegration::installApplication(app));
        const QString path = DesktopIntegration::desktopEntryPath("sovarel.desktop");
        // Each row gets a fresh home, and the entry must be resolved inside it.
        QVERIFY(path.startsWith(env.home()));

        QStringList expected;
        // With an environment, the Exec line must start with env and the assignments. Either way
        // it ends with the program and %f.
        if (!environment.isEmpty())
            expected << "env" << environment;
        expected << program << "%f";
        QCOMPARE(parseExec(desktopValue(path, "Exec")), expected);
        // MimeType is a semicolon-terminated list, here holding a single type.
        QCOMPARE(desktopValue(path, "MimeType"), QStringLiteral("application/x-sovarel-card;"));
        QCOMPARE(desktopValue(path, "Type"), QStringLiteral("Application"));
    }

    void mimeTypeDeclaresGlobAndIcon()
    {
        TestEnv env(false);
        const QString icon = env.path("icon.svg");
        QVERIFY(TestEnv::writeFile(icon, "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));

        DesktopIntegration::FileType type;
        type.packageName = "sovarel-card";
        type.mimeType = "application/x-sovarel-card";
        // The comment contains <, > and &, so reading it back unchanged shows it was escaped in
        // the XML.
        type.comment = "Технологическая карта <урока> & план";
        type.glob = "*.svk";
        type.subClassOf = "application/zip";
        type.scalableIcon = icon;
        QVERIFY(DesktopIntegration::installFileType(type));

        QFile xml(DesktopIntegration::mimePackagePath(type.packageName));
        QVERIFY(xml.fileName().endsWith("/mime/packages/sovarel-card.xml"));
        QVERIFY(xml.open(QIODevice::ReadOnly));
        QXmlStreamReader reader(&xml);
        QString mimeType, glob, comment, parent;
        // Only start elements are examined. Attributes give the type, pattern and parent, and
        // readElementText gives the comment. A repeated element keeps its last value.
        while (!reader.atEnd()) {
            if (reader.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (reader.name() == QLatin1String("mime-type"))
                mimeType = reader.attributes().value("type").toString();
            else if (reader.name() == QLatin1String("glob"))
                glob = reader.attributes().value("pattern").toString();
            else if (reader.name() == QLatin1String("sub-class-of"))
                parent = reader.attributes().value("type").toString();
            else if (reader.name() == QLatin1String("comment"))
                comment = reader.readElementText();
        }
        // A parse error would leave the fields empty and make the later comparisons confusing, so
        // it is reported first with the reader's message.
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QCOMPARE(mimeType, type.mimeType);
        QCOMPARE(glob, QStringLiteral("*.svk"));
        QCOMPARE(parent, QStringLiteral("application/zip"));
        QCOMPARE(comment, type.comment);
        // Besides the package XML, the icon must be installed at the path given for the MIME type.
        QVERIFY(QFile::exists(DesktopIntegration::mimeIconPath(type.mimeType)));
    }

    void missingIconIsAnError()
    {
        TestEnv env(false);
        DesktopIntegration::FileType type;
        type.packageName = "sovarel-card";
        type.mimeType = "application/x-sovarel-card";
        type.glob = "*.svk";
        type.scalableIcon = env.path("missing.svg");
        QString error;
        // Failure shows both in the return value and in the optional error text, which must name
        // the missing file.
        QVERIFY(!DesktopIntegration::installFileType(type, &error));
        QVERIFY(error.contains("missing.svg"));
    }
};

QTEST_GUILESS_MAIN(TestDesktopIntegration)
#include "tst_desktopintegration.moc"
