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
    QString root() const;    // the all-users root (ALLUSERSPROFILE)
    QString dataDir() const; // root + "/ЗИВ Веленор/"
    QString home() const;    // the fake home folder
    QString tmpDir() const;  // the user's temporary directory of the product
    QString path(const QString& relative) const; // below the temporary test folder

    static QString stagedDataDir(); // <build>/allusers/ЗИВ Веленор/
    static QString sourceDir();     // the repository
    static bool copyTree(const QString& from, const QString& to);
    // Whole-file helpers for fixtures; readFile gives an empty array when unreadable.
    static bool writeFile(const QString& path, const QByteArray& bytes);
    static QByteArray readFile(const QString& path);

private:
    QTemporaryDir m_dir;
    QByteArray m_saved[6];
};
