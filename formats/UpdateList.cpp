#include "UpdateList.h"

#include <QList>

#include <limits>

namespace {

// Returns at most count lines without their breaks; CR LF counts as one break, and a last line
// with no break is kept if there is room. "a\r\nb" gives "a" and "b"; empty content gives no
// lines.
QList<QByteArray> firstLines(const QByteArray& content, int count)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype n = content.size();
    for (qsizetype i = 0; i < n && lines.size() < count; ++i) {
        const char c = content.at(i);
        if (c == '\r' || c == '\n') {
            lines.append(content.mid(start, i - start));
            if (c == '\r' && i + 1 < n && content.at(i + 1) == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (lines.size() < count && start < n)
        lines.append(content.mid(start));
    return lines;
}

} // namespace

std::optional<qint64> UpdateList::number(const QByteArray& content)
{
    const QList<QByteArray> lines = firstLines(content, 2);
    if (lines.size() < 2)
        return std::nullopt;
    const QByteArray line = lines.at(1).trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < line.size() && (line.at(i) == '+' || line.at(i) == '-')) {
        negative = line.at(i) == '-';
        ++i;
    }
    // An empty line or a lone sign gives nothing.
    if (i >= line.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < line.size(); ++i) {
        const char c = line.at(i);
        if (c < '0' || c > '9')
            return std::nullopt;
        // Checked before multiplying: with value 922337203685477580, the digit 7 still fits and
        // gives the qint64 maximum, but 8 is refused.
        if (value > (std::numeric_limits<qint64>::max() - (c - '0')) / 10)
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // The result lies in ±9223372036854775807.
    return negative ? -value : value;
}
