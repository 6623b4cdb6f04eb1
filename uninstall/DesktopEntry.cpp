/*
 * Builds the text of one desktop entry. Keys are kept in the order they were set, with their
 * values already escaped. toBytes writes them under a single "[Desktop Entry]" header as UTF-8,
 * and save writes that text through QSaveFile. An Exec value is quoted argument by argument,
 * joined with blanks, and then escaped by set like any other value.
 */
#include "DesktopEntry.h"

#include "desktop/DesktopIntegration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

void DesktopEntry::set(const QString& key, const QString& value)
{
    // Keys are not merged, so setting the same key twice gives two lines.
    m_keys.append({key, escapeValue(value)});
}

void DesktopEntry::setExec(const QStringList& arguments)
{
    set(QStringLiteral("Exec"), execLine(arguments));
}

QString DesktopEntry::quoteArgument(const QString& argument)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : argument) {
        // Example: the argument a"b%c becomes "a\"b%%c" here, and set then escapes it once more as
        // a value.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            out += QLatin1Char('%'); // a literal percent sign is doubled, or it starts a field code
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

QString DesktopEntry::execLine(const QStringList& arguments)
{
    QStringList quoted;
    for (const QString& a : arguments)
        quoted.append(quoteArgument(a));
    return quoted.join(QLatin1Char(' '));
}

QString DesktopEntry::escapeValue(const QString& value)
{
    return DesktopIntegration::escapeDesktopString(value);
}

QByteArray DesktopEntry::toBytes() const
{
    QString text = QStringLiteral("[Desktop Entry]\n");
    for (const auto& [key, value] : m_keys)
        text += key + QLatin1Char('=') + value + QLatin1Char('\n');
    return text.toUtf8();
}

bool DesktopEntry::save(const QString& path, bool executable, QString* error) const
{
    const QString folder = QFileInfo(path).absolutePath();
    QSaveFile file(path);
    // mkpath creates any missing parent folders first. If that or open fails, nothing is written
    // and the error text is filled in below.
    bool ok = QDir().mkpath(folder) && file.open(QIODevice::WriteOnly);
    if (ok) {
        file.write(toBytes());
        QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ReadOther;
        if (executable)
            mode |= QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        // Permissions are set after commit, because commit is what puts the file at path. The mode
        // is 0644, or 0755 when executable.
        ok = file.commit() && QFile::setPermissions(path, mode);
    }
    if (!ok && error)
        *error = QStringLiteral("Не удалось записать файл «%1»: %2").arg(path, file.errorString());
    return ok;
}
