// libFuzzer target for the INI reader: arbitrary bytes as "setting.ini" or
// as the "PaperSet.ini" entry of a card.
//
// The bytes always decode; a value read is never longer than its buffer;
// writing a value and reading it back gives that value and leaves every other
// key as it was; text written reads back the same; the page settings read
// from any bytes write and read back the same.

#include "formats/PaperSetting.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_ini_reader: %s\n", what);
        std::abort();
    }
}

// The sections and keys the program reads, and a few spellings of them.
const std::array<std::pair<const char*, const char*>, 10> kNames = {{
    {"options", "AutoSaveTime"},
    {"options", "AutoVerUpdate"},
    {"Options", "ShutdownAppNormal"},
    {"options", "update"},
    {"OPTIONS", "LessonLength"},
    {"paper", "orientation"},
    {"paper", "format"},
    {"Paper", "MARGINLEFT"},
    {"paper", "NoVisibleNumberPage"},
    {"a", "b"},
}};

struct Lookup
{
    QString value;
    bool found = false;
};

Lookup lookup(const QString& text, const QString& section, const QString& key)
{
    Lookup l;
    l.value = IniFile::lookup(text, section, key, &l.found);
    check(l.value.size() <= IniFile::kMaxValueLength, "a value longer than its buffer");
    check(l.found || l.value.isEmpty(), "a missing key has a value");
    return l;
}

// What a value written as `value` reads back as: trimmed, cut to the buffer.
QString asRead(const QString& value)
{
    return value.trimmed().left(IniFile::kMaxValueLength);
}

void checkIni(const QString& text, const QString& newValue)
{
    const QString written = IniFile::withValue(text, QStringLiteral("a"), QStringLiteral("b"), newValue);
    // What is written to disk reads back as the same text.
    check(TextCodec::decode(TextCodec::encodeAnsiOrUtf8(written)) == written,
          "written text reads back changed");

    std::array<Lookup, kNames.size()> before;
    for (std::size_t i = 0; i < kNames.size(); ++i)
        before[i] = lookup(text, QString::fromLatin1(kNames[i].first), QString::fromLatin1(kNames[i].second));

    for (std::size_t i = 0; i < kNames.size(); ++i) {
        const QString section = QString::fromLatin1(kNames[i].first);
        const QString key = QString::fromLatin1(kNames[i].second);
        const QString changed = IniFile::withValue(text, section, key, newValue);
        const Lookup now = lookup(changed, section, key);
        check(now.found && now.value == asRead(newValue), "a written value reads back changed");
        for (std::size_t j = 0; j < kNames.size(); ++j) {
            const bool same =
                QString::compare(section, QString::fromLatin1(kNames[j].first), Qt::CaseInsensitive) == 0 &&
                QString::compare(key, QString::fromLatin1(kNames[j].second), Qt::CaseInsensitive) == 0;
            if (same)
                continue;
            const Lookup other =
                lookup(changed, QString::fromLatin1(kNames[j].first), QString::fromLatin1(kNames[j].second));
            check(other.found == before[j].found && other.value == before[j].value,
                  "writing a value changed another key");
        }
    }
}

void checkPaperSet(const QByteArray& bytes)
{
    const TPaperSetting read = PaperSetting::read(bytes);
    const QByteArray written = PaperSetting::write(read);
    const TPaperSetting back = PaperSetting::read(written);
    // A value cut to the buffer may end in a blank, which the reader trims.
    const auto same = [](const QString& a, const QString& b) { return a == b || a.trimmed() == b; };
    check(same(read.OrientationPaper, back.OrientationPaper) && same(read.PaperFormat, back.PaperFormat) &&
              same(read.PMarginLeft, back.PMarginLeft) && same(read.PMarginRight, back.PMarginRight) &&
              same(read.PMarginTop, back.PMarginTop) && same(read.PMarginBottom, back.PMarginBottom) &&
              read.NumPageNoVisible == back.NumPageNoVisible,
          "page settings changed on a round trip");
    check(PaperSetting::write(back) == PaperSetting::write(PaperSetting::read(PaperSetting::write(back))),
          "page settings not stable after a round trip");
    // A margin of any size paper can have is written as a number again.
    for (const QString* margin :
         {&read.PMarginLeft, &read.PMarginRight, &read.PMarginTop, &read.PMarginBottom}) {
        const std::optional<double> cm = PaperSetting::parseMargin(*margin);
        if (cm && std::abs(*cm) <= 1000) {
            const std::optional<double> again = PaperSetting::parseMargin(PaperSetting::marginText(*cm));
            check(again && std::abs(*again - *cm) <= 0.005 + 1e-9, "a margin is written as another number");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = TextCodec::decode(bytes);
    // A new value made of the input's last bytes, without line breaks.
    QString value = TextCodec::decode(bytes.right(24));
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    checkIni(text, value);
    checkPaperSet(bytes);
    return 0;
}
