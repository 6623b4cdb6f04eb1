#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The per-user key store that stands in for the Windows registry branch
// HKEY_CURRENT_USER: keys named by backslash paths (compared without regard
// to case), each with named text values and one unnamed value (empty name).
//
// It lives in one file under the XDG config home. Every call reads the file,
// and a change rewrites it atomically under a lock, so that several running
// programs never corrupt it (the last write of a value wins).
class KeyStore
{
public:
    explicit KeyStore(QString filePath = defaultPath());

    static QString defaultPath(); // XDG config home + "/ЗИВ Веленор/registry"

    QString filePath() const { return m_path; }

    bool keyExists(const QString& key) const;
    // Opens or creates a key (and its parents).
    bool createKey(const QString& key);
    // Creates the key when missing. An empty name is the unnamed value.
    bool writeString(const QString& key, const QString& name, const QString& value);
    std::optional<QString> readString(const QString& key, const QString& name) const;
    // Deletes a key with all its subkeys; deleting a missing key succeeds.
    bool deleteTree(const QString& key);
    QStringList subKeys(const QString& key) const;

    QString errorString() const { return m_error; }

private:
    QString m_path;
    QString m_error;
};
