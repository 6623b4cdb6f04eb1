/*
 * Tests ShellIntegration's registration of the card file type: the keys kept in KeyStore, the
 * desktop entry, the MIME package and icon, the offer dialog, package installations and opening
 * help. Each test builds a fresh TestEnv for the data directory and a FakeDialogs that records
 * messages and serves scripted answers. Outcomes are checked by reading the stored keys, the files
 * and the recorded messages.
 */
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "app/ShellIntegration.h"
#include "desktop/DesktopIntegration.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A program path with blanks and non-ASCII letters, so the quoting of the command and of the Exec
// line is exercised.
const QString kProgram = QStringLiteral("/opt/Мои программы/ЗИВ Веленор/sovarel");

// The line "key=value" of the editor's desktop entry.
QString desktopLine(const QString& key)
{
    const QString path = DesktopIntegration::desktopEntryPath(QStringLiteral("sovarel.desktop"));
    if (!QFile::exists(path))
        return QStringLiteral("<no file>");
    // Returns the first line that begins with "key=", or an empty string when none does; a missing
    // file gives "<no file>", so the two cases show differently when a comparison fails.
    for (const QByteArray& line : TestEnv::readFile(path).split('\n')) {
        if (line.startsWith(QByteArray(key.toUtf8() + "=")))
            return QString::fromUtf8(line);
    }
    return QString();
}

} // namespace

