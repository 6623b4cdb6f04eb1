#pragma once

#include "platform/KeyStore.h"

#include <QString>

#include <optional>

// One registry access object of the uninstaller: a root key and the key
// opened below it, the way the Windows registry class works.
//
// Only the current user's branch has a store on Linux (the user's key
// store); HKEY_CLASSES_ROOT is its per-user view "Software\Classes". The
// machine-wide roots have no Linux store, so their keys never open. The
// "Shell Folders" key of the current user is answered by the desktop
// (SpecialFolders) and never stored, as the shell keeps it on Windows.
class RegistryAccess
{
public:
    enum class Root { LocalMachine, CurrentUser, Users, CurrentConfig, ClassesRoot };

    // `storePath` is the user's key store file; empty means its default place.
    explicit RegistryAccess(const QString& storePath = QString());

    // The root for one of the five root names (exact text), nothing otherwise.
    static std::optional<Root> rootFromName(const QString& name);

    Root root() const { return m_root; }
    void setRoot(Root root);

    // Opens a key below the root, creating it (and its parents) when
    // `canCreate` is set. False when the key cannot be opened.
    bool openKey(const QString& key, bool canCreate);
    void closeKey();
    bool hasOpenKey() const { return m_open; }

    // Values of the opened key; an empty name is the unnamed value.
    std::optional<QString> readString(const QString& name) const;
    bool writeString(const QString& name, const QString& value);

    // Deletes a key below the root with all its subkeys; a missing key is no
    // error.
    bool deleteKeyTree(const QString& key);

    QString errorString() const { return m_error; }

    static QString shellFoldersKey(); // "Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders"

private:
    bool hasStore() const;
    QString storeKey(const QString& key) const; // the path inside the user's key store
    static bool isShellFolders(const QString& storeKeyPath);

    KeyStore m_store;
    Root m_root = Root::CurrentUser;
    bool m_open = false;
    bool m_shellFolders = false;
    QString m_key; // the opened key, as a path inside the user's key store
    QString m_error;
};
