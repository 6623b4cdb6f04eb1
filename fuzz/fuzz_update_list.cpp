// libFuzzer target for the update list reader: arbitrary bytes as the list
// fetched from the update server.
//
// Any bytes give a number or nothing; the number is what line 2 says in
// decimal; nothing after line 2 matters; the number written as a list reads
// back the same.

#include "formats/UpdateList.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_update_list: %s\n", what);
        std::abort();
    }
}

// Line 2 by a second route: the text up to the second line break, where
// CR LF counts as one break.
std::optional<QByteArray> secondLine(const QByteArray& bytes)
{
    QByteArray normal = bytes;
    normal.replace("\r\n", "\n");
    normal.replace('\r', '\n');
    const qsizetype first = normal.indexOf('\n');
    if (first < 0 || first + 1 >= normal.size())
        return std::nullopt;
    const qsizetype second = normal.indexOf('\n', first + 1);
    return normal.mid(first + 1, second < 0 ? -1 : second - first - 1);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<qint64> number = UpdateList::number(bytes);

    // The same answer as the standard conversion of line 2 trimmed, which
    // also takes the one value whose magnitude does not fit: -2^63.
    const std::optional<QByteArray> line = secondLine(bytes);
    std::optional<qint64> expected;
    if (line) {
        const QByteArray trimmed = line->trimmed();
        bool ok = false;
        const qint64 value = trimmed.toLongLong(&ok, 10);
        const bool digitsOnly =
            !trimmed.isEmpty() && !isBlank(trimmed.front()) &&
            std::all_of(trimmed.begin() + ((trimmed.front() == '+' || trimmed.front() == '-') ? 1 : 0),
                        trimmed.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (ok && digitsOnly && value != std::numeric_limits<qint64>::min())
            expected = value;
    }
    check(number == expected, "line 2 read as another number");

    // Nothing after line 2 matters.
    if (number) {
        const QByteArray longer = QByteArray(bytes).append("\r\n7\r\nx");
        check(UpdateList::number(longer) == number, "text after line 2 changed the number");
        const QByteArray list = QByteArray("Велен\r\n").append(QByteArray::number(*number)).append("\r\n");
        check(UpdateList::number(list) == number, "a list written with the number reads another");
    }
    return 0;
}
