// The installation and the Debian package: what lands where (DESTDIR taken
// once), the shared files made once and kept, the package's contents,
// control fields and scripts, and the checks of the Debian tools.

#include "common/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The data directory, relative to the installation root and without a leading slash. It can then
// be appended to a stage path and compared with tree entries; dpkg-deb listings get "./" in front
// of it.
const QString kData = QStringLiteral("var/lib/ЗИВ Веленор");

// Exit code and decoded output of a finished process. The code stays -1 when the process did not
// exit normally.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};

// Waits for the program with no time limit. An empty env stands for the system environment, so
// callers pass one only to change it; stdout and stderr are decoded as UTF-8.
Run run(const QString& program, const QStringList& arguments, const QProcessEnvironment& env = {})
{
    QProcess process;
    process.setProcessEnvironment(env.isEmpty() ? QProcessEnvironment::systemEnvironment() : env);
    process.start(program, arguments);
    process.waitForFinished(-1);
    Run r;
    // A crash has no meaningful exit code, so it is reported as -1, which every caller's check of
    // 0 rejects.
    r.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

// Every file and link below `root`, relative, links as "name -> target".
QStringList tree(const QString& root)
{
    QStringList entries;
    // Directories themselves are not listed, only what they contain. QDir::System also lets links
    // whose target is missing be listed, such as the absolute links into /usr inside a stage.
    QDirIterator it(root, QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        QString entry = QDir(root).relativeFilePath(path);
        if (info.isSymLink())
            entry += QStringLiteral(" -> ") + info.symLinkTarget();
        entries << entry;
    }
    // Sorted, so two trees compare and print in a stable order.
    entries.sort();
    return entries;
}

// The staged data directory's files that the installation puts into the
// data directory as they are (not the shared files, not the dictionaries).
QStringList readOnlyData()
{
    const QString staged = TestEnv::stagedDataDir();
    QStringList files;
    // Drops the shared files (setting.ini, customdic.lst, menu lists, lesson types) and the xx_XX
    // .aff/.dic dictionary pairs, since these are not installed as they are. For example,
    // "ru_RU.dic" and "Menu/Stages.lst" are dropped and "template.tmp" is kept.
    static const QRegularExpression excluded(
        QStringLiteral("^(setting\\.ini|customdic\\.lst|Menu/.*\\.lst|LessonTypes/"
                       ".*\\.txt|[a-z][a-z]_[A-Z][A-Z]\\.(aff|dic))$"));
    for (const QString& f : tree(staged)) {
        if (!excluded.match(f).hasMatch())
            files << f;
    }
    return files;
}

// Removes ALLUSERSPROFILE and DESTDIR from the system environment. A value set where the tests run
// then cannot redirect an installation; each test inserts only the variable it needs.
QProcessEnvironment installEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("ALLUSERSPROFILE"));
    env.remove(QStringLiteral("DESTDIR"));
    return env;
}

bool required(const QString& tool)
{
    // A tool counts as present when findExecutable finds it on PATH.
    return !QStandardPaths::findExecutable(tool).isEmpty();
}

// Skips the test when the tool is missing, but fails it when CI is set, so a missing package
// cannot pass unnoticed. The do/while(false) wrapper makes the macro a single statement, for use
// after an if.
#define REQUIRE_TOOL(tool, package)                                                                          \
    do {                                                                                                     \
        if (!required(QStringLiteral(tool))) {                                                               \
            if (qEnvironmentVariableIsSet("CI"))                                                             \
                QFAIL(tool " is not installed (Debian package " package ")");                                \
            QSKIP(tool " is not installed (Debian package " package ")");                                    \
        }                                                                                                    \
    } while (false)

} // namespace

class TestPackaging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stagedInstallTakesDestdirOnce();
    void directInstallMakesSharedFilesOnce();
    void desktopFilesValidate();
    void debianPackage();
};

