/*
 * Emulates registry keys on top of the user's KeyStore. Only the CurrentUser and ClassesRoot roots
 * have a store, and ClassesRoot keys live below "Software\Classes". Key paths are normalized to a
 * backslash-separated form. The current user's Shell Folders key is never stored: openKey marks it
 * as open, readString answers a few names from SpecialFolders, and writeString refuses. Each
 * failing call leaves its reason in m_error.
 */
#include "RegistryAccess.h"

#include "SpecialFolders.h"

#include <QRegularExpression>

namespace {

// Key paths name the same key with either separator and any doubled ones.
QString normalized(const QString& key)
{
    // Example: "/Software//Classes/.svk\" gives "Software\Classes\.svk". A path made only of
    // separators becomes empty, which means the root itself.
    return key.split(QRegularExpression(QStringLiteral("[\\\\/]")), Qt::SkipEmptyParts)
        .join(QLatin1Char('\\'));
}

} // namespace

RegistryAccess::RegistryAccess(const QString& storePath)
    : m_store(storePath.isEmpty() ? KeyStore::defaultPath() : storePath)
{}

std::optional<RegistryAccess::Root> RegistryAccess::rootFromName(const QString& name)
{
    static const struct
    {
        const char* name;
        Root root;
    } roots[] = {
        {"HKEY_LOCAL_MACHINE", Root::LocalMachine},
        {"HKEY_CURRENT_USER", Root::CurrentUser},
        {"HKEY_USERS", Root::Users},
        {"HKEY_CURRENT_CONFIG", Root::CurrentConfig},
        {"HKEY_CLASSES_ROOT", Root::ClassesRoot},
    };
    for (const auto& r : roots) {
        if (name == QLatin1String(r.name))
            return r.root;
    }
    return std::nullopt;
}

void RegistryAccess::setRoot(Root root)
{
    // Changing the root closes the open key, because that key was resolved under the old root.
    closeKey();
    m_root = root;
}

QString RegistryAccess::shellFoldersKey()
{
    return QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
}

bool RegistryAccess::hasStore() const
{
    return m_root == Root::CurrentUser || m_root == Root::ClassesRoot;
}

QString RegistryAccess::storeKey(const QString& key) const
{
    const QString k = normalized(key);
    if (m_root != Root::ClassesRoot)
        return k;
    // Example: under ClassesRoot, ".svk" maps to "Software\Classes\.svk" and an empty key maps to
    // "Software\Classes" itself.
    return k.isEmpty() ? QStringLiteral("Software\\Classes") : QStringLiteral("Software\\Classes\\") + k;
}

bool RegistryAccess::isShellFolders(const QString& storeKeyPath)
{
    // The comparison ignores case and uses the normalized path, so other capitalization or "/"
    // separators still match.
    return storeKeyPath.compare(shellFoldersKey(), Qt::CaseInsensitive) == 0;
}

bool RegistryAccess::openKey(const QString& key, bool canCreate)
{
    closeKey();
    if (!hasStore()) {
        m_error = QStringLiteral("Раздел настроек пользователя недоступен в этой системе.");
        return false;
    }
    const QString k = storeKey(key);
    // This applies only under CurrentUser. Under ClassesRoot the same path is moved below
    // "Software\Classes" and never matches.
    if (m_root == Root::CurrentUser && isShellFolders(k)) {
        m_open = m_shellFolders = true;
        m_key = k;
        return true;
    }
    // Without canCreate a missing key fails with a fixed message; with canCreate the store's own
    // error is passed on.
    const bool ok = canCreate ? m_store.createKey(k) : m_store.keyExists(k);
    if (!ok) {
        m_error =
            canCreate ? m_store.errorString() : QStringLiteral("Раздел настроек пользователя не найден.");
        return false;
    }
    m_open = true;
    m_key = k;
    return true;
}

void RegistryAccess::closeKey()
{
    m_open = m_shellFolders = false;
    m_key.clear();
}

std::optional<QString> RegistryAccess::readString(const QString& name) const
{
    if (!m_open)
        return std::nullopt;
    if (m_shellFolders) {
        static const struct
        {
            const char* name;
            int folder;
        } values[] = {
            {"Programs", SpecialFolders::Programs},
            {"Desktop", SpecialFolders::DesktopDirectory},
            {"Startup", SpecialFolders::Startup},
            {"AppData", SpecialFolders::AppData},
        };
        for (const auto& v : values) {
            // Names match regardless of case. An unknown name, or a folder without a path, gives
            // no value.
            if (name.compare(QLatin1String(v.name), Qt::CaseInsensitive) == 0) {
                const QString path = SpecialFolders::path(v.folder);
                return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
            }
        }
        return std::nullopt;
    }
    return m_store.readString(m_key, name);
}

bool RegistryAccess::writeString(const QString& name, const QString& value)
{
    if (!m_open) {
        m_error = QStringLiteral("Раздел настроек пользователя не открыт.");
        return false;
    }
    if (m_shellFolders) {
        m_error = QStringLiteral("Папки оболочки задаются рабочим столом.");
        return false;
    }
    if (!m_store.writeString(m_key, name, value)) {
        m_error = m_store.errorString();
        return false;
    }
    return true;
}

bool RegistryAccess::deleteKeyTree(const QString& key)
{
    if (!hasStore()) {
        m_error = QStringLiteral("Раздел настроек пользователя недоступен в этой системе.");
        return false;
    }
    // The check uses the normalized key, so "\" or "/" is refused as well. This keeps the call
    // from deleting the whole store or, under ClassesRoot, all of "Software\Classes".
    if (normalized(key).isEmpty()) {
        m_error = QStringLiteral("Корневой раздел настроек пользователя не удаляется.");
        return false;
    }
    if (!m_store.deleteTree(storeKey(key))) {
        m_error = m_store.errorString();
        return false;
    }
    return true;
}
