#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <optional>

// An independent reading of desktop entry files for the tests: the value
// unescaping, then the Exec rules (%% first, then double-quoted arguments in
// which a backslash escapes " ` $ and itself), exactly as launchers read them.
namespace DesktopExec {

inline QString unescapeValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar n = value.at(++i);
        if (n == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (n == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (n == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (n == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (n == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else
            out += QLatin1Char('\\') + n;
    }
    return out;
}

// Nothing when the line breaks the rules (an unknown field code, an open quote).
inline std::optional<QStringList> splitExec(const QString& exec)
{
    QString expanded;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        if (exec.at(i) != QLatin1Char('%')) {
            expanded += exec.at(i);
            continue;
        }
        if (i + 1 < exec.size() && exec.at(i + 1) == QLatin1Char('%')) {
            expanded += QLatin1Char('%');
            ++i;
            continue;
        }
        return std::nullopt; // the entries under test use no field codes
    }
    QStringList args;
    QString current;
    bool inArg = false, quoted = false;
    for (qsizetype i = 0; i < expanded.size(); ++i) {
        const QChar c = expanded.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\')) {
                // Only " ` $ and the backslash itself may follow, and they must be escaped.
                if (i + 1 == expanded.size() || !QStringLiteral("\"`$\\").contains(expanded.at(i + 1)))
                    return std::nullopt;
                current += expanded.at(++i);
            } else if (c == QLatin1Char('`') || c == QLatin1Char('$')) {
                return std::nullopt;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = inArg = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inArg)
                args.append(current);
            current.clear();
            inArg = false;
        } else if (QStringLiteral("\\'><~|&;$*?#()`").contains(c)) {
            return std::nullopt; // reserved characters must be quoted
        } else {
            current += c;
            inArg = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inArg)
        args.append(current);
    return args;
}

// The value of a key of the "[Desktop Entry]" group, unescaped.
inline std::optional<QString> readKey(const QString& path, const QString& key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    bool inGroup = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('[')))
            inGroup = line == QLatin1String("[Desktop Entry]");
        else if (inGroup && line.startsWith(key + QLatin1Char('=')))
            return unescapeValue(line.mid(key.size() + 1));
    }
    return std::nullopt;
}

inline std::optional<QStringList> readExec(const QString& path)
{
    const auto exec = readKey(path, QStringLiteral("Exec"));
    return exec ? splitExec(*exec) : std::nullopt;
}

} // namespace DesktopExec