void TestPackaging::stagedInstallTakesDestdirOnce()
{
    QTemporaryDir stage;
    QProcessEnvironment env = installEnvironment();
    // The installation goes under the temporary stage, so every tree entry is relative to the
    // stage root.
    env.insert(QStringLiteral("DESTDIR"), stage.path());
    const Run r = run(QStringLiteral(SOVAREL_CMAKE),
                      {QStringLiteral("--install"), QStringLiteral(SOVAREL_BUILD_DIR),
                       QStringLiteral("--prefix"), QStringLiteral("/usr")},
                      env);
    QVERIFY2(r.code == 0, qPrintable(r.err));

    // Paths are relative to the stage. If DESTDIR were applied twice, the files would land under a
    // nested copy of the stage path and show up as both missing and unexpected. The program link's
    // target, /usr/bin/sovarel, carries no stage prefix.
    QStringList expected = {
        QStringLiteral("usr/bin/sovarel"),
        QStringLiteral("usr/libexec/sovarel/sovarel-uninstall"),
        QStringLiteral("usr/libexec/sovarel/shared-files"),
        QStringLiteral("usr/share/sovarel/defaults/setting.ini"),
        QStringLiteral("usr/share/sovarel/defaults/customdic.lst"),
        QStringLiteral("usr/share/applications/sovarel.desktop"),
        QStringLiteral("usr/share/mime/packages/sovarel-card.xml"),
        QStringLiteral("usr/share/metainfo/" SOVAREL_APPSTREAM_ID ".metainfo.xml"),
        QStringLiteral("usr/share/icons/hicolor/scalable/apps/sovarel.svg"),
        QStringLiteral("usr/share/icons/hicolor/scalable/mimetypes/application-x-sovarel-card.svg"),
        QStringLiteral("usr/share/man/man1/sovarel.1.gz"),
        QStringLiteral("usr/share/doc/sovarel/copyright"),
        QStringLiteral("usr/share/doc/sovarel/changelog.Debian.gz"),
        kData + QStringLiteral("/sovarel -> /usr/bin/sovarel"),
    };
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = QStringLiteral("usr/share/icons/hicolor/%1x%1/").arg(size);
        expected << dir + QStringLiteral("apps/sovarel.png")
                 << dir + QStringLiteral("mimetypes/application-x-sovarel-card.png");
    }
    // Each dictionary in the data directory is expected as a link into the system hunspell
    // directory, not a copy.
    for (const QString& dic : {QStringLiteral("ru_RU.aff"), QStringLiteral("ru_RU.dic"),
                               QStringLiteral("en_US.aff"), QStringLiteral("en_US.dic")})
        expected << kData + u'/' + dic + QStringLiteral(" -> /usr/share/hunspell/") + dic;
    // The staged menu lists and lesson types are expected in the defaults directory, not in the
    // data directory. The package's postinst passes that directory to shared-files.
    for (const QString& f :
         QDir(TestEnv::stagedDataDir() + QStringLiteral("Menu")).entryList({"*.lst"}, QDir::Files))
        expected << QStringLiteral("usr/share/sovarel/defaults/Menu/") + f;
    for (const QString& f :
         QDir(TestEnv::stagedDataDir() + QStringLiteral("LessonTypes")).entryList({"*.txt"}, QDir::Files))
        expected << QStringLiteral("usr/share/sovarel/defaults/LessonTypes/") + f;
    // Every other staged data file is expected in the data directory as it is.
    for (const QString& f : readOnlyData())
        expected << kData + u'/' + f;
    expected.sort();
    const QStringList installed = tree(stage.path());
    // Compared as sets, so the failure message can list what is missing (want minus got) and what
    // is unexpected (got minus want).
    const QSet<QString> want(expected.cbegin(), expected.cend());
    const QSet<QString> got(installed.cbegin(), installed.cend());
    QVERIFY2(got == want, qPrintable(QStringLiteral("missing: %1\nunexpected: %2")
                                         .arg(QStringList((want - got).values()).join(u'\n'),
                                              QStringList((got - want).values()).join(u'\n'))));

    // Programs run for everyone; data is read-only for all but root.
    QVERIFY(QFileInfo(stage.filePath("usr/bin/sovarel")).isExecutable());
    // Users other than the owner must be able to run the shared-files helper.
    QCOMPARE(QFileInfo(stage.filePath("usr/libexec/sovarel/shared-files")).permissions() &
                 QFileDevice::ExeOther,
             QFileDevice::ExeOther);
    // The masked permissions must be empty, meaning template.tmp is not writable by others.
    QCOMPARE(QFileInfo(stage.filePath(kData + QStringLiteral("/template.tmp"))).permissions() &
                 QFileDevice::WriteOther,
             QFileDevice::Permissions());
}

