/*
 * Turns RTF bytes into text and formatting at a QTextCursor in a single forward pass. Parser reads
 * the bytes and sends braces to openGroup and closeGroup, backslashes to controlSequence and all
 * other bytes to byteText. Each group pushes a copy of State, so character and paragraph
 * properties go back to their old values when the group closes. Text gathers in m_run under one
 * character format, and flush inserts it when the format changes or a paragraph ends. Counters of
 * characters and paragraphs set m_full, which stops reading; RtfReader::read cuts off leading
 * bytes, caps the input size and reports whether anything was cut.
 */
#include "RtfReader.h"

#include "platform/TextCodec.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <string_view>

namespace {

// A longer control word is still consumed to its last letter, but it is then ignored.
constexpr int kMaxWordLength = 32;
// Only the first ten digits are added up, which fits qint64 (at most 9999999999); later digits are
// consumed and dropped, and the value is clamped to int afterwards.
constexpr int kMaxNumberDigits = 10;
constexpr int kMaxFonts = 4096;
constexpr int kMaxColors = 256;
// \fs counts half-points, so the cap is 400 half-points.
constexpr int kMaxFontHalfPoints = 400; // 200 pt
constexpr int kMaxSkipFallback = 10;
// Both \sb and \sa are clamped to 0..1440 twips.
constexpr int kMaxSpaceTwips = 1440; // an inch

// Text shows its content; Skip drops everything until its group closes; FontTable and ColorTable
// send control words and bytes to the table handlers.
enum class Dest { Text, Skip, FontTable, ColorTable };

// What a group carries: the destination and the character and paragraph
// properties in force.
struct State
{
    Dest dest = Dest::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int halfPoints = 0; // 0: the box's own size
    int color = 0;      // index into the colour table; 0: automatic
    int font = -1;      // -1: the default font
    int uc = 1;
    Qt::Alignment align = Qt::AlignLeft;
    int spaceBefore = 0; // twips
    int spaceAfter = 0;
    // Being part of State, the font being described goes back to -1 when its table entry's group
    // closes, so \fcharset outside any \fN entry is ignored.
    int fontDefinition = -1; // inside the font table: the font being described
};

// Maps an RTF font character set to one of the two supported code pages; 0 sends codepage() back
// to the document's code page, e.g. \fcharset204 gives 1251 and \fcharset2 gives 0.
int codepageOfCharset(int charset)
{
    switch (charset) {
    case 0:
        return 1252;
    case 204:
        return 1251;
    default:
        return 0; // use the document's code page
    }
}

// Windows-1252's C1 range; the rest of the code page is Latin-1.
constexpr char16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// Holds the read position, the group stack, the font and colour tables and the pending text run;
// one instance reads one input once through run().
class Parser
{
public:
    Parser(const QByteArray& input, QTextCursor& cursor)
        : m_p(input.constData()), m_end(m_p + input.size()), m_cursor(cursor)
    {
        // Decodes every byte value once, so byteText needs only a table lookup. For 1252, bytes
        // 0x80..0x9F come from kCp1252High, and every other byte keeps its own code point (byte
        // 0xE9 gives U+00E9).
        QByteArray all(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            all[b] = char(b);
        const QString cp1251 = TextCodec::fromWindows1251(all);
        for (int b = 0; b < 256; ++b) {
            m_cp1251[b] = cp1251.at(b);
            m_cp1252[b] = (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(char16_t(b));
        }
    }

    void run()
    {
        // All insertions become one undo step on the caller's document.
        m_cursor.beginEditBlock();
        // Once an output limit sets m_full, the rest of the input is never read.
        while (m_p < m_end && !m_full) {
            const char c = *m_p++;
            switch (c) {
            case '{':
                openGroup();
                break;
            case '}':
                closeGroup();
                break;
            case '\\':
                controlSequence();
                break;
            // Bare line breaks in RTF are not text; only a backslash before a line break ends a
            // paragraph (see controlSymbol).
            case '\r':
            case '\n':
                break;
            default:
                byteText(uchar(c));
                break;
            }
        }
        // The last run must be inserted before finishDocument looks at the final block.
        flush();
        finishDocument();
        m_cursor.endEditBlock();
    }

    bool truncated() const { return m_full; }

private:
    void openGroup()
    {
        m_skipFallback = 0;
        if (m_overflowDepth > 0 || m_stack.size() >= RtfReader::kMaxDepth) {
            // Too deep: the group and everything inside it is dropped.
            ++m_overflowDepth;
            return;
        }
        // The nested group starts with the same properties and destination as its parent.
        m_stack.append(m_state);
    }

    // If the stack is empty because of a stray closing brace, the current state is kept as it is.
    void closeGroup()
    {
        m_skipFallback = 0;
        if (m_overflowDepth > 0) {
            --m_overflowDepth;
            return;
        }
        // A colour table whose last entry lacks its ';' still gets that entry.
        if (m_state.dest == Dest::ColorTable && m_colorPending)
            endColor();
        if (m_stack.isEmpty())
            return;
        const State previous = m_stack.takeLast();
        // Returning to different character properties starts a new run at the next character.
        if (!sameCharacter(previous, m_state))
            m_formatDirty = true;
        m_state = previous;
    }

    // Compares only the properties that currentFormat uses; a font change alone does not split a
    // run, because the font only chooses the code page.
    static bool sameCharacter(const State& a, const State& b)
    {
        return a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
               a.strike == b.strike && a.halfPoints == b.halfPoints && a.color == b.color;
    }

    // True while inside groups past the depth limit or inside an ignored destination.
    bool dropping() const { return m_overflowDepth > 0 || m_state.dest == Dest::Skip; }

    // Reads letters, then an optional sign and digits, then one delimiting space. The word view is
    // capped at kMaxWordLength + 1 characters, so an over-long word shows up in its length and is
    // ignored, e.g. "\fs24 " gives word "fs", number 24, and the space is consumed.
    void controlSequence()
    {
        if (m_p >= m_end)
            return;
        const char c = *m_p;
        if (!isLetter(c)) {
            ++m_p;
            controlSymbol(c);
            return;
        }
        const char* wordStart = m_p;
        while (m_p < m_end && isLetter(*m_p))
            ++m_p;
        const std::string_view word(wordStart, size_t(qMin<qsizetype>(m_p - wordStart, kMaxWordLength + 1)));
        bool hasNumber = false;
        bool negative = false;
        qint64 number = 0;
        // A minus sign counts as a sign only when a digit follows; otherwise it is left in place
        // and read as text.
        if (m_p < m_end && *m_p == '-' && m_p + 1 < m_end && isDigit(m_p[1])) {
            negative = true;
            ++m_p;
        }
        int digits = 0;
        while (m_p < m_end && isDigit(*m_p)) {
            if (digits++ < kMaxNumberDigits)
                number = number * 10 + (*m_p - '0');
            hasNumber = true;
            ++m_p;
        }
        // Only one space belongs to the control word; any further spaces are text.
        if (m_p < m_end && *m_p == ' ')
            ++m_p;
        if (word.size() > size_t(kMaxWordLength))
            return;
        number = qBound(qint64(-2147483647), negative ? -number : number, qint64(2147483647));
        controlWord(word, hasNumber, int(number));
    }

    // Handles a backslash followed by a non-letter; \'hh always consumes two bytes when two
    // remain, and an invalid hex pair produces nothing.
    void controlSymbol(char c)
    {
        switch (c) {
        case '\'': {
            if (m_end - m_p < 2)
                return;
            const int high = hexValue(m_p[0]);
            const int low = hexValue(m_p[1]);
            m_p += 2;
            if (high >= 0 && low >= 0)
                byteText(uchar(high * 16 + low), true);
            return;
        }
        case '\\':
        case '{':
        case '}':
            m_skipFallback = 0;
            character(QChar(char16_t(uchar(c))));
            return;
        case '~':
            character(QChar(0x00A0));
            return;
        case '_':
            character(QChar(0x2011));
            return;
        case '\r':
        case '\n':
            paragraph();
            return;
        // \* marks an ignorable destination: the whole group is dropped, whatever word follows it.
        case '*':
            if (m_overflowDepth == 0)
                m_state.dest = Dest::Skip;
            return;
        default:
            return; // \- (optional hyphen), \: and the rest show nothing
        }
    }

    // Checks run in this order: depth overflow, then \bin, which must be stepped over even in
    // skipped groups, then skipped groups, then the two table destinations, then the words of the
    // text. Unknown words do nothing.
    void controlWord(std::string_view w, bool hasNumber, int n)
    {
        if (m_overflowDepth > 0)
            return;
        if (w == "bin") {
            // Binary data follows; never read as text.
            m_p += qMin<qsizetype>(qMax(0, n), m_end - m_p);
            return;
        }
        if (m_state.dest == Dest::Skip)
            return;
        if (m_state.dest == Dest::FontTable) {
            fontTableWord(w, hasNumber, n);
            return;
        }
        if (m_state.dest == Dest::ColorTable) {
            colorTableWord(w, n);
            return;
        }
        if (w != "u")
            m_skipFallback = 0;

        if (isSkippedDestination(w)) {
            m_state.dest = Dest::Skip;
        } else if (w == "fonttbl") {
            m_state.dest = Dest::FontTable;
        } else if (w == "colortbl") {
            m_state.dest = Dest::ColorTable;
            // Each \colortbl starts a new table; endColor appends its entries in order, so the
            // indices match \cfN.
            m_colors.clear();
            m_colorPending = false;
        } else if (w == "ansicpg") {
            // Any other code page is ignored, and the previous setting stays in force.
            if (n == 1251 || n == 1252)
                m_ansiCodepage = n;
        } else if (w == "deff") {
            m_defaultFont = n;
        } else if (w == "f") {
            m_state.font = n;
        } else if (w == "uc") {
            m_state.uc = qBound(0, n, kMaxSkipFallback);
        } else if (w == "u") {
            unicode(n);
        } else if (w == "par" || w == "sect" || w == "page" || w == "row") {
            paragraph();
        } else if (w == "line") {
            character(QChar::LineSeparator);
        } else if (w == "tab" || w == "cell") {
            character(QLatin1Char('\t'));
        } else if (w == "pard") {
            m_state.align = Qt::AlignLeft;
            m_state.spaceBefore = m_state.spaceAfter = 0;
        } else if (w == "sb") {
            m_state.spaceBefore = qBound(0, n, kMaxSpaceTwips);
        } else if (w == "sa") {
            m_state.spaceAfter = qBound(0, n, kMaxSpaceTwips);
        } else if (w == "ql") {
            m_state.align = Qt::AlignLeft;
        } else if (w == "qc") {
            m_state.align = Qt::AlignHCenter;
        } else if (w == "qr") {
            m_state.align = Qt::AlignRight;
        } else if (w == "qj") {
            m_state.align = Qt::AlignJustify;
        } else if (w == "plain") {
            // \plain resets every character property, the font included, as one change, so the run
            // splits at most once.
            setCharacter([this] {
                m_state.bold = m_state.italic = m_state.underline = m_state.strike = false;
                m_state.halfPoints = 0;
                m_state.color = 0;
                m_state.font = -1;
            });
        } else if (w == "b") {
            // \b and \b1 switch bold on, \b0 switches it off; the lambda is called at once, so
            // capturing by reference is enough.
            setCharacter([&] { m_state.bold = !hasNumber || n != 0; });
        } else if (w == "i") {
            setCharacter([&] { m_state.italic = !hasNumber || n != 0; });
        } else if (w == "strike") {
            setCharacter([&] { m_state.strike = !hasNumber || n != 0; });
        } else if (w == "ulnone") {
            setCharacter([&] { m_state.underline = false; });
        } else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "ulwave" || w == "ulth" ||
                   w == "uldash" || w == "uldashd" || w == "uldashdd" || w == "ulhwave" || w == "ulldash" ||
                   w == "ulthd" || w == "ulthdash") {
            setCharacter([&] { m_state.underline = !hasNumber || n != 0; });
        } else if (w == "fs") {
            // \fs without a number returns to the box's own size, stored as 0.
            setCharacter([&] { m_state.halfPoints = hasNumber ? qBound(0, n, kMaxFontHalfPoints) : 0; });
        } else if (w == "cf") {
            // \cf0 or a negative index means the automatic colour.
            setCharacter([&] { m_state.color = qMax(0, n); });
        } else if (w == "emdash") {
            character(QChar(0x2014));
        } else if (w == "endash") {
            character(QChar(0x2013));
        } else if (w == "bullet") {
            character(QChar(0x2022));
        } else if (w == "lquote") {
            character(QChar(0x2018));
        } else if (w == "rquote") {
            character(QChar(0x2019));
        } else if (w == "ldblquote") {
            character(QChar(0x201C));
        } else if (w == "rdblquote") {
            character(QChar(0x201D));
        } else if (w == "emspace" || w == "enspace" || w == "qmspace") {
            character(QLatin1Char(' '));
        }
    }

    // Destinations whose content is never shown, found by a linear search of a fixed list.
    static bool isSkippedDestination(std::string_view w)
    {
        static constexpr std::string_view kSkipped[] = {"stylesheet",
                                                        "info",
                                                        "pict",
                                                        "object",
                                                        "objdata",
                                                        "header",
                                                        "headerl",
                                                        "headerr",
                                                        "headerf",
                                                        "footer",
                                                        "footerl",
                                                        "footerr",
                                                        "footerf",
                                                        "footnote",
                                                        "fldinst",
                                                        "themedata",
                                                        "colorschememapping",
                                                        "latentstyles",
                                                        "datastore",
                                                        "xmlnstbl",
                                                        "listtable",
                                                        "listoverridetable",
                                                        "rsidtbl",
                                                        "generator",
                                                        "mmathPr",
                                                        "filetbl",
                                                        "revtbl",
                                                        "pgdsctbl",
                                                        "nonshppict",
                                                        "bkmkstart",
                                                        "bkmkend",
                                                        "annotation",
                                                        "atnid",
                                                        "atnauthor",
                                                        "template",
                                                        "txe",
                                                        "xe",
                                                        "tc",
                                                        "private",
                                                        "userprops",
                                                        "docvar",
                                                        "shpinst",
                                                        "sp",
                                                        "blipuid",
                                                        "listpicture",
                                                        "wgrffmtfilter",
                                                        "passwordhash"};
        for (std::string_view s : kSkipped) {
            if (w == s)
                return true;
        }
        return false;
    }

    // \fN starts the description of font N; \fcharset and \cpg then give it a code page. The map
    // holds at most kMaxFonts fonts, but a font already in it can still be redefined. For example,
    // "{\f1\fcharset204 Arial;}" makes font 1 read as 1251. Font names reach byteText, which drops
    // them.
    void fontTableWord(std::string_view w, bool hasNumber, int n)
    {
        if (w == "f" && hasNumber) {
            m_state.fontDefinition = n;
        } else if ((w == "fcharset" || w == "cpg") && m_state.fontDefinition >= 0) {
            const int codepage = w == "cpg" ? ((n == 1251 || n == 1252) ? n : 0) : codepageOfCharset(n);
            if (codepage != 0 &&
                (m_fontCodepage.size() < kMaxFonts || m_fontCodepage.contains(m_state.fontDefinition)))
                m_fontCodepage.insert(m_state.fontDefinition, codepage);
        } else if (isSkippedDestination(w)) {
            m_state.dest = Dest::Skip;
        }
    }

    // Components are clamped to 0..255; any one of them marks the entry as an explicit colour, and
    // the missing ones stay 0.
    void colorTableWord(std::string_view w, int n)
    {
        const int value = qBound(0, n, 255);
        if (w == "red") {
            m_colorPending = true;
            m_red = value;
        } else if (w == "green") {
            m_colorPending = true;
            m_green = value;
        } else if (w == "blue") {
            m_colorPending = true;
            m_blue = value;
        }
    }

    // An entry with no components becomes an invalid QColor, meaning automatic:
    // "{\colortbl;\red255\green0\blue0;}" gives index 0 automatic and index 1 red. Entries past
    // kMaxColors are dropped, but the components are still reset.
    void endColor()
    {
        if (m_colors.size() < kMaxColors)
            m_colors.append(m_colorPending ? QColor(m_red, m_green, m_blue) : QColor());
        m_colorPending = false;
        m_red = m_green = m_blue = 0;
    }

    // Takes a snapshot, applies the change and marks the format dirty only on a real difference,
    // so a repeated \b does not split the run.
    template <typename F> void setCharacter(F change)
    {
        const State before = m_state;
        change();
        if (!sameCharacter(before, m_state))
            m_formatDirty = true;
    }

    void byteText(uchar b, bool escaped = false)
    {
        if (m_overflowDepth > 0)
            return;
        if (m_state.dest == Dest::ColorTable) {
            if (b == ';')
                endColor();
            return;
        }
        if (m_state.dest != Dest::Text)
            return;
        if (m_skipFallback > 0) {
            --m_skipFallback;
            return;
        }
        if (b < 0x20 && !(escaped && b == '\t'))
            return;
        character(codepage() == 1251 ? m_cp1251[b] : m_cp1252[b]);
    }

    // Uses the current font, or the \deff font when none is set; a font with no code page of its
    // own uses \ansicpg, which is 1252 by default.
    int codepage() const
    {
        const int font = m_state.font >= 0 ? m_state.font : m_defaultFont;
        return m_fontCodepage.value(font, m_ansiCodepage);
    }

    void unicode(int n)
    {
        m_skipFallback = m_state.uc;
        if (n < -32768 || n > 65535)
            return;
        const char16_t unit = char16_t(n < 0 ? n + 65536 : n);
        if (QChar::isHighSurrogate(unit)) {
            m_highSurrogate = unit;
            return;
        }
        if (QChar::isLowSurrogate(unit)) {
            if (m_highSurrogate) {
                character(QChar(m_highSurrogate), QChar(unit));
            }
            m_highSurrogate = 0;
            return;
        }
        m_highSurrogate = 0;
        // Control characters other than tab, and the noncharacters U+FFFE and U+FFFF, are dropped.
        if ((unit < 0x20 && unit != '\t') || unit == 0xFFFE || unit == 0xFFFF)
            return;
        character(QChar(unit));
    }

    // When the format has changed, the waiting run is inserted with the old format before the new
    // format is taken. A surrogate pair counts as two characters of output.
    void character(QChar c, QChar second = QChar())
    {
        if (dropping() || m_state.dest != Dest::Text || m_full)
            return;
        if (m_formatDirty) {
            flush();
            m_format = currentFormat();
            m_formatDirty = false;
        }
        m_run.append(c);
        if (!second.isNull())
            m_run.append(second);
        countOutput(second.isNull() ? 1 : 2);
        m_lastWasParagraph = false;
        // Saved for finishDocument, which applies the paragraph properties of the last written
        // text.
        m_lastTextState = m_state;
    }

    // The properties in force now go to the paragraph that is ending, then a new block is inserted
    // with the cursor's current block format, so it starts with those properties until its own
    // end.
    void paragraph()
    {
        if (dropping() || m_state.dest != Dest::Text || m_full)
            return;
        flush();
        applyParagraph(m_state);
        m_cursor.insertBlock();
        m_lastWasParagraph = true;
        countOutput(1);
        if (++m_paragraphs >= RtfReader::kMaxParagraphs)
            m_full = true;
    }

    // Once the total reaches kMaxOutput, m_full stops characters, paragraphs and the main loop.
    void countOutput(qsizetype n)
    {
        m_produced += n;
        if (m_produced >= RtfReader::kMaxOutput)
            m_full = true;
    }

    // Builds a whole format each time, so properties that are off are set explicitly rather than
    // carried over from neighbouring text; 24 half-points gives 12.0 pt. A colour applies only if
    // its index is inside the table and the entry is not automatic.
    QTextCharFormat currentFormat() const
    {
        QTextCharFormat format;
        format.setFontWeight(m_state.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(m_state.italic);
        format.setFontUnderline(m_state.underline);
        format.setFontStrikeOut(m_state.strike);
        if (m_state.halfPoints > 0)
            format.setFontPointSize(m_state.halfPoints / 2.0);
        if (m_state.color > 0 && m_state.color < m_colors.size() && m_colors.at(m_state.color).isValid())
            format.setForeground(m_colors.at(m_state.color));
        return format;
    }

    // All of m_run is inserted with m_format, the format of its first character.
    void flush()
    {
        if (m_run.isEmpty())
            return;
        m_cursor.insertText(m_run, m_format);
        m_run.clear();
    }

    // Paragraph properties in force at the end of the current paragraph.
    void applyParagraph(const State& state)
    {
        // Starts from the block's own format so its other properties stay; \sb240 gives a 16 px
        // top margin.
        QTextBlockFormat block = m_cursor.blockFormat();
        block.setAlignment(state.align);
        // Twips to pixels at 96 dots per inch.
        block.setTopMargin(state.spaceBefore / 15.0);
        // The largest allowed value, 1440 twips, gives 96 px.
        block.setBottomMargin(state.spaceAfter / 15.0);
        m_cursor.setBlockFormat(block);
    }

    // A block length of 1 or less means only its separator, so the final block is empty; deleting
    // the character before it removes the paragraph break left by the last \par.
    void finishDocument()
    {
        if (m_lastWasParagraph && m_cursor.block().length() <= 1 && m_cursor.block().previous().isValid()) {
            // The closing \par of the text leaves an empty paragraph behind.
            m_cursor.deletePreviousChar();
            return;
        }
        // The text's outer group has closed by now: its last paragraph keeps
        // the properties it had when its text was written.
        applyParagraph(m_lastTextState);
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    // Returns -1 for a non-hex character, which makes controlSymbol drop the pair.
    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // The read position only ever moves forward, so the time taken is linear in the input size.
    const char* m_p;
    const char* m_end;
    // The caller's cursor, which must outlive the Parser.
    QTextCursor& m_cursor;
    // Saved states of the open groups; holds at most kMaxDepth entries.
    QList<State> m_stack;
    State m_state;
    // Number of open groups past the depth limit; while it is positive, nothing is output or
    // changed.
    int m_overflowDepth = 0;
    int m_ansiCodepage = 1252;
    int m_defaultFont = 0;
    // Font number to code page, filled from the font table.
    QHash<int, int> m_fontCodepage;
    QList<QColor> m_colors;
    // True once the current colour entry has had a component; the next ';' then appends it as an
    // explicit colour.
    bool m_colorPending = false;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    // Text not yet inserted, all in m_format.
    QString m_run;
    QTextCharFormat m_format;
    // Starts dirty, so the first character computes its format.
    bool m_formatDirty = true;
    int m_skipFallback = 0;
    // A high surrogate waiting for its low half; 0 means none.
    char16_t m_highSurrogate = 0;
    qsizetype m_produced = 0;
    int m_paragraphs = 0;
    bool m_full = false;
    // True when the last output was a paragraph break; finishDocument uses it to remove a trailing
    // empty paragraph.
    bool m_lastWasParagraph = false;
    State m_lastTextState;
    QChar m_cp1251[256];
    QChar m_cp1252[256];
};

} // namespace

// Skips leading blanks and line breaks, then requires "{\rtf"; the version number is not checked,
// and empty input gives false.
bool RtfReader::looksLikeRtf(const QByteArray& bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() &&
           (bytes.at(i) == ' ' || bytes.at(i) == '\t' || bytes.at(i) == '\r' || bytes.at(i) == '\n'))
        ++i;
    return bytes.mid(i, 5) == "{\\rtf";
}

// Clears the error and the truncation flag of any earlier call; the cursor is changed only after
// the check succeeds.
bool RtfReader::read(const QByteArray& rtf, QTextCursor& cursor)
{
    m_error.clear();
    m_truncated = false;
    if (!looksLikeRtf(rtf)) {
        m_error = QStringLiteral("Файл не является документом RTF.");
        return false;
    }
    // Whatever precedes the document's opening brace is not part of it.
    const QByteArray input = rtf.mid(rtf.indexOf('{')).left(kMaxInput);
    Parser parser(input, cursor);
    parser.run();
    // Success still returns true when text was cut; callers check truncated() for that.
    m_truncated = parser.truncated() || rtf.size() > kMaxInput;
    return true;
}
