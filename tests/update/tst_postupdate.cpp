/*
 * Checks the step that runs after an update. PostUpdateStep reads the "update" flag from the
 * options section of setting.ini through a Settings object. When the flag holds "1", it rewrites
 * the flag to "0", deletes the downloaded program from the temp directory and shows the news file
 * in a TForm11 window if a news file exists. It returns whether that window was shown. Each test
 * builds a fresh TestEnv in init and drops it in cleanup, and FakeDialogs records every message,
 * so tests can require silence or exactly one critical error.
 */
#include "TestFiles.h"

#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "services/Settings.h"
#include "update/PostUpdateStep.h"
#include "update/UpdateInform.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <unistd.h>

namespace {

// News in RTF with a Windows-1251 code page and a character-set-204 font. Its hex escapes must
// come out as the Cyrillic text step() compares against, so the step has to decode the news as RTF
// for that comparison to hold.
const QByteArray kNewsRtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Tahoma;}}"
                            "\\f0\\fs20{\\b \\'c2\\'e5\\'f0\\'f1\\'e8\\'ff 1.1}\\par "
                            "\\'cd\\'ee\\'e2\\'fb\\'e5 \\'f8\\'e0\\'e1\\'eb\\'ee\\'ed\\'fb.\\par}";

} // namespace

class TestPostUpdate : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestEnv> m_env;

    QString settings() const { return m_env->dataDir() + QStringLiteral("setting.ini"); }
    QString news() const { return m_env->dataDir() + QStringLiteral("WatchNews.rtf"); }
    QString program() const { return m_env->tmpDir() + QStringLiteral("Velenor_update.exe"); }
    QString flag() const
    {
        return IniFile::readString(settings(), QStringLiteral("options"), QStringLiteral("update"),
                                   QStringLiteral("<none>"));
    }

private Q_SLOTS:
    void init() { m_env = std::make_unique<TestEnv>(); }
    void cleanup() { m_env.reset(); }

    void step_data()
    {
        QTest::addColumn<QString>("stored"); // null: no key at all
        QTest::addColumn<bool>("withNews");
        QTest::addColumn<bool>("runs");
        // Only "1" makes the step run; "0", a missing key and a word all leave everything alone.
        // Whether news exists decides only whether the window appears.
        QTest::newRow("after an update, with news") << "1" << true << true;
        QTest::newRow("after an update, without news") << "1" << false << true;
        QTest::newRow("flag off") << "0" << true << false;
        QTest::newRow("no flag") << QString() << true << false;
        QTest::newRow("flag holds a word") << "yes" << true << false;
    }

    void step()
    {
        QFETCH(QString, stored);
        QFETCH(bool, withNews);
        QFETCH(bool, runs);
        // A null string skips the write, so the key is truly absent rather than stored empty.
        if (!stored.isNull())
            QVERIFY(IniFile::writeString(settings(), QStringLiteral("options"), QStringLiteral("update"),
                                         stored));
        // An unrelated key in the same section must survive the step's rewrite of the flag; the
        // check is made below.
        IniFile::writeString(settings(), QStringLiteral("options"), QStringLiteral("AutoSaveTime"),
                             QStringLiteral("10"));
        if (withNews)
            QVERIFY(TestFiles::write(news(), kNewsRtf));
        // The download is present in every row, so the two branches below can tell whether the
        // step deleted it.
        QVERIFY(TestFiles::write(program(), "downloaded program"));
        // Byte snapshot of the settings file; when the step does not run, the file must come out
        // identical.
        const QByteArray settingsBefore = TestFiles::read(settings());

        FakeDialogs dialogs;
        Settings settingsFile(settings(), dialogs);
        TForm11 form;
        const bool shown = PostUpdateStep(form, settingsFile);

        // The window appears only when the step runs and there is news. For example, the row
        // "after an update, without news" runs the step but returns false.
        QCOMPARE(shown, runs && withNews);
        QCOMPARE(form.isVisible(), runs && withNews);
        // No row may raise a dialog, whether the step runs or not.
        QVERIFY(dialogs.messages.isEmpty());
        if (runs) {
            // The flag is set to "0" so the next start does not repeat the step.
            QCOMPARE(flag(), QStringLiteral("0"));
            QVERIFY2(!QFile::exists(news()), "the news is shown once");
            QVERIFY2(!QFile::exists(program()), "the installed download is removed");
            QCOMPARE(IniFile::readString(settings(), QStringLiteral("options"),
                                         QStringLiteral("AutoSaveTime"), QString()),
                     QStringLiteral("10"));
        } else {
            QCOMPARE(TestFiles::read(settings()), settingsBefore);
            QCOMPARE(QFile::exists(news()), withNews);
            QVERIFY(QFile::exists(program()));
        }
        if (shown) {
            // The RTF paragraph break shows up as '\n' between the two blocks of the editor.
            QCOMPARE(form.RichEdit1->toPlainText(), QStringLiteral("Версия 1.1\nНовые шаблоны."));
            // Not modal: the step returned while the window is up.
            QVERIFY(!form.isModal());
        }
    }

    // A news file that is not RTF is still shown, decoded from Windows-1251 as plain text.
    void plainTextNewsIsShownAsText()
    {
        QVERIFY(IniFile::writeString(settings(), QStringLiteral("options"), QStringLiteral("update"),
                                     QStringLiteral("1")));
        QVERIFY(
            TestFiles::write(news(), TextCodec::toWindows1251(QStringLiteral("Исправлены ошибки печати."))));
        FakeDialogs dialogs;
        Settings settingsFile(settings(), dialogs);
        TForm11 form;
        QVERIFY(PostUpdateStep(form, settingsFile));
        QCOMPARE(form.RichEdit1->toPlainText(), QStringLiteral("Исправлены ошибки печати."));
    }

    void newsWindow()
    {
        TForm11 form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Выполнено обновление программы Веленор"));
        QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(form.RichEdit1->isReadOnly());
        QCOMPARE(form.RichEdit1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form.RichEdit1->font().families().value(0), QStringLiteral("Tahoma"));
        QCOMPARE(form.BitBtn1->text(), QStringLiteral("OK"));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        form.show();
        QVERIFY(form.isVisible());
        // Clicking OK hides the window.
        QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
        QVERIFY(!form.isVisible());
    }

    // When the settings file cannot be written, the step must fail with one critical message. The
    // news file must stay on disk so it is still there on a later start.
    void refusedSettingsWriteKeepsTheNews()
    {
        // The superuser ignores file modes, so the write would succeed and the test would prove
        // nothing.
        if (geteuid() == 0)
            QSKIP("the superuser writes read-only files");
        QVERIFY(IniFile::writeString(settings(), QStringLiteral("options"), QStringLiteral("update"),
                                     QStringLiteral("1")));
        QVERIFY(TestFiles::write(news(), kNewsRtf));
        QFile::setPermissions(settings(), QFileDevice::ReadOwner);
        // The directory is made read-only as well, so no new file can be created in it in place of
        // the read-only one.
        QFile::setPermissions(m_env->dataDir(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        FakeDialogs dialogs;
        Settings settingsFile(settings(), dialogs);
        TForm11 form;
        QVERIFY(!PostUpdateStep(form, settingsFile));
        // Write access is restored before any check can fail, so cleanup can still delete the
        // directory.
        QFile::setPermissions(m_env->dataDir(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.at(0).icon, Dialogs::Icon::Critical);
        QVERIFY(QFile::exists(news()));
        // A failed step shows no news window.
        QVERIFY(!form.isVisible());
    }
};

QTEST_MAIN(TestPostUpdate)
#include "tst_postupdate.moc"
