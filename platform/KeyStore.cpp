/*
 * Keeps a registry-like tree of keys in one UTF-8 text file. Every call loads the whole file into
 * an ordered map keyed by the case-folded, normalized key path. A change goes through modify,
 * which takes a lock file, reloads the map, applies a change function and rewrites the file
 * through QSaveFile. Reads take no lock: the file is replaced in one step, so a reader sees either
 * the old content or the new. Creating or writing a key also creates each of its parents, which
 * keyExists and subKeys rely on when they match entries by prefix.
 */
#include "KeyStore.h"

#include "AppPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QThread>

#include <map>

namespace {

// Bytes past 8 MiB are never read.
constexpr qint64 kMaxStoreSize = 8 * 1024 * 1024;

struct Key
{
    QString path;                                          // as first written
    std::map<QString, std::pair<QString, QString>> values; // lower-case name -> (name, value)
};

using Store = std::map<QString, Key>; // lower-case normalized path -> key

// Turns forward slashes into backslashes and strips separators at both ends. Example:
// "/Software/App/" becomes "Software\App". Doubled separators inside the path stay doubled.
QString normalize(QString key)
{
    key.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (key.startsWith(QLatin1Char('\\')))
        key.remove(0, 1);
    while (key.endsWith(QLatin1Char('\\')))
        key.chop(1);
    return key;
}

QString lowered(const QString& s)
{
    // Case folding, not plain lower-casing, gives the comparison key, so names that differ only in
    // case share one entry.
    return s.toCaseFolded();
}

// Escapes backslashes, line breaks, '=' and '[' so that a name or value can never end its line,
// move the split point or look like a key header. Example: "a=b" is written as "a\eb".
QString escape(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('='))
            out += QStringLiteral("\\e");
        else if (c == QLatin1Char('['))
            out += QStringLiteral("\\b");
        else
            out += c;
    }
    return out;
}

QString unescape(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // A lone backslash at the very end is kept as it is. An unknown escape yields the
        // character after the backslash, which is how a doubled backslash decodes to one.
        if (c != QLatin1Char('\\') || i + 1 >= s.size()) {
            out += c;
            continue;
        }
        const QChar n = s.at(++i);
        if (n == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (n == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (n == QLatin1Char('e'))
            out += QLatin1Char('=');
        else if (n == QLatin1Char('b'))
            out += QLatin1Char('[');
        else
            out += n;
    }
    return out;
}

// File format, UTF-8, one key per block:
//   [escaped key path]
//   escaped name=escaped value      (the unnamed value has an empty name)
Store parse(const QByteArray& bytes)
{
    Store store;
    Key* current = nullptr;
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // Headers that differ only in case merge into one key, which keeps the spelling of the
            // first header read.
            const QString path = normalize(unescape(line.mid(1, line.size() - 2)));
            Key& key = store[lowered(path)];
            if (key.path.isEmpty())
                key.path = path;
            current = &key;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines before any header, and lines without '=', are skipped. The first '=' separates
        // name from value; this works because escaped names contain no '='.
        if (!current || eq < 0)
            continue;
        const QString name = unescape(line.left(eq));
        // A later line with the same case-folded name replaces the earlier one.
        current->values[lowered(name)] = {name, unescape(line.mid(eq + 1))};
    }
    return store;
}

QByteArray serialize(const Store& store)
{
    QString out;
    // The map is ordered by case-folded path, so each key's block is written before the blocks of
    // its subkeys.
    for (const auto& [lower, key] : store) {
        out += QLatin1Char('[') + escape(key.path) + QStringLiteral("]\n");
        for (const auto& [lname, nv] : key.values)
            out += escape(nv.first) + QLatin1Char('=') + escape(nv.second) + QLatin1Char('\n');
    }
    return out.toUtf8();
}

bool isBelow(const QString& lowerKey, const QString& lowerParent)
{
    // Requires a backslash right after the prefix, so "app" is not taken as a parent of "apple".
    // Both arguments must already be case-folded.
    return lowerKey.size() > lowerParent.size() && lowerKey.startsWith(lowerParent) &&
           lowerKey.at(lowerParent.size()) == QLatin1Char('\\');
}

Store load(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file loads as an empty store.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parse(file.read(kMaxStoreSize));
}

