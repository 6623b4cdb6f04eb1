/*
 * Tests for the uninstaller window TForm1 and for InstallationRegistrar. Installation builds a
 * complete install for one user inside a TestEnv: data folder, KeyStore keys, MIME package, menu
 * and desktop entries, autosaves and the uninstaller file. It also adds neighbouring entries that
 * must survive. Removal pairs the form with FakeDialogs, queues the answer to the confirmation and
 * calls Timer1Timer directly. The tests then compare logged lines, recorded progress values,
 * dialog messages and the exit code. runSelfDeletion finishes a run by executing the autostart
 * entry the way a session would, so the whole removal is checked end to end.
 */
#include "DesktopExec.h"

#include "uninstall/InstallLayout.h"
#include "uninstall/InstallationRegistrar.h"
#include "uninstall/SelfDeletionEntry.h"
#include "uninstall/UninstallMain.h"

#include "platform/KeyStore.h"
#include "platform/RunningWindows.h"

#include "tests/common/FakeDialogs.h"
#include "tests/common/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The six log lines of a complete run, in order; a refusal logs only the first, and an undeletable
// data folder adds one line at index 2.
const QStringList kLog = {
    QStringLiteral("Обнаружение программы Веленор в памяти"),
    QStringLiteral("Удаляем файлы программы"),
    QStringLiteral("Удаляем записи в настройках пользователя"),
    QStringLiteral("Удаляем ярлыки в меню приложений и Рабочем столе"),
    QStringLiteral("Создаём запись в настройках пользователя на автоматическое удаление деинсталятора"),
    QStringLiteral("Готово!"),
};
const QString kQuestion = QStringLiteral("Будет выполнено удаление программы Веленор. Продолжить?");
const QString kFinal =
    QStringLiteral("Удаление завершено! Программа деинсталяции будет удалена при следующем "
                   "входе в систему.");
const QString kRefusal = QStringLiteral(
    "Обнаружена не закрытая программа Веленор. Закройте эту программу и перезапустите удаление.");

// An all-users root whose name needs quoting everywhere.
const QString kOddRoot = QStringLiteral("all users/$HOME `id` \"q\" 100% a\\b");

// Builds a shared-mime-info package that declares one type with one glob pattern.
QByteArray mimePackage(const QByteArray& type, const QByteArray& glob)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" +
           type + "\"><glob pattern=\"" + glob +
           "\"/></mime-type>\n"
           "</mime-info>\n";
}