// Installs with ALLUSERSPROFILE set to a temporary directory whose name has a blank and Cyrillic
// letters. The shared files must appear there as writable copies, and a second installation must
// not overwrite them.
void TestPackaging::directInstallMakesSharedFilesOnce()
{
    REQUIRE_TOOL("sh", "dash");
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("prefix"));
    const QString root = dir.filePath(QStringLiteral("всем пользователям"));
    QProcessEnvironment env = installEnvironment();
    env.insert(QStringLiteral("ALLUSERSPROFILE"), root);
    const QStringList install = {QStringLiteral("--install"), QStringLiteral(SOVAREL_BUILD_DIR),
                                 QStringLiteral("--prefix"), prefix};
    Run r = run(QStringLiteral(SOVAREL_CMAKE), install, env);
    QVERIFY2(r.code == 0, qPrintable(r.err));

    // The shared files go into a directory with the same name as the last part of kData, inside
    // ALLUSERSPROFILE.
    const QString data = root + QStringLiteral("/ЗИВ Веленор/");
    const QStringList shared = {QStringLiteral("setting.ini"), QStringLiteral("customdic.lst"),
                                QStringLiteral("Menu/Stages.lst"),
                                QStringLiteral("LessonTypes/NewKnowledge.txt")};
    for (const QString& f : shared) {
        const QFileInfo info(data + f);
        // Each shared file must be a regular file and not a link, since users write to it.
        QVERIFY2(info.isFile() && !info.isSymLink(), qPrintable(f));
        QVERIFY2(info.permissions() & QFileDevice::WriteOther, qPrintable(f));
        // A freshly made shared file has the same bytes as the staged default.
        QCOMPARE(TestEnv::readFile(data + f), TestEnv::readFile(TestEnv::stagedDataDir() + f));
    }
    // The program link in the shared directory points into the chosen prefix.
    QCOMPARE(QFileInfo(data + QStringLiteral("sovarel")).symLinkTarget(),
             prefix + QStringLiteral("/bin/sovarel"));

    // A second installation keeps what the users changed.
    QVERIFY(TestEnv::writeFile(data + QStringLiteral("setting.ini"), "[options]\r\nAutoSaveTime=5\r\n"));
    QVERIFY(TestEnv::writeFile(data + QStringLiteral("Menu/Stages.lst"), "изменено"));
    QVERIFY(TestEnv::writeFile(data + QStringLiteral("LessonTypes/NewKnowledge.txt"), "изменено"));
    // The same installation again, with the same environment.
    r = run(QStringLiteral(SOVAREL_CMAKE), install, env);
    QVERIFY2(r.code == 0, qPrintable(r.err));
    QCOMPARE(TestEnv::readFile(data + QStringLiteral("setting.ini")),
             QByteArray("[options]\r\nAutoSaveTime=5\r\n"));
    QCOMPARE(TestEnv::readFile(data + QStringLiteral("Menu/Stages.lst")), QByteArray("изменено"));
    QCOMPARE(TestEnv::readFile(data + QStringLiteral("LessonTypes/NewKnowledge.txt")),
             QByteArray("изменено"));
}

void TestPackaging::desktopFilesValidate()
{
    const QString source = TestEnv::sourceDir() + QStringLiteral("/packaging/");
    REQUIRE_TOOL("desktop-file-validate", "desktop-file-utils");
    Run r = run(QStringLiteral("desktop-file-validate"), {source + QStringLiteral("sovarel.desktop")});
    // The output must also be empty, so warnings fail the test as well as a nonzero exit code.
    QVERIFY2(r.code == 0 && r.out.trimmed().isEmpty(), qPrintable(r.out + r.err));

    REQUIRE_TOOL("appstreamcli", "appstream");
    // The metainfo file is taken from the build directory, while the desktop file and the man page
    // are checked from the source tree.
    const QString metainfo =
        QStringLiteral(SOVAREL_BUILD_DIR "/packaging/" SOVAREL_APPSTREAM_ID ".metainfo.xml");
    r = run(QStringLiteral("appstreamcli"),
            {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--pedantic"), metainfo});
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));

    REQUIRE_TOOL("man", "man-db");
    // Formats the local man page with warnings turned on. stderr must be empty, and the rendered
    // page must mention the --output-dir option.
    r = run(QStringLiteral("man"),
            {QStringLiteral("--warnings"), QStringLiteral("-E"), QStringLiteral("UTF-8"),
             QStringLiteral("-l"), source + QStringLiteral("sovarel.1")});
    QVERIFY2(r.code == 0 && r.err.trimmed().isEmpty(), qPrintable(r.err));
    QVERIFY(r.out.contains(QStringLiteral("--output-dir")));
}

