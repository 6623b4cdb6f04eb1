/*
 * Builds a sandbox for one test inside a QTemporaryDir and removes it again. The constructor saves
 * six environment variables, creates root, home, XDG and runtime folders under the temporary path,
 * points the variables at them, and can copy the staged data tree into the data directory. The
 * destructor restores each variable and makes every entry that is not a link owner-readable,
 * writable and executable, so the temporary folder can be deleted. The path helpers build on the
 * same temporary path, so they are meaningful only while the object lives. Static helpers copy
 * trees, read and write whole files, and add data rows for replaying fuzzer inputs.
 */
#include "TestEnv.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {
// Positions here match m_saved. The constructor and destructor both loop over the literal 6, so
// the array, the header's m_saved[6] and both loops must change together.
const char* const kVariables[6] = {
    "ALLUSERSPROFILE", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "HOME", "XDG_RUNTIME_DIR"};
}

TestEnv::TestEnv(bool withData)
{
    // Saved before any qputenv so that the destructor can restore the caller's values.
    for (int i = 0; i < 6; ++i)
        m_saved[i] = qgetenv(kVariables[i]);
    const QString base = m_dir.path();
    // The folders exist before the variables point at them, so code reading these locations at
    // start-up finds real directories.
    QDir().mkpath(base + QStringLiteral("/root"));
    QDir().mkpath(base + QStringLiteral("/home/.config"));
    QDir().mkpath(base + QStringLiteral("/home/.cache"));
    QDir().mkpath(base + QStringLiteral("/home/.local/share"));
    QDir().mkpath(base + QStringLiteral("/run"));
    qputenv("ALLUSERSPROFILE", (base + QStringLiteral("/root")).toUtf8());
    qputenv("HOME", (base + QStringLiteral("/home")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (base + QStringLiteral("/home/.config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (base + QStringLiteral("/home/.cache")).toUtf8());
    qputenv("XDG_DATA_HOME", (base + QStringLiteral("/home/.local/share")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (base + QStringLiteral("/run")).toUtf8());
    // The copy's result is ignored. If the staged tree is missing, copyTree returns before
    // creating anything, so dataDir() does not exist.
    if (withData)
        copyTree(stagedDataDir(), dataDir());
}

TestEnv::~TestEnv()
{
    for (int i = 0; i < 6; ++i) {
        // A null saved value is taken to mean the variable was absent, so it is removed rather
        // than set to an empty value.
        if (m_saved[i].isNull())
            qunsetenv(kVariables[i]);
        else
            qputenv(kVariables[i], m_saved[i]);
    }
    // Read-only folders left by a test must not stop the clean-up.
    QDirIterator it(m_dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        // Links are skipped because setting permissions on a link acts on its target, which may
        // lie outside the sandbox.
        if (!QFileInfo(p).isSymLink())
            QFile::setPermissions(p, QFile::permissions(p) | QFileDevice::WriteOwner |
                                         QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
}

QString TestEnv::root() const
{
    return m_dir.path() + QStringLiteral("/root");
}

QString TestEnv::dataDir() const
{
    // The trailing slash lets callers append a relative name directly, as in dataDir() + "Menu/…".
    return root() + QStringLiteral("/ЗИВ Веленор/");
}

QString TestEnv::home() const
{
    return m_dir.path() + QStringLiteral("/home");
}

QString TestEnv::tmpDir() const
{
    // Unlike the other paths, this one comes from AppPaths rather than from m_dir.
    return AppPaths::userTmpDir();
}

QString TestEnv::path(const QString& relative) const
{
    return m_dir.path() + QLatin1Char('/') + relative;
}

QString TestEnv::stagedDataDir()
{
    // A path fixed when the build is configured. It ends in the same folder name as dataDir(), so
    // copyTree mirrors it entry for entry.
    return QStringLiteral(SOVAREL_STAGED_ROOT) + QStringLiteral("/ЗИВ Веленор/");
}

QString TestEnv::sourceDir()
{
    return QStringLiteral(SOVAREL_SOURCE_DIR);
}

bool TestEnv::addFuzzInputRows(const QString& corpus, const QString& regressions)
{
    QTest::addColumn<QString>("path");
    bool valid = false;
    bool broken = false;
    // The seed folder is taken below fuzz/corpus/, while the regressions folder is used as given.
    // Both are resolved under the source tree, and a missing folder just lists nothing.
    for (const QString& folder : {QString(QStringLiteral("fuzz/corpus/") + corpus), regressions}) {
        const QDir dir(sourceDir() + QLatin1Char('/') + folder);
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            const QString path = dir.filePath(name);
            // A row is named by the last folder component plus the file name: corpus "title" with
            // file "a.bin" gives "title/a.bin".
            QTest::newRow(qPrintable(folder.section(QLatin1Char('/'), -1) + QLatin1Char('/') + name)) << path;
            // Only seed files are classified. Regression files become rows but do not affect the
            // result.
            if (!isRegression(path))
                (isBrokenSeed(path) ? broken : valid) = true;
        }
    }
    // Both kinds are required. A seed folder of only valid files, only broken_ files, or nothing
    // at all returns false.
    return valid && broken;
}

bool TestEnv::isBrokenSeed(const QString& path)
{
    // The isRegression test comes first, so a regression file named broken_* is never a broken
    // seed.
    return !isRegression(path) && QFileInfo(path).fileName().startsWith(QLatin1String("broken_"));
}

bool TestEnv::isRegression(const QString& path)
{
    // A path counts as a regression exactly when it lacks "/fuzz/corpus/". A regressions folder
    // placed under fuzz/corpus would therefore count as seeds.
    return !path.contains(QLatin1String("/fuzz/corpus/"));
}

bool TestEnv::copyTree(const QString& from, const QString& to)
{
    // Recurses into subfolders, hidden entries included, and returns false if the source is
    // missing or any single copy fails.
    QDir source(from);
    if (!source.exists())
        return false;
    QDir().mkpath(to);
    bool ok = true;
    const QFileInfoList entries =
        source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& info : entries) {
        const QString target = QDir(to).filePath(info.fileName());
        if (info.isDir())
            ok = copyTree(info.filePath(), target) && ok;
        else
            ok = QFile::copy(info.filePath(), target) && ok;
    }
    return ok;
}

bool TestEnv::writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A short write counts as failure. Writing an empty array creates or truncates the file and
    // returns true.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray TestEnv::readFile(const QString& path)
{
    QFile file(path);
    // A missing file, an unreadable file and an empty file all give an empty array, which callers
    // cannot tell apart.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
