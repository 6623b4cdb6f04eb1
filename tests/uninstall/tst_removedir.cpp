/*
 * Tests for the recursive folder removal MyRemoveDir, with and without a per-entry callback. Each
 * test builds its tree in a ScratchDir, which makes every non-link entry accessible again on
 * destruction so the temporary folder can be deleted. Outside holds the targets that links in the
 * tree point at, and checks that their contents and modes survive. The unprivileged case forks a
 * child that drops to kNobody before removing. The remaining tests cover a top-level link, a
 * missing path, and paths that name no folder.
 */
#include "uninstall/RemoveDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// User and group id that the child switches to, and that chownTree hands the tree to, when the
// tests run as root.
constexpr uid_t kNobody = 65534;

// QVERIFY inside these void helpers only returns from the helper, so a failed step records a
// failure but the calling test goes on.
void writeFile(const QString& path, const QByteArray& text = "data", QFile::Permissions mode = {})
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(text);
    file.close();
    // An empty mode skips setPermissions, so the file keeps the mode that creation gave it;
    // callers that want mode 0 use setMode afterwards.
    if (mode)
        QVERIFY(QFile::setPermissions(path, mode));
}

void makeDir(const QString& path)
{
    QVERIFY2(QDir().mkpath(path), qPrintable(path));
}

void setMode(const QString& path, mode_t mode)
{
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

void link(const QString& target, const QString& linkPath)
{
    QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(linkPath).constData()) == 0);
}

