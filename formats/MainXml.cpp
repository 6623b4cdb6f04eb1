/*
 * Converts title page data to and from the line-based "Main.xml" text. lines() emits each single
 * field as opening tag, value and closing tag, and each row group as its filled rows between two
 * tags. write() joins those lines with CR LF and picks the encoding. read() checks the size and
 * encoding, splits the text into lines and hands them to readLines(), which walks them with a
 * LineCursor by fixed offsets. encodeValue() and decodeValue() share comparedLines() and the
 * escape mark, so a value written by lines() reads back unchanged. The offsets in readLines()
 * follow the exact field order of lines(), so changing one means changing the other.
 */
#include "MainXml.h"

#include "platform/TextCodec.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>

#include <optional>

namespace {

using Group = TitlePageData::Group;

// Opening and closing tag names of the four row groups, indexed by Group; the writer and the
// reader's group-end comparison both take them from here.
constexpr std::array<const char*, TitlePageData::GroupCount> kGroupTags = {"eduresults", "develop_results",
                                                                           "pedagogic_results", "forms_work"};

const QString kDevicesEnd = QStringLiteral("</devices>");
const QString kOtherOpen = QStringLiteral("<other_devices>");
const QString kOtherClose = QStringLiteral("</other_devices>");
// The reader ticks a box only on an exact match with one of these three lines.
const QString kComputer = QStringLiteral("Компьютер");
const QString kProjector = QStringLiteral("Проектор");
const QString kWhiteboard = QStringLiteral("Интерактивная доска");

QString openTag(const char* tag)
{
    return QLatin1Char('<') + QLatin1String(tag) + QLatin1Char('>');
}

QString closeTag(const char* tag)
{
    return QStringLiteral("</") + QLatin1String(tag) + QLatin1Char('>');
}

// The lines the reader compares values with: a value equal to one of them
// would end its group early or change the equipment.
const QStringList& comparedLines()
{
    // Built once on first use: the four group closing tags and the three equipment boundary lines,
    // seven in all.
    static const QStringList lines = [] {
        QStringList l;
        for (const char* tag : kGroupTags)
            l << closeTag(tag);
        l << kDevicesEnd << kOtherOpen << kOtherClose;
        return l;
    }();
    return lines;
}

// Strips the escape marks in front of `value`; `marks` receives their count.
QStringView withoutMarks(const QString& value, int* marks)
{
    int n = 0;
    while (n < value.size() && value.at(n) == QChar(MainXml::kEscapeMark))
        ++n;
    *marks = n;
    return QStringView(value).mid(n);
}

bool isComparedLine(QStringView text)
{
    for (const QString& line : comparedLines()) {
        if (text == line)
            return true;
    }
    return false;
}

// A value as it goes on its line: one line (CR and LF are the reader's only
// line ends), and never one that reads as a compared line.
QString encodeValue(const QString& value)
{
    QString line = value;
    line.replace(QLatin1String("\r\n"), QLatin1String(" "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    int marks = 0;
    if (isComparedLine(withoutMarks(line, &marks)))
        line.prepend(QChar(MainXml::kEscapeMark));
    return line;
}

QString decodeValue(const QString& line)
{
    int marks = 0;
    const QStringView rest = withoutMarks(line, &marks);
    // Only one mark is removed, and only when what follows all the marks is a compared line; any
    // other value that starts with the mark is left whole, because encodeValue() never added one
    // there.
    return marks > 0 && isComparedLine(rest) ? line.mid(1) : line;
}

// Splits at CR LF, LF or a lone CR; a final line end starts no new line.
QStringList splitLines(const QString& text)
{
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    // A text ending in a line end splits into a trailing empty string, which is dropped here. An
    // empty text gives one empty string and so no lines at all, which readLines() reports as too
    // few.
    QStringList lines = text.split(lineEnd);
    if (lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

std::optional<QString> decodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        const QByteArray body = bytes.mid(3);
        if (!TextCodec::isValidUtf8(body))
            return std::nullopt;
        return QString::fromUtf8(body);
    }
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE
                                                            : QStringDecoder::Utf16BE,
                               QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(bytes.mid(2));
        // A UTF-16 body of odd length cannot be whole code units, so it is refused even when the
        // decoder itself reports no error.
        if (decoder.hasError() || bytes.size() % 2 != 0)
            return std::nullopt;
        return text;
    }
    // Text without a byte-order mark goes to TextCodec::decode, the same call write() uses to
    // check its own output.
    return TextCodec::decode(bytes);
}

// Hands out the lines one by one, as the reader of the Windows edition read
// them from the file.
class LineCursor
{
public:
    // Keeps a reference, so the list must outlive the cursor.
    explicit LineCursor(const QStringList& lines) : m_lines(lines) {}

    // The line after skipping `skip` lines; nothing at the end of the file.
    std::optional<QString> take(int skip = 0)
    {
        // The position moves by `skip` even past the end, so once the file runs out every later
        // take() also returns nothing.
        m_pos += skip;
        if (m_pos >= m_lines.size())
            return std::nullopt;
        return m_lines.at(m_pos++);
    }

private:
    const QStringList& m_lines;
    qsizetype m_pos = 0;
};

} // namespace

QStringList MainXml::lines(const TitlePageData& d)
{
    QStringList out;
    // Each single field takes three lines, which is why the reader's value(3) skips the previous
    // closing tag and the next opening tag.
    const auto single = [&](const char* tag, const QString& value) {
        out << openTag(tag) << encodeValue(value) << closeTag(tag);
    };
    const auto group = [&](Group g) {
        out << openTag(kGroupTags[g]);
        // Only filled rows are written; a group with none is just its opening and closing tag.
        for (const QString& row : d.filledRows(g))
            out << encodeValue(row);
        out << closeTag(kGroupTags[g]);
    };

    single("name", d.subject);
    single("class", d.schoolClass);
    single("lesson_num", d.lessonNumber);
    single("date", d.dateText());
    single("subject", d.topic);
    single("type_lesson", d.lessonType);
    group(TitlePageData::Educational);
    group(TitlePageData::Developmental);
    group(TitlePageData::Upbringing);
    single("interdisciplinary", d.crossLinks);
    single("didactic_agents", d.didacticMeans);
    group(TitlePageData::FormsOfWork);

    // Device lines are raw names, not encoded values: the reader ticks boxes by exact comparison
    // and ignores any other line in this block.
    out << QStringLiteral("<devices>");
    if (d.computer)
        out << kComputer;
    if (d.projector)
        out << kProjector;
    if (d.whiteboard)
        out << kWhiteboard;
    out << kDevicesEnd;

    out << kOtherOpen;
    // The other-devices line exists only when the box is ticked. An empty text still writes an
    // empty line, which reads back as ticked with no text.
    if (d.other)
        out << encodeValue(d.otherText);
    out << kOtherClose;
    return out;
}

QByteArray MainXml::write(const TitlePageData& data)
{
    const QStringList all = lines(data);
    QString text;
    for (const QString& line : all)
        text += line + QLatin1String("\r\n");
    const QByteArray bytes = TextCodec::encodeAnsiOrUtf8(text);
    // Windows-1251 bytes that happen to form UTF-8 would read back as UTF-8;
    // the byte-order mark settles it.
    if (!bytes.startsWith("\xEF\xBB\xBF") && TextCodec::decode(bytes) != text)
        return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
    return bytes;
}

QDate MainXml::parseDate(const QString& text)
{
    static const QStringList forms = {TitlePageData::DateFormat,    QStringLiteral("d.M.yyyy"),
                                      QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd/MM/yyyy"),
                                      QStringLiteral("d/M/yyyy"),   QStringLiteral("dd-MM-yyyy"),
                                      QStringLiteral("yyyy.MM.dd")};
    const QString trimmed = text.trimmed();
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // Forms are tried in order and the first valid date wins. If none matches, ISO is tried, and
    // if that fails too the result is an invalid QDate, which readLines() ignores.
    for (const QString& form : forms) {
        const QDate date = russian.toDate(trimmed, form);
        if (date.isValid())
            return date;
    }
    const QDate iso = QDate::fromString(trimmed, Qt::ISODate);
    return iso;
}

bool MainXml::read(const QByteArray& bytes, TitlePageData& data, QString* error)
{
    // The size is checked before any decoding, so an oversized entry is refused without being
    // converted.
    if (bytes.size() > kMaxBytes) {
        if (error)
            *error = QStringLiteral("Файл «Main.xml» слишком велик.");
        return false;
    }
    const std::optional<QString> text = decodeText(bytes);
    if (!text) {
        if (error)
            *error = QStringLiteral("Файл «Main.xml» содержит недопустимую кодировку текста.");
        return false;
    }
    return readLines(splitLines(*text), data, error);
}

bool MainXml::readLines(const QStringList& lines, TitlePageData& data, QString* error)
{
    LineCursor in(lines);
    TitlePageData d; // rows hidden with their prompt, boxes clear, today's date
    bool complete = true;
    // Reads `count` lines and hands out the last; marks the file short when
    // it ends before.
    const auto value = [&](int count) -> QString {
        // Skips count - 1 lines and returns the next one. After a single field, value(3) passes
        // its closing tag and the next opening tag and lands on the value.
        const std::optional<QString> line = in.take(count - 1);
        if (!line)
            complete = false;
        return line ? decodeValue(*line) : QString();
    };
    const auto group = [&](Group g, int count) {
        std::optional<QString> current = in.take(count - 1);
        const QString closing = closeTag(kGroupTags[g]);
        // Rows are read until the group's closing line, up to the group's row limit. When the loop
        // stops on the closing line, that line is already consumed, so the next group's count of 2
        // skips only its own opening tag. An empty group leaves its count at the default.
        for (int row = 0; row < TitlePageData::MaxRows[g] && current && *current != closing; ++row) {
            d.rows[g][row] = decodeValue(*current);
            d.counts[g] = row + 1;
            current = in.take();
        }
        if (!current)
            complete = false;
    };

    d.subject = value(2);
    d.schoolClass = value(3);
    d.lessonNumber = value(3);
    if (const QDate date = parseDate(value(3)); date.isValid())
        d.date = date;
    d.topic = value(3);
    d.lessonType = value(3);
    group(TitlePageData::Educational, 3);
    group(TitlePageData::Developmental, 2);
    group(TitlePageData::Upbringing, 2);
    d.crossLinks = value(2);
    d.didacticMeans = value(3);
    group(TitlePageData::FormsOfWork, 3);
    // The line expected to be "<devices>" is consumed without checking its text. Any line missing
    // before this point fails the whole read and leaves `data` untouched.
    if (!complete || !in.take()) { // "<devices>"
        if (error)
            *error = QStringLiteral("Файл «Main.xml» повреждён: в нём не хватает строк.");
        return false;
    }

    // The equipment lines end at "</devices>" or at the end of the file.
    std::optional<QString> current = in.take();
    // Lines other than the three names are skipped. Without a closing line the loop runs to the
    // end of the file, and the read still succeeds.
    while (current && *current != kDevicesEnd) {
        if (*current == kComputer)
            d.computer = true;
        else if (*current == kProjector)
            d.projector = true;
        else if (*current == kWhiteboard)
            d.whiteboard = true;
        current = in.take();
    }
    // The other-devices block is optional: a missing or different opening line leaves the box
    // clear. The text line is compared raw with the closing tag before decoding, so an escaped
    // value equal to that tag still counts as text.
    if (const std::optional<QString> open = in.take(); open && *open == kOtherOpen) {
        if (const std::optional<QString> other = in.take(); other && *other != kOtherClose) {
            d.other = true;
            d.otherText = decodeValue(*other);
        }
    }

    // `data` is assigned only here, after every check has passed.
    data = d;
    if (error)
        error->clear();
    return true;
}