void TestPackaging::debianPackage()
{
    REQUIRE_TOOL("dpkg-deb", "dpkg");
    REQUIRE_TOOL("dpkg-shlibdeps", "dpkg-dev");
    QTemporaryDir out;
    QProcessEnvironment env = installEnvironment();
    // Builds the package with cpack's DEB generator from the build directory's configuration into
    // a temporary directory.
    Run r = run(QStringLiteral(SOVAREL_CPACK),
                {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                 QStringLiteral(SOVAREL_BUILD_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), out.path()},
                env);
    QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    const QStringList debs = QDir(out.path()).entryList({QStringLiteral("sovarel_*.deb")}, QDir::Files);
    // The build must produce exactly one file matching sovarel_*.deb.
    QCOMPARE(debs.size(), 1);
    const QString deb = out.filePath(debs.constFirst());
    // Only the name and version prefix up to the next underscore is checked; the rest of the file
    // name is not.
    QVERIFY2(debs.constFirst().startsWith(QStringLiteral("sovarel_" SOVAREL_DEB_VERSION "_")),
             qPrintable(deb));

    // The control fields: computed library dependencies plus what the program loads by name.
    r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), deb});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QString control = r.out;
    QVERIFY(control.contains(QStringLiteral("Package: sovarel\n")));
    QVERIFY(control.contains(QStringLiteral("Version: " SOVAREL_DEB_VERSION "\n")));
    // Checked with contains rather than exact lines, because the Depends field can add version
    // constraints around each name.
    for (const QString& dependency :
         {QStringLiteral("libqt6widgets6"), QStringLiteral("libarchive13"),
          QStringLiteral("libhunspell-1.7-0"), QStringLiteral("hunspell-ru"),
          QStringLiteral("fonts-liberation2"), QStringLiteral("qt6-translations-l10n")})
        QVERIFY2(control.contains(dependency), qPrintable(dependency + u'\n' + control));

    // The files, owned by root, the data directory among them.
    r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), deb});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QStringList lines = r.out.split(u'\n', Qt::SkipEmptyParts);
    const QStringList paths = {QStringLiteral("./usr/bin/sovarel"),
                               QStringLiteral("./usr/share/applications/sovarel.desktop"),
                               QStringLiteral("./") + kData + QStringLiteral("/template.tmp"),
                               QStringLiteral("./") + kData + QStringLiteral("/sovarel -> /usr/bin/sovarel")};
    for (const QString& path : paths) {
        // filter matches substrings, so the permission, size and date columns of each line do not
        // matter.
        QVERIFY2(!lines.filter(path).isEmpty(), qPrintable(path));
    }
    QVERIFY(lines.filter(QStringLiteral("setting.ini")).filter(kData).isEmpty()); // made by the scripts
    // Every listed entry, directories included, must be owned by root/root.
    for (const QString& line : lines)
        QVERIFY2(line.contains(QStringLiteral(" root/root ")), qPrintable(line));

    // The maintainer scripts.
    QTemporaryDir controlDir;
    // Extracts the control area (control, scripts, md5sums) into its own temporary directory.
    r = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-e"), deb, controlDir.path()});
    QVERIFY2(r.code == 0, qPrintable(r.err));
    const QFileInfo postinst(controlDir.filePath(QStringLiteral("postinst")));
    const QFileInfo postrm(controlDir.filePath(QStringLiteral("postrm")));
    QVERIFY(postinst.isExecutable() && postrm.isExecutable());
    const QString install = QString::fromUtf8(TestEnv::readFile(postinst.filePath()));
    // postinst must call shared-files with the data directory and the defaults directory, both
    // quoted because the data path contains a blank.
    QVERIFY(install.contains(QStringLiteral("/usr/libexec/sovarel/shared-files \"/var/lib/ЗИВ Веленор\" "
                                            "\"/usr/share/sovarel/defaults\"")));
    const QString remove = QString::fromUtf8(TestEnv::readFile(postrm.filePath()));
    // postrm must have a purge case that removes the whole data directory.
    QVERIFY(remove.contains(QStringLiteral("purge)")));
    QVERIFY(remove.contains(QStringLiteral("rm -rf \"/var/lib/ЗИВ Веленор\"")));
    QVERIFY(QFileInfo::exists(controlDir.filePath(QStringLiteral("md5sums"))));

    // Lintian: no errors.
    REQUIRE_TOOL("lintian", "lintian");
    // --tag-display-limit 0 shows every instance of each tag. Only lines starting with "E: "
    // count: lintian's exit code is not checked, so warnings do not fail the test.
    r = run(QStringLiteral("lintian"), {QStringLiteral("--tag-display-limit"), QStringLiteral("0"), deb});
    const QStringList errors = r.out.split(u'\n').filter(QRegularExpression(QStringLiteral("^E: ")));
    QVERIFY2(errors.isEmpty(), qPrintable(r.out + r.err));
}

QTEST_GUILESS_MAIN(TestPackaging)
#include "tst_packaging.moc"
