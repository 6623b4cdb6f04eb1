#pragma once

#include <QString>
#include <QTemporaryDir>

// A private world for one test: a fresh all-users root holding a copy of the
// staged data directory, and fresh XDG homes, all set in the environment so
// that the code under test finds them exactly as the product does.
class TestEnv
{
public:
    // withData: copy the staged data directory; otherwise the root is empty.
    explicit TestEnv(bool withData = true);
    ~TestEnv();

    bool isValid() const { return m_dir.isValid(); }
    QString root() const;                        // the all-users root (ALLUSERSPROFILE)
    QString dataDir() const;                     // root + "/ЗИВ Веленор/"
    QString home() const;                        // the fake home folder
    QString tmpDir() const;                      // the user's temporary directory of the product
    QString path(const QString& relative) const; // below the temporary test folder

    static QString stagedDataDir(); // <build>/allusers/ЗИВ Веленор/
    static QString sourceDir();     // the repository
    static bool copyTree(const QString& from, const QString& to);
    // Whole-file helpers for fixtures; readFile gives an empty array when unreadable.
    static bool writeFile(const QString& path, const QByteArray& bytes);
    static QByteArray readFile(const QString& path);

    // The rows of a test that replays a fuzzer's inputs: a column "path" and
    // one row for every file of the seed folder fuzz/corpus/<corpus> and of
    // the regressions folder (relative to the repository), where the inputs
    // that once made the fuzzer fail are kept. False when the seeds lack a
    // valid or a "broken_*" file (a wrong folder would replay nothing).
    static bool addFuzzInputRows(const QString& corpus, const QString& regressions);
    // A file of the seed folder named "broken_*".
    static bool isBrokenSeed(const QString& path);
    static bool isRegression(const QString& path);

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[6];
};
