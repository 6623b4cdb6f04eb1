/*
 * Checks that DesktopEntry writes desktop entry files which the separate, strict DesktopExec
 * reader parses back to the same Exec arguments and Name value. It also checks that saving sets
 * the requested mode and reports a place it cannot write. Each round-trip row carries characters
 * that need one or both escape layers: the value escapes, and for Exec also the quoting and %%
 * rules.
 */
#include "DesktopExec.h"

#include "uninstall/DesktopEntry.h"

#include "tests/common/TestEnv.h"

#include <QFileInfo>
#include <QTest>

class TestDesktopEntry : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entryRoundTrips_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("name");
        const QString plain = QStringLiteral("Удаление ЗИВ Веленор");
        QTest::newRow("plain") << QStringList{QStringLiteral("/bin/rm"), QStringLiteral("-f")} << plain;
        QTest::newRow("blanks") << QStringList{QStringLiteral("/var/lib/all users/ЗИВ Веленор/x y")}
                                << QStringLiteral(" leading blank");
        QTest::newRow("double quote") << QStringList{QStringLiteral("/a\"b/\"c\"")} << plain;
        QTest::newRow("dollar and backtick")
            << QStringList{QStringLiteral("/a/$HOME/`id`/$(id)")} << QStringLiteral("$HOME `id`");
        // A backslash in an argument passes through two layers, the quoted-argument rule and then
        // the value escaping, so one backslash is stored as four.
        QTest::newRow("backslashes") << QStringList{QStringLiteral("C:\\a\\\\b\\"), QStringLiteral("\\s\\n")}
                                     << QStringLiteral("a\\nb\\");
        // A lone % makes the reader reject the line, so %f and 100% must be written with %% to
        // come back literally.
        QTest::newRow("percent") << QStringList{QStringLiteral("/a/100%/%f%%u")} << QStringLiteral("100%");
        QTest::newRow("line breaks and tabs")
            << QStringList{QStringLiteral("/a\nb\tc\rd")} << QStringLiteral("строка 1\nстрока 2\tи\r");
        QTest::newRow("leading blank")
            << QStringList{QStringLiteral(" lead"), QStringLiteral("trail ")} << plain;
        QTest::newRow("shell characters") << QStringList{QStringLiteral("a;b|c&d>e<f*g?h#i~j'k(l)")} << plain;
        // The empty argument survives only as a quoted pair, since unquoted blanks just separate
        // arguments.
        QTest::newRow("empty argument")
            << QStringList{QStringLiteral("prog"), QString(), QStringLiteral("x")} << plain;
    }
    void entryRoundTrips()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, name);
        TestEnv env(false);
        const QString path = env.path(QStringLiteral("entry.desktop"));
        DesktopEntry entry;
        entry.set(QStringLiteral("Name"), name);
        entry.setExec(arguments);
        QVERIFY(entry.save(path, false));
        QCOMPARE(DesktopExec::readExec(path), std::optional<QStringList>(arguments));
        QCOMPARE(DesktopExec::readKey(path, QStringLiteral("Name")), std::optional<QString>(name));
        // Line breaks never split the entry's lines.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Three line ends means the group header plus the Name and Exec lines; any raw line break
        // left in a value would add more.
        QCOMPARE(file.readAll().count('\n'), 3);
    }

    void savesWithRequestedMode_data()
    {
        QTest::addColumn<bool>("executable");
        QTest::newRow("menu entry") << false;
        QTest::newRow("desktop launcher") << true;
    }
    // Saving creates the missing parent folder. The executable flag sets execute for owner and
    // others together, and in neither case may others write the file.
    void savesWithRequestedMode()
    {
        QFETCH(bool, executable);
        TestEnv env(false);
        const QString path = env.path(QStringLiteral("new folder/entry.desktop"));
        DesktopEntry entry;
        entry.set(QStringLiteral("Type"), QStringLiteral("Application"));
        QVERIFY(entry.save(path, executable));
        const QFileInfo info(path);
        QCOMPARE(info.permission(QFileDevice::ExeOwner), executable);
        QCOMPARE(info.permission(QFileDevice::ExeOther), executable);
        QVERIFY(!info.permission(QFileDevice::WriteOther));
    }

    void reportsUnwritablePlace()
    {
        TestEnv env(false);
        QFile blocker(env.path(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        DesktopEntry entry;
        QString error;
        // A plain file used as the parent folder makes saving fail, and the error out-parameter
        // then holds the text checked below.
        QVERIFY(!entry.save(env.path(QStringLiteral("file/entry.desktop")), false, &error));
        QVERIFY(error.contains(QStringLiteral("Не удалось записать")));
    }
};

QTEST_GUILESS_MAIN(TestDesktopEntry)
#include "tst_desktopentry.moc"
