#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Writes freedesktop.org desktop entry files (menu entries, desktop
// shortcuts, autostart entries). Command lines are built from argument lists
// with the entry format's quoting, so blanks, quotes, "$", "%" and
// backslashes in paths reach the started program unchanged; no shell is
// involved.
class DesktopEntry
{
public:
    // Adds a key of the "[Desktop Entry]" group; the value is escaped.
    void set(const QString& key, const QString& value);
    // Sets "Exec" to the quoted arguments.
    void setExec(const QStringList& arguments);

    QByteArray toBytes() const;
    // Writes the file atomically with the given permissions (0644 or 0755).
    bool save(const QString& path, bool executable, QString* error = nullptr) const;

    // One argument quoted for an Exec line (before the value escaping).
    static QString quoteArgument(const QString& argument);
    // The escaping of string values ("\\", "\n", "\t", "\r", a leading "\s").
    static QString escapeValue(const QString& value);
    static QString execLine(const QStringList& arguments);

private:
    QList<QPair<QString, QString>> m_keys; // key, escaped value
};