class TestAssociation : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void registersTheKeys_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value"); // "@" stands for the data directory
        QTest::newRow("open with") << "SOFTWARE\\Classes\\.svk\\OpenWithProgids"
                                   << "Sovarel.exe"
                                   << "";
        QTest::newRow("icon") << "SOFTWARE\\Classes\\Sovarel.exe\\DefaultIcon"
                              << ""
                              << "@File_Icon.ico";
        QTest::newRow("verb") << "SOFTWARE\\Classes\\Sovarel.exe\\Shell\\Open"
                              << ""
                              << "Открыть в ЗИВ Веленор";
        QTest::newRow("command") << "SOFTWARE\\Classes\\Sovarel.exe\\Shell\\Open\\command"
                                 << ""
                                 << "\"/opt/Мои программы/ЗИВ Веленор/sovarel\" \"%1\"";
    }
    void registersTheKeys()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(QString, value);
        TestEnv env;
        FakeDialogs dialogs;
        ShellIntegration shell(env.dataDir(), kProgram, dialogs);
        // Registration is checked both before and after, so the test shows that RegisterFileType
        // creates the extension key instead of finding it already there.
        QVERIFY(!shell.ExtRegisterSystem());
        QVERIFY(shell.RegisterFileType());
        QVERIFY(shell.ExtRegisterSystem());
        // Puts the data directory in place of "@", so "@File_Icon.ico" becomes that directory
        // followed by File_Icon.ico.
        value.replace(QLatin1Char('@'), env.dataDir());
        QCOMPARE(KeyStore().readString(key, name), std::optional<QString>(value));
        // The extension's key itself has no unnamed value.
        QVERIFY(!KeyStore().readString("SOFTWARE\\Classes\\.svk", QString()).has_value());
        QVERIFY(dialogs.messages.isEmpty());
    }

    void installsTheDesktopAssociation()
    {
        TestEnv env;
        FakeDialogs dialogs;
        ShellIntegration shell(env.dataDir(), kProgram, dialogs);
        QVERIFY(shell.RegisterFileType());
        QVERIFY(QFile::exists(DesktopIntegration::mimePackagePath("sovarel-card")));
        QVERIFY(QFile::exists(DesktopIntegration::mimeIconPath("application/x-sovarel-card")));
        QCOMPARE(desktopLine("MimeType"), QStringLiteral("MimeType=application/x-sovarel-card;"));
        // The launched editor finds this data directory; blanks are quoted.
        QCOMPARE(desktopLine("Exec"), QStringLiteral("Exec=env ALLUSERSPROFILE=") + env.root() +
                                          QStringLiteral(" \"/opt/Мои программы/ЗИВ Веленор/sovarel\" %f"));
        QCOMPARE(desktopLine("Icon"),
                 QStringLiteral("Icon=") + env.dataDir() + QStringLiteral("File_Icon.png"));
        // The mime.cache file is expected only when update-mime-database can be found on the
        // search path.
        if (!QStandardPaths::findExecutable("update-mime-database").isEmpty())
            QVERIFY(QFile::exists(env.home() + "/.local/share/mime/mime.cache"));
        QVERIFY(dialogs.messages.isEmpty());
    }

    void withoutAllUsersVariableNoEnvironmentIsPassed()
    {
        TestEnv env;
        // The variable is saved and restored around the call so later tests see the same
        // environment; it is restored before QVERIFY because a failing QVERIFY returns from the
        // test at once.
        const QByteArray saved = qgetenv("ALLUSERSPROFILE");
        qunsetenv("ALLUSERSPROFILE");
        FakeDialogs dialogs;
        ShellIntegration shell(QStringLiteral("/var/lib/ЗИВ Веленор/"), QStringLiteral("/usr/bin/sovarel"),
                               dialogs);
        const bool ok = shell.RegisterFileType();
        qputenv("ALLUSERSPROFILE", saved);
        QVERIFY(ok);
        // Without ALLUSERSPROFILE the Exec line carries no env prefix, and a path without blanks
        // stays unquoted.
        QCOMPARE(desktopLine("Exec"), QStringLiteral("Exec=/usr/bin/sovarel %f"));
    }

    void offerAsksOnlyWhileNotRegistered()
    {
        TestEnv env;
        FakeDialogs dialogs;
        ShellIntegration shell(env.dataDir(), kProgram, dialogs);
        // The first question is answered No and the second Yes; the third call must ask nothing,
        // so exactly two messages are recorded.
        dialogs.messageAnswers = {QMessageBox::No, QMessageBox::Yes};
        shell.OfferRegistration(); // No only postpones
        QVERIFY(!shell.ExtRegisterSystem());
        shell.OfferRegistration();
        QVERIFY(shell.ExtRegisterSystem());
        shell.OfferRegistration(); // registered: nothing asked
        QCOMPARE(dialogs.messages.size(), 2);
        QCOMPARE(dialogs.unexpectedCalls, 0);
        const auto& m = dialogs.messages.first();
        QCOMPARE(m.caption, QStringLiteral("Регистрация файла (*.svk)"));
        QCOMPARE(m.text,
                 QStringLiteral("В вашей учётной записи файл технологической карты не "
                                "зарегистрирован для открытия из файлового менеджера двойным щелчком мыши. "
                                "Зарегистрировать файл технологической карты, чтобы открывать файлы "
                                "Веленора двойным щелчком?"));
    }

    void onlyTheExtensionKeyCounts()
    {
        TestEnv env;
        FakeDialogs dialogs;
        ShellIntegration shell(env.dataDir(), kProgram, dialogs);
        // The program's class alone, without the extension key, is not a registration.
        QVERIFY(KeyStore().writeString("SOFTWARE\\Classes\\Sovarel.exe\\Shell\\Open", QString(), "x"));
        QVERIFY(!shell.ExtRegisterSystem());
        // The key is created with different letter case from "SOFTWARE\\Classes\\.svk", and the
        // test expects it still to count as the registration.
        QVERIFY(KeyStore().createKey("Software\\Classes\\.SVK"));
        QVERIFY(shell.ExtRegisterSystem());
    }

    void failedWriteStopsAndTellsTheUser()
    {
        TestEnv env;
        FakeDialogs dialogs;
        QVERIFY(TestEnv::writeFile(env.path("file"), "x")); // a file where a folder is needed
        // The KeyStore is rooted below an ordinary file, so its writes fail; one critical message
        // and no desktop entry are expected afterwards.
        ShellIntegration shell(env.dataDir(), kProgram, dialogs, nullptr,
                               KeyStore(env.path("file/registry")));
        QVERIFY(!shell.RegisterFileType());
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.first().icon, Dialogs::Icon::Critical);
        QVERIFY(!QFile::exists(DesktopIntegration::desktopEntryPath("sovarel.desktop")));
    }

    // Installed from the package, the desktop opens cards already: nothing is offered.
    void packageInstallationIsRegistered()
    {
        TestEnv env;
        FakeDialogs dialogs;
        ShellIntegration shell(env.dataDir(), kProgram, dialogs);
        QVERIFY(!shell.ExtRegisterSystem());
        const QString list = env.path(QStringLiteral("sovarel.list"));
        // The list holds the data directory as a cleaned path among other entries; once it is set
        // as the package file list, the shell counts as registered with no KeyStore key written.
        QVERIFY(TestEnv::writeFile(list, "/.\n/usr/bin/sovarel\n" +
                                             QFile::encodeName(QDir::cleanPath(env.dataDir())) + "\n"));
        shell.setPackageFileList(list);
        QVERIFY(shell.ExtRegisterSystem());
        shell.OfferRegistration();
        QVERIFY(dialogs.messages.isEmpty());
    }

    // Help opens in the browser; without one a message names the file.
    void helpWithOrWithoutBrowser_data()
    {
        QTest::addColumn<bool>("browser");
        QTest::newRow("browser") << true;
        QTest::newRow("no browser") << false;
    }
    void helpWithOrWithoutBrowser()
    {
        QFETCH(bool, browser);
        TestEnv env;
        FakeDialogs dialogs;
        ShellIntegration shell(env.dataDir(), kProgram, dialogs);
        // The injected check replaces browser detection, so both rows run the same way on any
        // machine.
        shell.setWebPageCheck([browser] { return browser; });
        shell.OpenHelp();
        QCOMPARE(dialogs.openedUrls.size(), browser ? 1 : 0);
        QCOMPARE(dialogs.messages.size(), browser ? 0 : 1);
        if (!browser) {
            QCOMPARE(dialogs.messages.first().caption, QStringLiteral("Справка"));
            QVERIFY(
                dialogs.messages.first().text.contains(env.dataDir() + QStringLiteral("help/index.html")));
        }
    }

    void noBrowserFoundOnAnEmptyPath()
    {
        const QByteArray path = qgetenv("PATH");
        const QByteArray browser = qgetenv("BROWSER");
        QTemporaryDir empty;
        // PATH is pointed at an empty temporary directory and BROWSER is removed, so no browser
        // can be found.
        qputenv("PATH", QFile::encodeName(empty.path()));
        qunsetenv("BROWSER");
        const bool found = DesktopIntegration::canOpenWebPages();
        // Both variables are restored before QVERIFY, which returns early on failure; BROWSER is
        // set back only if it existed.
        qputenv("PATH", path);
        if (!browser.isNull())
            qputenv("BROWSER", browser);
        QVERIFY(!found);
    }
};

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(TestAssociation)
#include "tst_association.moc"
