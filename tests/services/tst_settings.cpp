/*
 * Checks the settings layer over an INI file: the free Ini reading and writing helpers, the typed
 * getters and setters of Settings, the permission bits left after each write, and the single error
 * box raised when writes fail. Each test builds its own TestEnv folder and writes the file's raw
 * bytes, often with CRLF line ends and odd spacing. It then reads them back through Settings or
 * the Ini helpers, so both views of one file must agree. Settings reports problems through a
 * Dialogs object; here a FakeDialogs records each message instead of showing it.
 */
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "services/Param.h"
#include "services/Settings.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

namespace {

// Returns the permission bits of path (owner, group and other, e.g. 0600) as stat reports them, or
// -1 when stat fails. QFile::encodeName gives the local 8-bit name that stat needs, so non-ASCII
// test folders work.
int modeOf(const QString& path)
{
    struct stat st
    {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Every stored line runs with both defaults. A row expecting d shows the value was rejected
    // and the default returned; a row expecting a fixed value shows the default was ignored. Any
    // integer other than 0 reads as true, even 2 and -1, while words, a comma decimal and an empty
    // value fall back to the default.
    void readBool_data()
    {
        QTest::addColumn<QByteArray>("stored"); // the line in [options], empty: no such key
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        for (bool d : {false, true}) {
            const QByteArray tag = d ? " (default true)" : " (default false)";
            QTest::newRow(QByteArray("1" + tag).constData()) << QByteArray("AutoVerUpdate=1") << d << true;
            QTest::newRow(QByteArray("0" + tag).constData()) << QByteArray("AutoVerUpdate=0") << d << false;
            QTest::newRow(QByteArray("2" + tag).constData()) << QByteArray("AutoVerUpdate=2") << d << true;
            QTest::newRow(QByteArray("-1" + tag).constData()) << QByteArray("AutoVerUpdate=-1") << d << true;
            QTest::newRow(QByteArray("blanks" + tag).constData())
                << QByteArray("AutoVerUpdate =  0 ") << d << false;
            QTest::newRow(QByteArray("word" + tag).constData()) << QByteArray("AutoVerUpdate=yes") << d << d;
            QTest::newRow(QByteArray("true" + tag).constData()) << QByteArray("AutoVerUpdate=true") << d << d;
            QTest::newRow(QByteArray("decimal" + tag).constData())
                << QByteArray("AutoVerUpdate=1,5") << d << d;
            QTest::newRow(QByteArray("empty" + tag).constData()) << QByteArray("AutoVerUpdate=") << d << d;
            QTest::newRow(QByteArray("absent" + tag).constData()) << QByteArray() << d << d;
            // The key matches regardless of letter case, and so does the section: the file says
            // [Options] while the lookup asks for options.
            QTest::newRow(QByteArray("key case" + tag).constData())
                << QByteArray("autoverupdate=1") << d << true;
        }
    }
    void readBool()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        TestEnv env(false);
        const QString path = env.path("setting.ini");
        // update=1 is a different key in the same section, and it must not be taken for
        // AutoVerUpdate even though matching ignores case.
        QVERIFY(TestEnv::writeFile(path, "[Options]\r\nupdate=1\r\n" + stored + "\r\n"));
        QCOMPARE(IniReadBool(path, "options", "AutoVerUpdate", defaultValue), expected);
    }

    // With neither the file nor its folder present, every getter returns its default and the
    // constructor raises no message. The free reader likewise returns the default it was given.
    void readsDefaultsWithoutFile()
    {
        TestEnv env(false);
        FakeDialogs dialogs;
        Settings settings(env.path("missing/setting.ini"), dialogs);
        QCOMPARE(settings.autoSaveTime(), QStringLiteral("none"));
        QCOMPARE(settings.autoVerUpdate(), false);
        QCOMPARE(settings.shutdownAppNormal(), true);
        QCOMPARE(settings.update(), false);
        QCOMPARE(IniReadString(env.path("missing/setting.ini"), "options", "x", "d"), QStringLiteral("d"));
        QVERIFY(dialogs.messages.isEmpty());
    }

    // The interval autosave starts with: what the menu offers, a number it
    // does not offer, and whatever else the file may hold (none).
    void autoSaveMinutes_data()
    {
        QTest::addColumn<QByteArray>("stored"); // the line in [options], empty: no such key
        QTest::addColumn<int>("minutes");
        QTest::newRow("menu 5") << QByteArray("AutoSaveTime=5") << 5;
        QTest::newRow("menu 30") << QByteArray("AutoSaveTime=30") << 30;
        // 7 is kept although the menu does not offer it; any positive value in range is taken as
        // stored.
        QTest::newRow("not in the menu") << QByteArray("AutoSaveTime=7") << 7;
        QTest::newRow("blanks") << QByteArray("AutoSaveTime = 10 ") << 10;
        QTest::newRow("none") << QByteArray("AutoSaveTime=none") << 0;
        QTest::newRow("absent") << QByteArray() << 0;
        QTest::newRow("zero") << QByteArray("AutoSaveTime=0") << 0;
        // Zero, negative numbers, words and comma decimals all mean no autosave and give 0.
        QTest::newRow("negative") << QByteArray("AutoSaveTime=-7") << 0;
        QTest::newRow("word") << QByteArray("AutoSaveTime=often") << 0;
        QTest::newRow("decimal") << QByteArray("AutoSaveTime=1,5") << 0;
        // The interval is turned into a millisecond timer. 35791 minutes is 2,147,460,000 ms,
        // which still fits in int, while 35792 gives 2,147,520,000, past 2,147,483,647.
        QTest::newRow("largest") << QByteArray("AutoSaveTime=35791") << 35791;
        QTest::newRow("past the timer's range") << QByteArray("AutoSaveTime=35792") << 0;
        // A number too large for int gives 0 rather than a wrapped value.
        QTest::newRow("past int") << QByteArray("AutoSaveTime=99999999999") << 0;
    }
    void autoSaveMinutes()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, minutes);
        TestEnv env(false);
        FakeDialogs dialogs;
        const QString path = env.path("setting.ini");
        QVERIFY(TestEnv::writeFile(path, "[options]\r\n" + stored + "\r\n"));
        QCOMPARE(Settings(path, dialogs).autoSaveMinutes(), minutes);
    }

    // The setters write exactly 15, 1 and 0, which is the text the free Ini helpers read. A value
    // written behind Settings' back through IniWriteInteger is seen at once, and autoSaveTime
    // returns that raw text even when it is no valid interval.
    void writesValuesAsTheHelpersDefine()
    {
        TestEnv env(false);
        FakeDialogs dialogs;
        const QString path = env.path("setting.ini");
        Settings settings(path, dialogs);
        QVERIFY(settings.setAutoSaveMinutes(15));
        QCOMPARE(IniReadString(path, "options", "AutoSaveTime", QString()), QStringLiteral("15"));
        QVERIFY(settings.setAutoSaveNone());
        QCOMPARE(settings.autoSaveTime(), QStringLiteral("none"));
        QVERIFY(settings.setAutoVerUpdate(true));
        QCOMPARE(IniReadString(path, "options", "AutoVerUpdate", QString()), QStringLiteral("1"));
        QVERIFY(settings.setShutdownAppNormal(false));
        QCOMPARE(IniReadString(path, "options", "ShutdownAppNormal", QString()), QStringLiteral("0"));
        QVERIFY(settings.setUpdate(true));
        QCOMPARE(settings.update(), true);
        QVERIFY(IniWriteInteger(path, "options", "AutoSaveTime", -7));
        QCOMPARE(settings.autoSaveTime(), QStringLiteral("-7"));

        // The result has one lower-case [options] section with CRLF line ends. Each key appears
        // once, and AutoSaveTime was rewritten in place (15, then none, then -7) instead of
        // gaining extra lines.
        QCOMPARE(TestEnv::readFile(path), QByteArray("[options]\r\nAutoSaveTime=-7\r\nAutoVerUpdate=1\r\n"
                                                     "ShutdownAppNormal=0\r\nupdate=1\r\n"));
    }

    // Which writes leave the settings file writable for every user.
    void permissionStepFollowsTheListedWrites_data()
    {
        QTest::addColumn<int>("write");
        QTest::addColumn<int>("mode");
        QTest::newRow("crash flag false") << 0 << 0666;
        QTest::newRow("crash flag true at close") << 1 << 0666;
        QTest::newRow("autosave interval") << 2 << 0666;
        QTest::newRow("autosave never") << 3 << 0666;
        QTest::newRow("update check at start") << 4 << 0666;
        QTest::newRow("update reset") << 5 << 0600;
        QTest::newRow("crash flag with the autosave file") << 6 << 0600;
    }
    // The file starts at 0600. Writes 0 to 4 widen it to 0666 so every user can write it, while
    // setUpdate and the two-argument setShutdownAppNormal with false leave the mode as it was.
    void permissionStepFollowsTheListedWrites()
    {
        QFETCH(int, write);
        QFETCH(int, mode);
        TestEnv env;
        FakeDialogs dialogs;
        const QString path = env.dataDir() + QStringLiteral("setting.ini");
        QVERIFY(TestEnv::writeFile(path, "[options]\r\n"));
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        Settings settings(path, dialogs);
        switch (write) {
        case 0:
            QVERIFY(settings.setShutdownAppNormal(false));
            break;
        case 1:
            QVERIFY(settings.setShutdownAppNormal(true));
            break;
        case 2:
            QVERIFY(settings.setAutoSaveMinutes(10));
            break;
        case 3:
            QVERIFY(settings.setAutoSaveNone());
            break;
        case 4:
            QVERIFY(settings.setAutoVerUpdate(false));
            break;
        case 5:
            QVERIFY(settings.setUpdate(false));
            break;
        case 6:
            QVERIFY(settings.setShutdownAppNormal(true, false));
            break;
        }
        QCOMPARE(modeOf(path), mode);
    }

    // A folder with the file's name makes every write fail. Each setter then returns false and
    // writeFailed() turns true, but only the first failure shows the critical box, which names the
    // path.
    void failedWriteIsReportedOnce()
    {
        TestEnv env(false);
        FakeDialogs dialogs;
        // A folder where the file should be: refused even with every right.
        QDir().mkpath(env.path("data/setting.ini"));
        Settings settings(env.path("data/setting.ini"), dialogs);
        QVERIFY(!settings.setShutdownAppNormal(false));
        QVERIFY(!settings.setAutoSaveMinutes(5));
        QVERIFY(!settings.setUpdate(false));
        QVERIFY(settings.writeFailed());
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.first().icon, Dialogs::Icon::Critical);
        QCOMPARE(dialogs.messages.first().caption, QStringLiteral("Ошибка записи настроек"));
        QVERIFY(dialogs.messages.first().text.contains(env.path("data/setting.ini")));
        // Reading still gives the defaults.
        QCOMPARE(settings.shutdownAppNormal(), true);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
