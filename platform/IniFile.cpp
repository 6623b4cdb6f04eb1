/*
 * Reads and edits INI-style text. Each public call reads the whole file (up to 4 MiB), decodes it
 * through TextCodec and splits it into lines. It then either looks up one key or rebuilds the text
 * with one key set. A write encodes the text with TextCodec::encodeAnsiOrUtf8, joins the lines
 * with CR LF and replaces the file through QSaveFile. lookup returns the first matching key in
 * file order; withValue edits only the first section with the given name.
 */
#include "IniFile.h"

#include "TextCodec.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace {

// Bytes past 4 MiB are never read, so a larger file is handled as its first 4 MiB.
constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

// Splits at CR, LF or CR LF, where a CR LF pair ends only one line. A last line without a break is
// kept, and no empty line is added after a final break. Example: "a\r\nb\n" gives ["a", "b"], and
// "a\n\nb" gives ["a", "", "b"].
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// The section name of a "[name]" line, or a null string for any other line.
QString sectionOf(const QString& line)
{
    const QString t = line.trimmed();
    // Blanks inside the brackets are trimmed too. Example: "  [ Main ]  " gives "Main".
    if (t.size() >= 2 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        return t.mid(1, t.size() - 2).trimmed();
    return QString();
}

bool keyOf(const QString& line, QString* key, QString* value)
{
    const QString t = line.trimmed();
    // Blank lines and lines starting with ';' are never keys. A line starting with '=' has no key
    // either, because eq is then 0.
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    if (value)
        *value = t.mid(eq + 1).trimmed();
    // value may be null when only the key is needed. A key that trims to nothing is rejected.
    return !key->isEmpty();
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return TextCodec::decode(file.read(kMaxFileSize));
}

bool writeText(const QString& path, const QString& text, QString* error)
{
    QSaveFile file(path);
    // A shared data directory may let users write the file but not create
    // files beside it; then the file is rewritten in place.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл «%1»: %2").arg(path, file.errorString());
        return false;
    }
    file.write(TextCodec::encodeAnsiOrUtf8(text));
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл «%1»: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace

QString IniFile::lookup(const QString& text, const QString& section, const QString& key, bool* found)
{
    bool inSection = false;
    for (const QString& line : splitLines(text)) {
        const QString s = sectionOf(line);
        if (!s.isNull()) {
            inSection = sameName(s, section);
            continue;
        }
        QString k, v;
        if (inSection && keyOf(line, &k, &v) && sameName(k, key)) {
            if (found)
                *found = true;
            // Only the first match is returned, cut to kMaxValueLength characters; the result is
            // the same whether or not the value came from a later section with the same name.
            return v.left(kMaxValueLength);
        }
    }
    if (found)
        *found = false;
    return QString();
}

QString IniFile::withValue(const QString& text, const QString& section, const QString& key,
                           const QString& value)
{
    QStringList lines = splitLines(text);
    const QString newLine = key + QLatin1Char('=') + value;
    int sectionLine = -1;
    int lastInSection = -1; // last non-blank line of the section
    for (int i = 0; i < lines.size(); ++i) {
        const QString s = sectionOf(lines.at(i));
        if (!s.isNull()) {
            if (sectionLine >= 0)
                break; // the section ended
            if (sameName(s, section)) {
                sectionLine = i;
                lastInSection = i;
            }
            continue;
        }
        if (sectionLine < 0)
            continue;
        QString k;
        if (keyOf(lines.at(i), &k, nullptr) && sameName(k, key)) {
            // The stored spelling of the key stays, as with the Windows functions.
            lines[i] = k + QLatin1Char('=') + value;
            // Replacing a key ends the edit at once. The text is rejoined with CR LF and a final
            // CR LF, whatever breaks the original used.
            return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
        }
        if (!lines.at(i).trimmed().isEmpty())
            lastInSection = i;
    }
    if (sectionLine < 0) {
        // A missing section is appended at the end of the text, followed by the new key.
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(newLine);
    } else {
        // A new key goes right after the section's last non-blank line, so blank lines before the
        // next section stay below it. Example: ["[A]", "x=1", "", "[B]"] with a new key y becomes
        // ["[A]", "x=1", "y=…", "", "[B]"].
        lines.insert(lastInSection + 1, newLine);
    }
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString IniFile::readString(const QString& path, const QString& section, const QString& key,
                            const QString& defaultValue, bool* found)
{
    bool present = false;
    const QString value = lookup(readText(path), section, key, &present);
    if (found)
        *found = present;
    // present tells a stored empty value apart from a missing key, which gets defaultValue.
    return present ? value : defaultValue;
}

bool IniFile::writeString(const QString& path, const QString& section, const QString& key,
                          const QString& value, QString* error)
{
    // readText gives empty text when the file cannot be opened, so in that case the written file
    // holds only this section and key.
    return writeText(path, withValue(readText(path), section, key, value), error);
}

bool IniFile::writeSection(const QString& path, const QString& section,
                           const QList<QPair<QString, QString>>& keysInOrder, QString* error)
{
    QString text = readText(path);
    // Each key is applied in turn to the text in memory, so the file is read and written only
    // once. Keys that are new to the section end up in the order given.
    for (const auto& kv : keysInOrder)
        text = withValue(text, section, kv.first, kv.second);
    return writeText(path, text, error);
}
