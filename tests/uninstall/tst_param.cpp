/*
 * Checks the uninstaller's registry-style calls, which run over a per-user key store and the
 * desktop's folder settings. RootKey parses a root name into the shared Reg access object, and
 * RegReadKeyString and RegWriteKeyString leave Reg empty after each call. Those two functions
 * report failures through a Dialogs object, recorded here by FakeDialogs. Stored values are
 * checked with a separate KeyStore reader. Shell Folders lookups and GetSpecialFolderPath are
 * compared with paths under the TestEnv folder and its XDG variables.
 */
#include "uninstall/Param.h"
#include "uninstall/SpecialFolders.h"

#include "platform/KeyStore.h"

#include "tests/common/FakeDialogs.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

using Root = RegistryAccess::Root;
// Registers Root with the meta-type system so it can serve as a QTest data column and be read with
// QFETCH.
Q_DECLARE_METATYPE(Root)

namespace {

// Values under this key are answered from the desktop's folder settings, not from the key store.
const QString kShellFolders =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");

// Creates missing parent folders first. A failed open fails the test, but QVERIFY returns only
// from this helper, so the caller carries on.
void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class TestParam : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Only the five full names in upper case are recognised. RootKey still leaves an access object
    // in Reg when it returns false, with the default root CurrentUser.
    void rootKeyTakesTheFiveNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("known");
        QTest::addColumn<Root>("root");
        QTest::newRow("local machine") << QStringLiteral("HKEY_LOCAL_MACHINE") << true << Root::LocalMachine;
        QTest::newRow("current user") << QStringLiteral("HKEY_CURRENT_USER") << true << Root::CurrentUser;
        QTest::newRow("users") << QStringLiteral("HKEY_USERS") << true << Root::Users;
        QTest::newRow("current config")
            << QStringLiteral("HKEY_CURRENT_CONFIG") << true << Root::CurrentConfig;
        QTest::newRow("classes root") << QStringLiteral("HKEY_CLASSES_ROOT") << true << Root::ClassesRoot;
        // Anything else leaves the default root of the access object.
        QTest::newRow("lower case") << QStringLiteral("hkey_local_machine") << false << Root::CurrentUser;
        QTest::newRow("short form") << QStringLiteral("HKLM") << false << Root::CurrentUser;
        QTest::newRow("trailing blank") << QStringLiteral("HKEY_USERS ") << false << Root::CurrentUser;
        QTest::newRow("empty") << QString() << false << Root::CurrentUser;
    }
    void rootKeyTakesTheFiveNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, known);
        QFETCH(Root, root);
        TestEnv env(false);
        QCOMPARE(RootKey(name), known);
        QVERIFY(Reg);
        QCOMPARE(Reg->root(), root);
        // Reg is shared state, and clearing it keeps one row's root from leaking into the next
        // row.
        Reg.reset();
    }

    void writeThenReadCurrentUser()
    {
        TestEnv env(false);
        FakeDialogs dialogs;
        const QString key =
            QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZIW Velnorer");
        QVERIFY(RegWriteKeyString(dialogs, QStringLiteral("HKEY_CURRENT_USER"), key,
                                  QStringLiteral("DisplayName"), QStringLiteral("ЗИВ Веленор")));
        QVERIFY(!Reg); // released after every call
        QCOMPARE(KeyStore().readString(key, QStringLiteral("DisplayName")),
                 std::optional<QString>(QStringLiteral("ЗИВ Веленор")));
        // Both the key path and the value name match regardless of case: the upper-cased key and
        // lower-case value name find what was written.
        QCOMPARE(RegReadKeyString(dialogs, QStringLiteral("HKEY_CURRENT_USER"), key.toUpper(),
                                  QStringLiteral("displayname")),
                 QStringLiteral("ЗИВ Веленор"));
        QVERIFY(!Reg);

        // Reading a missing value gives an empty text and opens (creates) its key.
        const QString missing = QStringLiteral("Software\\Nothing\\Here");
        QCOMPARE(RegReadKeyString(dialogs, QStringLiteral("HKEY_CURRENT_USER"), missing, QStringLiteral("x")),
                 QString());
        QVERIFY(KeyStore().keyExists(missing));
        QVERIFY(dialogs.messages.isEmpty());
    }

    // HKEY_CLASSES_ROOT maps to SOFTWARE\Classes in the user's own store. The empty string is
    // stored as a present value, so readString returns an empty text rather than nothing.
    void classesRootIsTheUsersClasses()
    {
        TestEnv env(false);
        FakeDialogs dialogs;
        QVERIFY(RegWriteKeyString(dialogs, QStringLiteral("HKEY_CLASSES_ROOT"),
                                  QStringLiteral(".svk\\OpenWithProgids"), QStringLiteral("Sovarel.exe"),
                                  QString()));
        QCOMPARE(KeyStore().readString(QStringLiteral("SOFTWARE\\Classes\\.svk\\OpenWithProgids"),
                                       QStringLiteral("Sovarel.exe")),
                 std::optional<QString>(QString()));
    }

    // An unknown root fails when its name is parsed, so read and write show the same message.
    // LocalMachine and Users are recognised but fail, as does a blocked user store, giving the
    // open error on read and the write error on write.
    void errorBoxes_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("brokenStore");
        QTest::addColumn<QString>("readError");
        QTest::addColumn<QString>("writeError");
        const QString badRoot = QStringLiteral("Ошибка назначения ключа настроек пользователя!");
        const QString openError = QStringLiteral("Ошибка открытия ключа настроек пользователя!");
        const QString writeError = QStringLiteral("Ошибка записи значения настроек пользователя!");
        QTest::newRow("unknown root") << QStringLiteral("HKEY_NOWHERE") << false << badRoot << badRoot;
        QTest::newRow("machine root")
            << QStringLiteral("HKEY_LOCAL_MACHINE") << false << openError << writeError;
        QTest::newRow("users root") << QStringLiteral("HKEY_USERS") << false << openError << writeError;
        QTest::newRow("store cannot be written")
            << QStringLiteral("HKEY_CURRENT_USER") << true << openError << writeError;
    }
    void errorBoxes()
    {
        QFETCH(QString, root);
        QFETCH(bool, brokenStore);
        QFETCH(QString, readError);
        QFETCH(QString, writeError);
        TestEnv env(false);
        if (brokenStore) // the store's folder is taken by a file
            writeText(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/ЗИВ Веленор"), "x");
        FakeDialogs dialogs;
        const QString key = QStringLiteral("Software\\Test");
        QCOMPARE(RegReadKeyString(dialogs, root, key, QStringLiteral("v")), QString());
        QVERIFY(!RegWriteKeyString(dialogs, root, key, QStringLiteral("v"), QStringLiteral("1")));
        QVERIFY(!Reg);
        // Each failing call raises one critical box with only an OK button, so exactly two appear.
        QCOMPARE(dialogs.messages.size(), 2);
        for (const auto& m : dialogs.messages) {
            QCOMPARE(m.icon, Dialogs::Icon::Critical);
            QCOMPARE(m.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
        QCOMPARE(dialogs.messages.at(0).text, readError);
        QCOMPARE(dialogs.messages.at(1).text, writeError);
        if (!brokenStore)
            QVERIFY(!KeyStore().keyExists(key)); // nothing landed in the user's branch
    }

    void shellFoldersAnsweredByTheDesktop_data()
    {
        QTest::addColumn<QByteArray>("userDirs"); // user-dirs.dirs, or empty for none
        QTest::addColumn<QString>("desktopBelowHome");
        QTest::newRow("no user-dirs.dirs") << QByteArray() << QStringLiteral("Desktop");
        QTest::newRow("russian desktop")
            << QByteArray("XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n") << QStringLiteral("Рабочий стол");
    }
    // Programs comes from XDG_DATA_HOME. Desktop comes from user-dirs.dirs with $HOME expanded, or
    // else home/Desktop. The key path matches regardless of case, as the second lookup's spelling
    // shows. An unknown value name gives empty text without a message, and writing under this key
    // is refused.
    void shellFoldersAnsweredByTheDesktop()
    {
        QFETCH(QByteArray, userDirs);
        QFETCH(QString, desktopBelowHome);
        TestEnv env(false);
        if (!userDirs.isEmpty())
            writeText(qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/user-dirs.dirs"), userDirs);
        FakeDialogs dialogs;
        const QString user = QStringLiteral("HKEY_CURRENT_USER");
        QCOMPARE(RegReadKeyString(dialogs, user, kShellFolders, QStringLiteral("Programs")),
                 qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications"));
        QCOMPARE(RegReadKeyString(
                     dialogs, user,
                     QStringLiteral("Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
                     QStringLiteral("Desktop")),
                 env.home() + QLatin1Char('/') + desktopBelowHome);
        QCOMPARE(RegReadKeyString(dialogs, user, kShellFolders, QStringLiteral("NoSuchFolder")), QString());
        QVERIFY(dialogs.messages.isEmpty());
        // The desktop keeps these values; the user's key store gets nothing.
        QVERIFY(!KeyStore().keyExists(kShellFolders));
        QVERIFY(!RegWriteKeyString(dialogs, user, kShellFolders, QStringLiteral("Desktop"),
                                   QStringLiteral("/x")));
    }

    void specialFolders_data()
    {
        QTest::addColumn<int>("folder");
        QTest::addColumn<QString>("belowTest"); // below the test folder; "-" for none
        QTest::newRow("programs") << int(SpecialFolders::Programs)
                                  << QStringLiteral("home/.local/share/applications");
        QTest::newRow("startup") << int(SpecialFolders::Startup) << QStringLiteral("home/.config/autostart");
        QTest::newRow("desktop") << int(SpecialFolders::Desktop) << QStringLiteral("home/Desktop");
        QTest::newRow("desktop folder")
            << int(SpecialFolders::DesktopDirectory) << QStringLiteral("home/Desktop");
        QTest::newRow("all users") << int(SpecialFolders::CommonAppData) << QStringLiteral("root");
        QTest::newRow("windows folder") << int(SpecialFolders::Windows) << QStringLiteral("-");
        QTest::newRow("unknown number") << 4711 << QStringLiteral("-");
    }
    // The expected paths are relative to the test folder, and CommonAppData resolves to that
    // folder's root. The Windows folder and any unknown number, such as 4711, give an empty path.
    void specialFolders()
    {
        QFETCH(int, folder);
        QFETCH(QString, belowTest);
        TestEnv env(false);
        QCOMPARE(GetSpecialFolderPath(folder),
                 belowTest == QLatin1String("-") ? QString() : env.path(belowTest));
    }

    // Runs against the real system without a TestEnv: the System folder must be non-empty and hold
    // an executable rm.
    void systemFolderHoldsRm()
    {
        const QString system = GetSpecialFolderPath(SpecialFolders::System);
        QVERIFY(!system.isEmpty());
        QVERIFY(QFileInfo(system + QStringLiteral("/rm")).isExecutable());
    }
};

QTEST_GUILESS_MAIN(TestParam)
#include "tst_param.moc"