bool present(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Creates missing parent folders first, so callers can name files deep in folders that do not yet
// exist.
void writeFile(const QString& path, const QByteArray& text = "data")
{
    QVERIFY2(QDir().mkpath(QFileInfo(path).absolutePath()), qPrintable(path));
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(text);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList logLines(const TForm1& form)
{
    const QString text = form.Memo1->toPlainText();
    // Splitting an empty string would yield one empty element, so an empty memo is mapped to an
    // empty list.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// Makes a file undeletable even for root (the immutable attribute) for the
// guard's lifetime.
class Immutable
{
public:
    // The constructor tries to set the attribute and remembers whether it succeeded; the
    // destructor clears it only in that case.
    explicit Immutable(const QString& path) : m_path(path) { m_set = change(true); }
    ~Immutable()
    {
        if (m_set)
            change(false);
    }
    bool isSet() const { return m_set; }

private:
    // Reads the inode flags, toggles only FS_IMMUTABLE_FL and writes them back; any failed open or
    // ioctl returns false, for instance on a file system without the attribute.
    bool change(bool on)
    {
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    QString m_path;
    bool m_set = false;
};

// What an installation and the file association leave for one user, and
// the things around them that are not the program's.
struct Installation
{
    QString root, dataDir, uninstaller, outside, applications, desktop, autostart, dataHome;
    QString autoSaves; // the user's autosave folder

    explicit Installation(TestEnv& env, const QString& rootBelowTest = QString())
    {
        root = env.root();
        // A non-empty rootBelowTest moves the all-users root into the test folder and exports it
        // in ALLUSERSPROFILE, so the code under test finds the installation there.
        if (!rootBelowTest.isEmpty()) {
            root = env.path(rootBelowTest);
            QDir().mkpath(root);
            qputenv("ALLUSERSPROFILE", QFile::encodeName(root));
        }
        dataDir = root + QStringLiteral("/ЗИВ Веленор");
        uninstaller = root + QStringLiteral("/sovarel-uninstall");
        outside = env.path(QStringLiteral("teacher's cards"));
        dataHome = env.home() + QStringLiteral("/.local/share");
        applications = dataHome + QStringLiteral("/applications");
        desktop = env.home() + QStringLiteral("/Desktop");
        autostart = env.home() + QStringLiteral("/.config/autostart");
        // The user's autosave folder, which the removal deletes as a whole.
        autoSaves = env.home() + QStringLiteral("/.cache/ЗИВ Веленор/tmp");
    }

    void createData()
    {
        QVERIFY(TestEnv::copyTree(TestEnv::stagedDataDir(), dataDir));
        writeFile(dataDir + QStringLiteral("/sovarel"), "editor");
        writeFile(dataDir + QStringLiteral("/Menu/old/phrases.txt"));
        writeFile(dataDir + QStringLiteral("/Menu/old/deeper/readonly.txt"));
        // The file is locked before its folders, and deeper before old, so each later call can
        // still reach its target; the removal has to restore write rights on the way down.
        QFile::setPermissions(dataDir + QStringLiteral("/Menu/old/deeper/readonly.txt"), QFile::ReadOwner);
        QFile::setPermissions(dataDir + QStringLiteral("/Menu/old/deeper"),
                              QFile::ReadOwner | QFile::ExeOwner);
        QFile::setPermissions(dataDir + QStringLiteral("/Menu/old"), QFile::ReadOwner | QFile::ExeOwner);
        writeFile(outside + QStringLiteral("/урок 1.svk"), "card");
        // Links inside the data folder point at the user's own cards; removal must delete the
        // links and leave their targets alone.
        QVERIFY(QFile::link(outside, dataDir + QStringLiteral("/cards")));
        QVERIFY(
            QFile::link(outside + QStringLiteral("/урок 1.svk"), dataDir + QStringLiteral("/Menu/last.svk")));
    }

    // Registry keys, MIME package, icon, menu group, desktop entry, uninstaller and autosaves are
    // all created, each next to a neighbour with a similar name or place.
    void createEverything()
    {
        createData();
        KeyStore store;
        QVERIFY(store.writeString(InstallLayout::uninstallKey(), QStringLiteral("DisplayName"),
                                  QStringLiteral("ЗИВ Веленор")));
        QVERIFY(store.writeString(QStringLiteral("SOFTWARE\\Classes\\.svk\\OpenWithProgids"),
                                  QStringLiteral("Sovarel.exe"), QString()));
        QVERIFY(store.writeString(QStringLiteral("SOFTWARE\\Classes\\Sovarel.exe\\Shell\\Open\\command"),
                                  QString(), QStringLiteral("\"x\" \"%1\"")));
        // Neighbours with similar names are someone else's.
        QVERIFY(store.writeString(QStringLiteral("SOFTWARE\\Classes\\.svkx"), QString(),
                                  QStringLiteral("other")));
        QVERIFY(
            store.writeString(QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZIW"),
                              QString(), QStringLiteral("other")));

        writeFile(dataHome + QStringLiteral("/mime/packages/sovarel-card.xml"),
                  mimePackage("application/x-sovarel-card", "*.svk"));
        writeFile(dataHome + QStringLiteral("/mime/packages/other.xml"),
                  mimePackage("application/x-other", "*.oth"));
        writeFile(applications + QStringLiteral("/sovarel.desktop"));
        writeFile(dataHome +
                  QStringLiteral("/icons/hicolor/scalable/mimetypes/application-x-sovarel-card.svg"));
        writeFile(applications + QStringLiteral("/other.desktop"));
        writeFile(applications + QStringLiteral("/ЗИВ Веленор/ЗИВ Веленор.desktop"));
        writeFile(applications + QStringLiteral("/ЗИВ Веленор/Удаление ЗИВ Веленор.desktop"));
        writeFile(desktop + QStringLiteral("/ЗИВ Веленор.desktop"));
        writeFile(desktop + QStringLiteral("/мой урок.svk"));
        writeFile(autostart + QStringLiteral("/other.desktop"));
        writeFile(uninstaller, "uninstaller");
        writeFile(root + QStringLiteral("/other-program"));
        writeFile(autoSaves + QStringLiteral("/07394.svk"), "autosave");
        writeFile(autoSaves + QStringLiteral("/07394.svk.lock"), "");
        writeFile(autoSaves + QStringLiteral("/Repair_12345.svk"), "recovered");
        writeFile(autoSaves + QStringLiteral("/AutoSaveVelenorer.lst"), "07394.svk\r\n");
        // Resolves to a sibling of the autosave parent: home/.cache/X/tmp gives path()
        // home/.cache/X, then /../other/tmp gives home/.cache/other/tmp, which holds a file with
        // the same name.
        writeFile(QFileInfo(autoSaves).path() + QStringLiteral("/../other/tmp/07394.svk"), "someone else's");
    }

    // Things that are never the uninstaller's to remove.
    void verifyNeighbours() const
    {
        QCOMPARE(contentOf(outside + QStringLiteral("/урок 1.svk")), QByteArray("card"));
        KeyStore store;
        QVERIFY(store.keyExists(QStringLiteral("SOFTWARE\\Classes\\.svkx")));
        QVERIFY(
            store.keyExists(QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\ZIW")));
        QVERIFY(present(dataHome + QStringLiteral("/mime/packages/other.xml")));
        QVERIFY(present(applications + QStringLiteral("/other.desktop")));
        QVERIFY(present(desktop + QStringLiteral("/мой урок.svk")));
        QVERIFY(present(autostart + QStringLiteral("/other.desktop")));
        QVERIFY(present(root + QStringLiteral("/other-program")));
        QVERIFY(present(QFileInfo(autoSaves).path() + QStringLiteral("/../other/tmp/07394.svk")));
    }

    // Expected state after a refusal or a "No": everything the install created is still there, and
    // no self-deletion entry exists yet.
    void verifyUntouched() const
    {
        verifyNeighbours();
        QVERIFY(present(dataDir + QStringLiteral("/Menu/old/deeper/readonly.txt")));
        QVERIFY(present(dataDir + QStringLiteral("/cards")));
        KeyStore store;
        QVERIFY(store.keyExists(InstallLayout::uninstallKey()));
        QVERIFY(store.keyExists(InstallLayout::extensionKey()));
        QVERIFY(store.keyExists(InstallLayout::programKey()));
        QVERIFY(present(dataHome + QStringLiteral("/mime/packages/sovarel-card.xml")));
        QVERIFY(present(applications + QStringLiteral("/sovarel.desktop")));
        QVERIFY(present(applications + QStringLiteral("/ЗИВ Веленор/ЗИВ Веленор.desktop")));
        QVERIFY(present(desktop + QStringLiteral("/ЗИВ Веленор.desktop")));
        QVERIFY(present(uninstaller));
        QVERIFY(!present(SelfDeletionEntry::entryPath()));
        QVERIFY(present(autoSaves + QStringLiteral("/07394.svk")));
    }

    // Expected state after a full removal: the uninstaller file is the only part left, together
    // with the autostart entry that will delete it.
    void verifyRemoved() const
    {
        verifyNeighbours();
        QVERIFY(!present(dataDir));
        KeyStore store;
        QVERIFY(!store.keyExists(InstallLayout::uninstallKey()));
        QVERIFY(!store.keyExists(InstallLayout::extensionKey()));
        QVERIFY(!store.keyExists(InstallLayout::programKey()));
        QVERIFY(!present(dataHome + QStringLiteral("/mime/packages/sovarel-card.xml")));
        QVERIFY(!present(applications + QStringLiteral("/sovarel.desktop")));
        QVERIFY(!present(dataHome +
                         QStringLiteral("/icons/hicolor/scalable/mimetypes/application-x-sovarel-card.svg")));
        QVERIFY(!present(applications + QStringLiteral("/ЗИВ Веленор")));
        QVERIFY(!present(desktop + QStringLiteral("/ЗИВ Веленор.desktop")));
        QVERIFY(!present(autoSaves));
        // The uninstaller's own file waits for the next log-in.
        QVERIFY(present(uninstaller));
        QVERIFY(present(SelfDeletionEntry::entryPath()));
    }

    // Runs the autostart entry as a session would: its Exec line, read by
    // the entry rules, started without a shell. Exactly the uninstaller's
    // file and the entry go.
    void runSelfDeletion() const
    {
        // The entry has to sit in the user's autostart folder, or a session would never run it.
        const QString entry = SelfDeletionEntry::entryPath();
        QCOMPARE(QFileInfo(entry).absolutePath(), autostart);
        const auto command = DesktopExec::readExec(entry);
        QVERIFY(command);
        QVERIFY(!command->isEmpty());
        // Each listing must lose exactly one name; removeOne fails if the uninstaller or the entry
        // is missing beforehand.
        QStringList rootAfter = listing(root);
        QStringList autostartAfter = listing(autostart);
        QVERIFY(rootAfter.removeOne(QStringLiteral("sovarel-uninstall")));
        QVERIFY(autostartAfter.removeOne(QStringLiteral("UninstallVelenorer.desktop")));
        // The Exec line is split by DesktopExec and started without a shell, so any quoting it
        // needs is checked here.
        QCOMPARE(QProcess::execute(command->first(), command->mid(1)), 0);
        QCOMPARE(listing(root), rootAfter);
        QCOMPARE(listing(autostart), autostartAfter);
    }

    static QStringList listing(const QString& folder)
    {
        // Sorted by name, so two listings compare equal whenever they hold the same entries.
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                      QDir::Name);
    }
};

struct Removal
{
    FakeDialogs dialogs;
    // Declared after dialogs, so dialogs already exists when the form is built from it.
    TForm1 form{dialogs};
    // Every value the progress bar takes, recorded through valueChanged in the order set.
    QList<int> progress;

    Removal()
    {
        QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged,
                         [this](int v) { progress.append(v); });
    }
    // The answer is queued before the timer slot runs, because the slot asks its question right
    // away; calling Timer1Timer directly spares waiting for Timer1.
    void run(QMessageBox::StandardButton answer = QMessageBox::Yes)
    {
        dialogs.messageAnswers.push_back(answer);
        form.Timer1Timer();
    }
    // A full run shows exactly two messages, the Yes/No question and then the final information,
    // and leaves the bar at 100.
    void verifyQuestionAndFinal() const
    {
        QCOMPARE(dialogs.unexpectedCalls, 0);
        QCOMPARE(dialogs.messages.size(), 2);
        const auto& question = dialogs.messages.at(0);
        QCOMPARE(question.icon, Dialogs::Icon::Question);
        QCOMPARE(question.caption, QStringLiteral("Удаление ЗИВ Веленор"));
        QCOMPARE(question.text, kQuestion);
        QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
        const auto& final = dialogs.messages.at(1);
        QCOMPARE(final.icon, Dialogs::Icon::Information);
        QCOMPARE(final.caption, QStringLiteral("Завершено"));
        QCOMPARE(final.text, kFinal);
        QCOMPARE(logLines(form), kLog);
        QCOMPARE(form.ProgressBar1->value(), 100);
    }
};

} // namespace

class TestUninstallMain : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void removesTheInstallation_data()
    {
        QTest::addColumn<QString>("root"); // below the test folder; empty for the plain one
        QTest::newRow("plain root") << QString();
        QTest::newRow("root with blanks and quotes") << kOddRoot;
    }
    void removesTheInstallation()
    {
        QFETCH(QString, root);
        TestEnv env(false);
        Installation inst(env, root);
        inst.createEverything();

        Removal removal;
        removal.run();
        removal.verifyQuestionAndFinal();
        // The form must derive the data folder and the all-users root from the environment exactly
        // as Installation laid them out, the odd root included.
        QCOMPARE(removal.form.PrDataDir, inst.dataDir);
        QCOMPARE(removal.form.AllUsersRoot, inst.root);
        QCOMPARE(removal.form.exitCode(), 0);
        inst.verifyRemoved();
        inst.runSelfDeletion();
    }

    void refusesWhileEditorIsOpen_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("stillRunning");
        QTest::addColumn<bool>("refuses");
        QTest::newRow("open editor") << QStringLiteral("ЗИВ Веленор 1.0 - Безимени.svk") << true << true;
        QTest::newRow("prefix inside the caption")
            << QStringLiteral("Копия: ЗИВ Веленор 1.0 - урок.svk") << true << true;
        QTest::newRow("editor that has ended")
            << QStringLiteral("ЗИВ Веленор 1.0 - урок.svk") << false << false;
        QTest::newRow("other window") << QStringLiteral("ЗИВ Веленор 1.0 справка") << true << false;
    }
    void refusesWhileEditorIsOpen()
    {
        QFETCH(QString, caption);
        QFETCH(bool, stillRunning);
        QFETCH(bool, refuses);
        TestEnv env(false);
        Installation inst(env);
        inst.createEverything();

        QProcess editor;
        editor.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(editor.waitForStarted());
        // A sleep process carries the window caption. A caption containing the searched title
        // anywhere counts as an open editor, a different caption does not, and a process that has
        // ended no longer counts.
        QVERIFY(RunningWindows().setCaption(editor.processId(), caption));
        if (!stillRunning) {
            editor.kill();
            QVERIFY(editor.waitForFinished());
        }

        Removal removal;
        removal.run();
        editor.kill();
        editor.waitForFinished();
        if (!refuses) {
            removal.verifyQuestionAndFinal();
            inst.verifyRemoved();
            return;
        }
        // The question comes first, so the refusal is the second message; only the first log line
        // appears and the bar stays at 0.
        QCOMPARE(removal.dialogs.messages.size(), 2);
        const auto& refusal = removal.dialogs.messages.at(1);
        QCOMPARE(refusal.icon, Dialogs::Icon::Critical);
        QCOMPARE(refusal.caption, QStringLiteral("Удаление невозможно"));
        QCOMPARE(refusal.text, kRefusal);
        QCOMPARE(logLines(removal.form), kLog.mid(0, 1));
        QCOMPARE(removal.form.ProgressBar1->value(), 0);
        QCOMPARE(removal.form.exitCode(), 1);
        inst.verifyUntouched();
    }

    // An installation from the Debian package is the package manager's:
    // nothing is asked and nothing changes.
    void refusesAPackageInstallation()
    {
        TestEnv env(false);
        Installation inst(env);
        inst.createEverything();
        const QString list = env.path(QStringLiteral("dpkg/sovarel.list"));
        // The package's file list names the data folder, so the form treats the installation as
        // package-owned.
        writeFile(list, "/.\n/usr\n/usr/bin/sovarel\n" + QFile::encodeName(inst.dataDir) + "\n");

        Removal removal;
        removal.form.PackageFileList = list;
        // No answer is queued: the form must refuse before asking anything, so the only message is
        // the refusal.
        removal.form.Timer1Timer();
        QCOMPARE(removal.dialogs.unexpectedCalls, 0);
        QCOMPARE(removal.dialogs.messages.size(), 1);
        const auto& refusal = removal.dialogs.messages.first();
        QCOMPARE(refusal.icon, Dialogs::Icon::Critical);
        QCOMPARE(refusal.caption, QStringLiteral("Удаление невозможно"));
        QVERIFY2(refusal.text.contains(QStringLiteral("sudo apt remove sovarel")), qPrintable(refusal.text));
        QCOMPARE(removal.form.exitCode(), 1);
        QVERIFY(logLines(removal.form).isEmpty());
        inst.verifyUntouched();
    }

    // The data directory's "sovarel" links to the installed editor: the
    // editor goes with it, unless the package manager owns it.
    void removesTheLinkedProgram_data()
    {
        QTest::addColumn<bool>("packaged");
        QTest::newRow("installed by cmake") << false;
        QTest::newRow("a file of the package") << true;
    }
    void removesTheLinkedProgram()
    {
        QFETCH(bool, packaged);
        TestEnv env(false);
        Installation inst(env);
        inst.createEverything();
        const QString program = env.path(QStringLiteral("prefix/bin/sovarel"));
        writeFile(program, "editor");
        // The plain editor file is replaced by a link to a program outside the data folder; the
        // list names that program only in the packaged row.
        QVERIFY(QFile::remove(inst.dataDir + QStringLiteral("/sovarel")));
        QVERIFY(QFile::link(program, inst.dataDir + QStringLiteral("/sovarel")));
        const QString list = env.path(QStringLiteral("dpkg/sovarel.list"));
        writeFile(list, packaged ? QFile::encodeName(program) + "\n" : QByteArray("/usr/bin/other\n"));

        Removal removal;
        removal.form.PackageFileList = list;
        removal.run();
        removal.verifyQuestionAndFinal();
        QCOMPARE(removal.form.exitCode(), 0);
        inst.verifyRemoved();
        // The linked program is deleted only when the package list does not name it.
        QCOMPARE(present(program), packaged);
    }

    void answerNoChangesNothing()
    {
        TestEnv env(false);
        Installation inst(env);
        inst.createEverything();
        Removal removal;
        removal.run(QMessageBox::No);
        QCOMPARE(removal.dialogs.messages.size(), 1);
        QCOMPARE(removal.dialogs.messages.at(0).text, kQuestion);
        QVERIFY(logLines(removal.form).isEmpty());
        inst.verifyUntouched();
    }

    void secondRunFindsNothingAndSchedulesAgain()
    {
        TestEnv env(false);
        Installation inst(env);
        inst.createEverything();
        {
            // The first Removal lives in its own block and is destroyed before the second one is
            // built.
            Removal first;
            first.run();
            first.verifyQuestionAndFinal();
        }
        // The entry is deleted so the check can show that the second run writes it again.
        QVERIFY(QFile::remove(SelfDeletionEntry::entryPath()));
        Removal second;
        second.run();
        second.verifyQuestionAndFinal();
        inst.verifyRemoved();
        // With nothing left to delete, the bar goes straight from its starting 5 to 99 and then
        // 100.
        QCOMPARE(second.progress, (QList<int>{5, 99, 100}));
        inst.runSelfDeletion();
    }

    // Only the uninstaller exists; a run still asks, finishes normally and schedules the
    // self-deletion.
    void missingDataDirectory()
    {
        TestEnv env(false);
        Installation inst(env);
        writeFile(inst.uninstaller, "uninstaller");
        Removal removal;
        removal.run();
        removal.verifyQuestionAndFinal();
        inst.runSelfDeletion();
    }

    void progressStopsAtMaximum_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<QList<int>>("progress");
        // Two files give 5, 10, 15 before the closing 99 and 100; forty files climb in steps of 5
        // and stop at 100, 20 values, before the same 99 and 100.
        QTest::newRow("two files") << 2 << QList<int>{5, 10, 15, 99, 100};
        QList<int> many;
        for (int v = 5; v <= 100; v += 5)
            many.append(v);
        many << 99 << 100;
        QTest::newRow("many files") << 40 << many;
    }
    void progressStopsAtMaximum()
    {
        QFETCH(int, files);
        QFETCH(QList<int>, progress);
        TestEnv env(false);
        Installation inst(env);
        // Files are spread over sub0, sub1 and sub2 by i % 3.
        for (int i = 0; i < files; ++i)
            writeFile(inst.dataDir + QStringLiteral("/sub%1/file%2").arg(i % 3).arg(i));
        Removal removal;
        removal.run();
        QCOMPARE(removal.progress, progress);
        QVERIFY(!present(inst.dataDir));
    }

    void unwritableAutostartIsReported()
    {
        TestEnv env(false);
        Installation inst(env);
        inst.createData();
        // A regular file where the autostart folder should be makes writing the entry fail.
        writeFile(inst.autostart, "a file where the folder belongs");
        Removal removal;
        removal.run();
        // The error appears between question and final message, and the log and the data folder's
        // removal are still complete.
        QCOMPARE(removal.dialogs.messages.size(), 3);
        QCOMPARE(removal.dialogs.messages.at(1).icon, Dialogs::Icon::Critical);
        QCOMPARE(removal.dialogs.messages.at(1).text,
                 QStringLiteral("Ошибка записи значения настроек пользователя!"));
        QCOMPARE(removal.dialogs.messages.at(2).text, kFinal);
        QCOMPARE(logLines(removal.form), kLog);
        QVERIFY(!present(inst.dataDir));
    }

    void undeletableEntriesAreReported()
    {
        TestEnv env(false);
        Installation inst(env);
        inst.createEverything();
        const QString stuck = inst.dataDir + QStringLiteral("/Menu/in use.lst");
        writeFile(stuck, "in use");
        // Root deletes regardless of rights, so it gets an immutable file;
        // anyone else a root folder that keeps the data directory's entry.
        std::optional<Immutable> immutable;
        // As root an immutable file blocks the data folder; for anyone else a read-only root keeps
        // the data folder's own entry while its contents can still be deleted.
        if (::geteuid() == 0) {
            immutable.emplace(stuck);
            if (!immutable->isSet())
                QSKIP("this file system does not keep files immutable");
        } else {
            QVERIFY(QFile::setPermissions(inst.root, QFile::ReadOwner | QFile::ExeOwner));
        }

        Removal removal;
        removal.run();
        // Write rights on the root come back before the checks, so the later cleanup can delete
        // it.
        if (!immutable)
            QFile::setPermissions(inst.root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        // The failure line follows the second log line, the one for removing the program's files.
        QStringList log = kLog;
        log.insert(2, QStringLiteral("Не удалось удалить: ") + inst.dataDir);
        QCOMPARE(logLines(removal.form), log);
        QCOMPARE(removal.dialogs.messages.size(), 3);
        const auto& warning = removal.dialogs.messages.at(1);
        QCOMPARE(warning.icon, Dialogs::Icon::Warning);
        QVERIFY(warning.text.contains(inst.dataDir));
        QCOMPARE(removal.dialogs.messages.at(2).text, kFinal);
        // The removal went on around what stayed.
        QVERIFY(present(inst.dataDir));
        // The stuck file remains only in the immutable case; with a locked root, the data folder
        // stays but is emptied.
        QCOMPARE(present(stuck), bool(immutable));
        QVERIFY(!present(inst.dataDir + QStringLiteral("/Menu/old")));
        QVERIFY(!present(inst.dataDir + QStringLiteral("/sovarel")));
        QVERIFY(!KeyStore().keyExists(InstallLayout::programKey()));
        QVERIFY(!present(inst.desktop + QStringLiteral("/ЗИВ Веленор.desktop")));
        QVERIFY(present(SelfDeletionEntry::entryPath()));
    }

    void windowStartsTheRemovalWhenShown()
    {
        TestEnv env(false);
        Installation inst(env);
        inst.createEverything();
        FakeDialogs dialogs;
        dialogs.messageAnswers.push_back(QMessageBox::No);
        TForm1 form(dialogs);
        QCOMPARE(form.windowTitle(), QStringLiteral("Удаление программы ЗИВ Веленор"));
        // The window has neither close nor minimize/maximize buttons and cannot be resized.
        QVERIFY(!(form.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint)));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(form.Label1->text(), QStringLiteral("Удаление "));
        QVERIFY(form.Label1->font().bold());
        const QImage picture = form.Image1->pixmap().toImage();
        QVERIFY(!picture.isNull());
        QVERIFY(picture.pixelColor(picture.width() / 2, picture.height() / 2).alpha() >
                0); // drawn, not blank
        QVERIFY(form.Memo1->isReadOnly());
        QCOMPARE(form.ProgressBar1->minimum(), 0);
        QCOMPARE(form.ProgressBar1->maximum(), 100);
        QCOMPARE(form.Timer1->interval(), 1000);
        QVERIFY(!form.Timer1->isActive());

        // Showing the window starts the one-second timer; QTRY_COMPARE spins the event loop until
        // the timer has fired and asked its question.
        form.show();
        QVERIFY(form.Timer1->isActive());
        QTRY_COMPARE(dialogs.messages.size(), 1);
        // After the "No" answer the timer is stopped and the window hidden, so the question is
        // never asked twice.
        QVERIFY(!form.Timer1->isActive());
        QVERIFY(!form.isVisible());
        inst.verifyUntouched();
    }

    void registrationCreatesWhatRemovalRemoves()
    {
        TestEnv env(false);
        Installation inst(env, kOddRoot);
        inst.createData();
        // An editor that tells which all-users root it was started with.
        const QString report = env.path(QStringLiteral("started-with"));
        const QString editor = inst.dataDir + QStringLiteral("/sovarel");
        // The editor is a shell script that writes the ALLUSERSPROFILE it receives into report,
        // which shows which root a launch carries.
        writeFile(editor,
                  "#!/bin/sh\nprintf '%s' \"$ALLUSERSPROFILE\" > '" + QFile::encodeName(report) + "'\n");
        QVERIFY(QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString source = env.path(QStringLiteral("build/sovarel-uninstall"));
        writeFile(source, "uninstaller program");

        FakeDialogs dialogs;
        InstallationRegistrar registrar(dialogs);
        // On failure the registrar's errors are printed as the failure message.
        QVERIFY2(registrar.run(editor, source), qPrintable(registrar.errors().join(QLatin1Char('\n'))));
        QVERIFY(dialogs.messages.isEmpty());

        QCOMPARE(contentOf(inst.uninstaller), QByteArray("uninstaller program"));
        QVERIFY(QFileInfo(inst.uninstaller).isExecutable());
        KeyStore store;
        // The uninstall command is stored as the uninstaller path in double quotes.
        QCOMPARE(store.readString(InstallLayout::uninstallKey(), QStringLiteral("UninstallString")),
                 std::optional<QString>(QLatin1Char('"') + inst.uninstaller + QLatin1Char('"')));
        const QString group = inst.applications + QStringLiteral("/ЗИВ Веленор/");
        const auto editorCommand = DesktopExec::readExec(group + QStringLiteral("ЗИВ Веленор.desktop"));
        QVERIFY(editorCommand);
        QCOMPARE(editorCommand->last(), editor);
        // The Exec line ends with an ALLUSERSPROFILE=root assignment followed by the editor, so
        // the root travels with the command rather than with the session.
        QCOMPARE(editorCommand->at(editorCommand->size() - 2),
                 QStringLiteral("ALLUSERSPROFILE=") + inst.root);
        const auto removerCommand =
            DesktopExec::readExec(group + QStringLiteral("Удаление ЗИВ Веленор.desktop"));
        QVERIFY(removerCommand);
        QCOMPARE(removerCommand->last(), inst.uninstaller);
        const QString shortcut = inst.desktop + QStringLiteral("/ЗИВ Веленор.desktop");
        QVERIFY(QFileInfo(shortcut).isExecutable());
        QCOMPARE(DesktopExec::readExec(shortcut), editorCommand);

        // The shortcut starts the editor with the same data directory, even
        // from a session that does not know it.
        QProcess launch;
        // ALLUSERSPROFILE is removed from the environment, so the reported root can only come from
        // the Exec line itself.
        QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
        plain.remove(QStringLiteral("ALLUSERSPROFILE"));
        launch.setProcessEnvironment(plain);
        launch.start(editorCommand->first(), editorCommand->mid(1));
        QVERIFY(launch.waitForFinished());
        QCOMPARE(launch.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(contentOf(report)), inst.root);

        // A removal after registration must delete everything the registrar created.
        Removal removal;
        removal.run();
        removal.verifyQuestionAndFinal();
        QVERIFY(!present(inst.dataDir));
        QVERIFY(!present(group));
        QVERIFY(!present(shortcut));
        QVERIFY(!store.keyExists(InstallLayout::uninstallKey()));
        inst.runSelfDeletion();
    }

    void registrationNeedsTheEditor()
    {
        TestEnv env(false);
        Installation inst(env);
        FakeDialogs dialogs;
        InstallationRegistrar registrar(dialogs);
        // A missing editor makes registration fail with one error and creates no uninstaller, menu
        // group or uninstall key.
        QVERIFY(!registrar.run(inst.dataDir + QStringLiteral("/sovarel"), env.path(QStringLiteral("x"))));
        QCOMPARE(registrar.errors().size(), 1);
        QVERIFY(registrar.errors().first().startsWith(QStringLiteral("Не найдена программа ЗИВ Веленор")));
        QVERIFY(!present(inst.uninstaller));
        QVERIFY(!present(inst.applications + QStringLiteral("/ЗИВ Веленор")));
        QVERIFY(!KeyStore().keyExists(InstallLayout::uninstallKey()));
    }
};

// QTEST_MAIN rather than the guiless variant, since the form and its widgets need a widget
// application.
QTEST_MAIN(TestUninstallMain)
#include "tst_uninstallmain.moc"