// lstat reports on a link itself rather than its target; the result keeps only the permission and
// special bits and is 0 when the path is absent.
mode_t modeOf(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A dangling link counts as present, since lstat does not follow it.
bool present(const QString& path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Things outside the folder that links inside it point at: they must survive
// untouched, rights included.
struct Outside
{
    QString dir;  // a read-only folder with a read-only file
    QString file; // a plain file

    explicit Outside(const QString& base)
        : dir(base + QStringLiteral("/outside")), file(base + QStringLiteral("/outside.txt"))
    {}
    // The file is made read-only before the folder loses its write right; in the other order,
    // creating keep.txt would fail for a non-root user.
    void create()
    {
        makeDir(dir);
        writeFile(dir + QStringLiteral("/keep.txt"), "keep", QFile::ReadOwner);
        setMode(dir, 0500);
        writeFile(file, "outside");
    }
    void verifyIntact()
    {
        QVERIFY(present(dir + QStringLiteral("/keep.txt")));
        QCOMPARE(contentOf(dir + QStringLiteral("/keep.txt")), QByteArray("keep"));
        QCOMPARE(modeOf(dir), mode_t(0500));
        QCOMPARE(modeOf(dir + QStringLiteral("/keep.txt")), mode_t(0400));
        QCOMPARE(contentOf(file), QByteArray("outside"));
        // Only the owner-write bit is compared, because the file's full mode depends on the umask
        // at creation.
        QCOMPARE(modeOf(file) & 0200, mode_t(0200));
    }
};

// A tree with read-only and closed folders, read-only files, odd names, a
// pipe, and links of every kind that point out of it. Returns the number of
// non-folder entries.
int makeHostileTree(const QString& top, const Outside& outside)
{
    // Folders and contents are created first and modes are set last: once ro is 0555 or closed is
    // 0, a non-root user can no longer add entries inside them.
    makeDir(top + QStringLiteral("/ro/deeper"));
    makeDir(top + QStringLiteral("/closed/inner"));
    makeDir(top + QStringLiteral("/write-only"));
    writeFile(top + QStringLiteral("/a.txt"), "a", QFile::ReadOwner);
    writeFile(top + QStringLiteral("/.hidden"));
    writeFile(top + QStringLiteral("/name with\nbreak and \\ \"quote\""));
    // An empty mode makes writeFile leave the rights alone, so the 0 mode is applied by the next
    // call.
    writeFile(top + QStringLiteral("/ro/f"), "f", {});
    setMode(top + QStringLiteral("/ro/f"), 0);
    writeFile(top + QStringLiteral("/ro/deeper/g"));
    writeFile(top + QStringLiteral("/closed/inner/h"));
    writeFile(top + QStringLiteral("/write-only/w"));
    ::mkfifo(QFile::encodeName(top + QStringLiteral("/pipe")).constData(), 0600);
    // Relative, absolute, file, dangling, self (loop to ".") and parent (ro/up to "..") links;
    // following any of them would reach the outside targets or loop forever.
    link(QStringLiteral("../outside"), top + QStringLiteral("/to-outside"));
    link(outside.dir, top + QStringLiteral("/ro/abs-outside"));
    link(outside.file, top + QStringLiteral("/file-link"));
    link(QStringLiteral("/nonexistent/target"), top + QStringLiteral("/broken"));
    link(QStringLiteral("."), top + QStringLiteral("/loop"));
    link(QStringLiteral(".."), top + QStringLiteral("/ro/up"));
    // Children are locked before their parents, because after closed is 0 a non-root user can no
    // longer reach closed/inner to change it.
    setMode(top + QStringLiteral("/ro/deeper"), 0500);
    setMode(top + QStringLiteral("/ro"), 0555);
    setMode(top + QStringLiteral("/closed/inner"), 0);
    setMode(top + QStringLiteral("/closed"), 0);
    setMode(top + QStringLiteral("/write-only"), 0300);
    // Eight regular entries (a.txt, .hidden, the odd name, ro/f, g, h, w and the pipe) plus six
    // links make 14.
    return 14;
}

// lchown changes links themselves, never their targets; Hidden and System make the iterator also
// yield dot files, the pipe and broken links.
void chownTree(const QString& path, uid_t uid)
{
    QVERIFY(::lchown(QFile::encodeName(path).constData(), uid, uid) == 0);
    QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        QVERIFY(::lchown(QFile::encodeName(it.next()).constData(), uid, uid) == 0);
}

// Runs the removal in a child process without privileges (as "nobody" when
// the tests run as root), so that rights on files and folders matter.
int removeUnprivileged(const QString& path)
{
    // The child runs only MyRemoveDir and leaves with _exit, so it never returns into the test
    // framework.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Supplementary groups are cleared and the gid is set before the uid, because after setuid
        // the process could no longer change its gid; exit code 3 marks a failed drop.
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(3);
        ::_exit(MyRemoveDir(path) ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The parent maps a normal exit to its code (0 removed, 1 not, 3 could not drop rights) and
    // any other end, such as a signal, to -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A temporary folder whose closed parts are opened again before it is
// cleaned up.
class ScratchDir
{
public:
    // chmod on top first makes the folder listable, so the iterator can walk it; QTemporaryDir's
    // own destructor runs after this body and then finds every folder open.
    ~ScratchDir()
    {
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0700);
        QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString e = it.next();
            // chmod follows links, so links are skipped to leave the outside targets' modes as
            // they are.
            if (!QFileInfo(e).isSymLink())
                ::chmod(QFile::encodeName(e).constData(), 0700);
        }
    }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

} // namespace

class TestRemoveDir : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void removesHostileTreeAndNothingOutside()
    {
        ScratchDir base;
        Outside outside(base.path());
        outside.create();
        const QString top = base.path() + QStringLiteral("/ЗИВ Веленор");
        const int files = makeHostileTree(top, outside);

        int reported = 0;
        // The callback must fire exactly once per non-folder entry (14 here) and never for
        // folders.
        QVERIFY(MyRemoveDir(top, [&] { ++reported; }));
        QVERIFY(!present(top));
        QCOMPARE(reported, files);
        outside.verifyIntact();
    }

    void removesWithoutPrivileges_data()
    {
        QTest::addColumn<bool>("foreignFolder");
        QTest::newRow("read-only and closed folders") << false;
        QTest::newRow("a folder of another user stays") << true;
    }
    void removesWithoutPrivileges()
    {
        QFETCH(bool, foreignFolder);
        const bool root = ::geteuid() == 0;
        if (foreignFolder && !root)
            QSKIP("needs root to make a folder of another user");
        ScratchDir base;
        // 0711 lets the unprivileged child pass through base without listing it.
        setMode(base.path(), 0711);
        const QString work = base.path() + QStringLiteral("/work");
        makeDir(work);
        Outside outside(work);
        outside.create();
        const QString top = work + QStringLiteral("/data dir");
        makeHostileTree(top, outside);
        QString foreign;
        if (foreignFolder) {
            foreign = top + QStringLiteral("/zz-foreign");
            makeDir(foreign);
            writeFile(foreign + QStringLiteral("/locked"));
        }
        // The whole work folder, the outside targets included, goes to kNobody, so the child could
        // change their rights; verifyIntact then shows it did not.
        if (root) {
            chownTree(work, kNobody);
            // The root-owned folder inside a tree owned by kNobody cannot be emptied by the child,
            // so MyRemoveDir must report failure while still removing everything else.
            if (foreignFolder) {
                QVERIFY(::lchown(QFile::encodeName(foreign).constData(), 0, 0) == 0);
                QVERIFY(::lchown(QFile::encodeName(foreign + QStringLiteral("/locked")).constData(), 0, 0) ==
                        0);
            }
        }

        const int result = removeUnprivileged(top);
        if (foreignFolder) {
            // The undeletable part stays; everything else around it is gone.
            QCOMPARE(result, 1);
            QVERIFY(present(foreign + QStringLiteral("/locked")));
            QCOMPARE(
                QDir(top).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                QStringList{QStringLiteral("zz-foreign")});
        } else {
            QCOMPARE(result, 0);
            QVERIFY(!present(top));
        }
        outside.verifyIntact();
    }

    void topLevelLinkIsRemovedAsLink()
    {
        ScratchDir base;
        Outside outside(base.path());
        outside.create();
        const QString top = base.path() + QStringLiteral("/group");
        link(outside.dir, top);
        // With a trailing slash the path still names the link; only the link may go, and the
        // target folder and its read-only file stay.
        QVERIFY(MyRemoveDir(top + QStringLiteral("/")));
        QVERIFY(!present(top));
        outside.verifyIntact();
    }

    void missingFolderIsNoError()
    {
        ScratchDir base;
        int reported = 0;
        // Neither a missing folder nor a missing parent chain is an error, and the callback is
        // never called.
        QVERIFY(MyRemoveDir(base.path() + QStringLiteral("/none"), [&] { ++reported; }));
        QVERIFY(MyRemoveDir(base.path() + QStringLiteral("/no/parent/either")));
        QCOMPARE(reported, 0);
        QVERIFY(QFileInfo(base.path()).isDir());
    }

    void refusesPathsWithoutAName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << QString();
        QTest::newRow("current folder") << QStringLiteral(".");
        QTest::newRow("parent folder") << QStringLiteral("..");
        QTest::newRow("trailing parent") << QStringLiteral("b/..");
    }
    void refusesPathsWithoutAName()
    {
        QFETCH(QString, path);
        ScratchDir base;
        makeDir(base.path() + QStringLiteral("/a/b"));
        writeFile(base.path() + QStringLiteral("/a/b/file"));
        const QString previous = QDir::currentPath();
        // With the current folder at a, each row names a itself, its parent, or nothing at all
        // ("b/.." resolves back to a); the call must refuse and leave a/b/file in place.
        QVERIFY(QDir::setCurrent(base.path() + QStringLiteral("/a")));
        const bool removed = MyRemoveDir(path);
        // The previous current folder is restored before the checks, because a failed QVERIFY
        // returns at once.
        QDir::setCurrent(previous);
        QVERIFY(!removed);
        QVERIFY(present(base.path() + QStringLiteral("/a/b/file")));
    }
};

QTEST_GUILESS_MAIN(TestRemoveDir)
#include "tst_removedir.moc"