void addWithParents(Store& store, const QString& path)
{
    QString partial;
    for (const QString& part : path.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        // Example: "A\B\C" adds "A", "A\B" and "A\B\C", and any of them that already exist keep
        // their stored spelling.
        partial = partial.isEmpty() ? part : partial + QLatin1Char('\\') + part;
        Key& key = store[lowered(partial)];
        if (key.path.isEmpty())
            key.path = partial;
    }
}

} // namespace

KeyStore::KeyStore(QString filePath) : m_path(std::move(filePath)) {}

QString KeyStore::defaultPath()
{
    return AppPaths::userConfigDir() + QStringLiteral("registry");
}

bool KeyStore::keyExists(const QString& key) const
{
    // A key exists when it has an entry of its own or when any entry lies below it.
    const QString k = lowered(normalize(key));
    const Store store = load(m_path);
    if (store.count(k))
        return true;
    for (const auto& entry : store) {
        if (isBelow(entry.first, k))
            return true;
    }
    return false;
}

// Creates the folder, takes the lock file and reloads the store while holding the lock. It writes
// only when change returns true. Because the store is reloaded under the lock, changes another
// program made just before are kept.
template <typename Change> static bool modify(const QString& path, QString& error, Change change)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        error = QStringLiteral("Не удалось создать папку «%1».").arg(info.absolutePath());
        return false;
    }
    QLockFile lock(path + QStringLiteral(".lock"));
    // QLockFile treats a lock file older than 10 seconds as stale and may remove it.
    lock.setStaleLockTime(10000);
    // Tried every few milliseconds: QLockFile's own wait sleeps ever longer
    // between tries (0.1, 0.2, 0.4 ... s) and so misses every short gap of
    // another process that writes many values one after the other.
    const QDeadlineTimer deadline(5000);
    while (!lock.tryLock(0)) {
        // Only LockFailedError means another holder has the lock; any other error ends the wait at
        // once.
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired()) {
            error = QStringLiteral("Хранилище параметров «%1» занято другой программой.").arg(path);
            return false;
        }
        QThread::msleep(2);
    }
    Store store = load(path);
    if (!change(store))
        return true; // nothing to write
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("Не удалось записать «%1»: %2").arg(path, file.errorString());
        return false;
    }
    file.write(serialize(store));
    if (!file.commit()) {
        error = QStringLiteral("Не удалось записать «%1»: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool KeyStore::createKey(const QString& key)
{
    const QString k = normalize(key);
    return modify(m_path, m_error, [&](Store& store) {
        // An existing key is left as it is and nothing is written; the call still returns true.
        if (store.count(lowered(k)))
            return false;
        addWithParents(store, k);
        return true;
    });
}

bool KeyStore::writeString(const QString& key, const QString& name, const QString& value)
{
    const QString k = normalize(key);
    return modify(m_path, m_error, [&](Store& store) {
        addWithParents(store, k);
        // The case-folded name is the lookup key, and the given spelling is stored with the value.
        // So writing "Size" after "size" replaces both the value and the spelling.
        store[lowered(k)].values[lowered(name)] = {name, value};
        return true;
    });
}

std::optional<QString> KeyStore::readString(const QString& key, const QString& name) const
{
    const Store store = load(m_path);
    const auto it = store.find(lowered(normalize(key)));
    if (it == store.end())
        return std::nullopt;
    const auto v = it->second.values.find(lowered(name));
    if (v == it->second.values.end())
        return std::nullopt;
    // The stored value may be empty. nullopt comes back only when the key or the name is missing.
    return v->second.second;
}

bool KeyStore::deleteTree(const QString& key)
{
    const QString k = lowered(normalize(key));
    return modify(m_path, m_error, [&](Store& store) {
        // Erases the key itself and every entry below it. When nothing existed, change returns
        // false, so nothing is written and the call succeeds.
        bool changed = store.erase(k) > 0;
        for (auto it = store.begin(); it != store.end();) {
            if (isBelow(it->first, k)) {
                it = store.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
        return changed;
    });
}

QStringList KeyStore::subKeys(const QString& key) const
{
    const QString k = lowered(normalize(key));
    QStringList names;
    for (const auto& entry : load(m_path)) {
        if (!isBelow(entry.first, k))
            continue;
        // The name is cut from the stored spelling, so it keeps its case. Only direct children,
        // with no further backslash, are listed.
        const QString rest = entry.second.path.mid(k.size() + 1);
        if (!rest.contains(QLatin1Char('\\')))
            names.append(rest);
    }
    return names;
}
