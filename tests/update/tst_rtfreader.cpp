#include "common/TestEnv.h"

#include "formats/RtfReader.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The document's text with paragraphs joined by '\n' (line breaks stay U+2028).
QString textOf(const QTextDocument& doc)
{
    QStringList blocks;
    // Block text keeps U+2028 and non-breaking spaces, which toPlainText would turn into '\n' and
    // plain spaces.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        blocks.append(b.text());
    return blocks.join(QLatin1Char('\n'));
}

QString read(const QByteArray& rtf, bool* truncated = nullptr)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    RtfReader reader;
    // On refusal, a marker string is returned, so text rows compare a single value. The truncation
    // flag is filled only on success.
    if (!reader.read(rtf, cursor))
        return QStringLiteral("<not rtf>");
    if (truncated)
        *truncated = reader.truncated();
    return textOf(doc);
}

QTextCharFormat formatOf(const QTextDocument& doc, const QString& letter)
{
    const int at = doc.toPlainText().indexOf(letter);
    QTextCursor cursor(const_cast<QTextDocument*>(&doc));
    // A cursor's character format is that of the character before it, so position at+1 gives the
    // format of the letter itself. Each letter checked occurs once in the text.
    cursor.setPosition(at + 1);
    return cursor.charFormat();
}

} // namespace

class TestRtfReader : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray("{\\rtf1 Hello}") << QStringLiteral("Hello");
        // A \par that closes the last paragraph adds no empty block, but \par\par leaves one, as
        // the next row shows.
        QTest::newRow("paragraphs, the closing one dropped")
            << QByteArray("{\\rtf1 One\\par Two\\par}") << QStringLiteral("One\nTwo");
        QTest::newRow("an empty paragraph kept")
            << QByteArray("{\\rtf1 A\\par\\par}") << QStringLiteral("A\n");
        QTest::newRow("line and tab")
            << QByteArray("{\\rtf1 a\\line b\\tab c}") << QStringLiteral("a\u2028b\tc");
        QTest::newRow("Windows-1251 bytes")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}")
            << QStringLiteral("Привет");
        QTest::newRow("news as a word processor writes it")
            << TestEnv::readFile(TestEnv::sourceDir() + QStringLiteral("/fuzz/corpus/rtf/news_wordpad.rtf"))
            << QStringLiteral("Новости обновления\nВерсия 12: печать, PDF\tDOCX\u2028Café\nАБВ—\u00A0•“x”");
        // The font's \fcharset204 overrides \ansicpg1252 for \f0, so the same byte \'c4 reads as a
        // different letter under \f0 and under \f1.
        QTest::newRow("font character sets decide")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Tahoma;}"
                          "{\\f1\\fnil\\fcharset0 Arial;}}\\f0 \\'c4\\'e0 \\f1 \\'c4}")
            << QStringLiteral("Да Ä");
        // With no \f given, \deff3 makes font 3's character set apply.
        QTest::newRow("default font's character set")
            << QByteArray("{\\rtf1\\ansi\\deff3{\\fonttbl{\\f3\\fcharset204 Tahoma;}}\\'e0}")
            << QStringLiteral("а");
        // Without \ansicpg or a font, bytes are read as Windows-1252, where 0x80 is the euro sign.
        QTest::newRow("Windows-1252 by default")
            << QByteArray("{\\rtf1\\ansi \\'80\\'e9}") << QStringLiteral("€é");
        QTest::newRow("unicode with fallback")
            << QByteArray("{\\rtf1 \\u1055?\\u1088?\\u1080?}") << QStringLiteral("При");
        QTest::newRow("two-byte fallback")
            << QByteArray("{\\rtf1\\uc2 \\u1044\\'3f\\'3fa}") << QStringLiteral("Дa");
        QTest::newRow("no fallback") << QByteArray("{\\rtf1\\uc0 \\u1044 x}") << QStringLiteral("Дx");
        QTest::newRow("fallback scoped to its group")
            << QByteArray("{\\rtf1 {\\uc3 \\u1044???}\\u1045?z}") << QStringLiteral("ДЕz");
        // Negative values are signed 16-bit: -10179 + 65536 = 55357 (0xD83D, a high surrogate) and
        // -8704 + 65536 = 56832 (0xDE00, a low one). Together they form one character.
        QTest::newRow("surrogate pair") << QByteArray("{\\rtf1 \\u-10179?\\u-8704?}") << QStringLiteral("😀");
        QTest::newRow("lone surrogate dropped")
            << QByteArray("{\\rtf1 a\\u-10179?b}") << QStringLiteral("ab");
        QTest::newRow("control character dropped")
            << QByteArray("{\\rtf1 a\\u7?b\\'01c}") << QStringLiteral("abc");
        QTest::newRow("escaped braces and backslash")
            << QByteArray("{\\rtf1 \\{x\\} \\\\ y}") << QStringLiteral("{x} \\ y");
        // \~ gives a non-breaking space, the optional hyphen \- is dropped, and \_ gives a
        // non-breaking hyphen, U+2011.
        QTest::newRow("special spaces and hyphens")
            << QByteArray("{\\rtf1 a\\~b\\-c\\_d}") << QStringLiteral("a\u00A0bc\u2011d");
        QTest::newRow("named punctuation")
            << QByteArray("{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}")
            << QStringLiteral("—–•‘’“”");
        // Font, colour, style sheet, info, generator and picture groups give no text.
        QTest::newRow("tables skipped but their text kept")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0 Times;}}{\\colortbl;\\red255\\green0\\blue0;}"
                          "{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}{\\*\\generator Riched20;}"
                          "{\\pict\\pngblip 89504e47}Text}")
            << QStringLiteral("Text");
        QTest::newRow("unknown starred destination")
            << QByteArray("{\\rtf1 A{\\*\\whatever hidden}B}") << QStringLiteral("AB");
        QTest::newRow("field shows its result")
            << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt Link}}}")
            << QStringLiteral("Link");
        // \bin3 skips exactly the three bytes after its delimiting space, here "}}}", so those
        // braces close no groups.
        QTest::newRow("binary data is not text")
            << QByteArray("{\\rtf1 a\\bin3 }}}b}") << QStringLiteral("ab");
        // A length reaching past the end stops the read without refusing it, and the text before
        // it is kept.
        QTest::newRow("binary length beyond the end")
            << QByteArray("{\\rtf1 a\\bin999999999 xyz}") << QStringLiteral("a");
        QTest::newRow("raw line breaks ignored") << QByteArray("{\\rtf1 a\r\nb}") << QStringLiteral("ab");
        // Raw CR and LF are ignored, but a backslash before a newline ends a paragraph.
        QTest::newRow("backslash and newline is a paragraph")
            << QByteArray("{\\rtf1 a\\\nb}") << QStringLiteral("a\nb");
        // \cell becomes a tab and \row ends the paragraph, so the second cell's tab is followed by
        // '\n'.
        QTest::newRow("table cells and rows")
            << QByteArray("{\\rtf1 \\trowd a\\cell b\\cell\\row c}") << QStringLiteral("a\tb\t\nc");
        // A 100-letter control word is dropped together with its delimiting space.
        QTest::newRow("overlong control word ignored")
            << QByteArray("{\\rtf1 a\\" + QByteArray(100, 'x') + " b}") << QStringLiteral("ab");
        QTest::newRow("overlong number")
            << QByteArray("{\\rtf1 \\fs99999999999999999999 a\\u99999999999999?b}") << QStringLiteral("ab");
        QTest::newRow("unclosed") << QByteArray("{\\rtf1 abc") << QStringLiteral("abc");
        QTest::newRow("too many closing braces") << QByteArray("{\\rtf1 a}}}b") << QStringLiteral("ab");
        QTest::newRow("cut inside a hex escape") << QByteArray("{\\rtf1 a\\'") << QStringLiteral("a");
        QTest::newRow("bad hex escape") << QByteArray("{\\rtf1 a\\'zzb}") << QStringLiteral("ab");
        QTest::newRow("backslash at the very end") << QByteArray("{\\rtf1 a\\") << QStringLiteral("a");
        // Blank space before the opening brace is accepted.
        QTest::newRow("leading blank lines") << QByteArray("\r\n {\\rtf1 ok}") << QStringLiteral("ok");
    }

    void text()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QCOMPARE(read(rtf), text);
    }

    void notRtfIsRefusedAndNothingWritten()
    {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        RtfReader reader;
        // A refused read writes nothing to the document. Empty input is refused as well.
        QVERIFY(!reader.read("Plain news", cursor));
        QVERIFY(!reader.errorString().isEmpty());
        QVERIFY(doc.isEmpty());
        QVERIFY(!reader.read(QByteArray(), cursor));
    }

    void characterFormats()
    {
        const QByteArray rtf =
            "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}"
            "N{\\b B}{\\i I}{\\ul U}{\\strike S}{\\fs40 L}\\b X\\b0 Y\\ul Z\\ulnone W\\cf1 R\\plain P}";
        QTextDocument doc;
        QTextCursor cursor(&doc);
        RtfReader reader;
        QVERIFY(reader.read(rtf, cursor));
        QCOMPARE(doc.toPlainText(), QStringLiteral("NBIUSLXYZWRP"));

        QCOMPARE(formatOf(doc, QStringLiteral("N")).fontWeight(), int(QFont::Normal));
        QCOMPARE(formatOf(doc, QStringLiteral("B")).fontWeight(), int(QFont::Bold));
        QVERIFY(formatOf(doc, QStringLiteral("I")).fontItalic());
        QVERIFY(!formatOf(doc, QStringLiteral("I")).fontUnderline());
        QVERIFY(formatOf(doc, QStringLiteral("U")).fontUnderline());
        QVERIFY(formatOf(doc, QStringLiteral("S")).fontStrikeOut());
        // \fs counts half-points, so 40 gives 20 points.
        QCOMPARE(formatOf(doc, QStringLiteral("L")).fontPointSize(), 20.0);
        // Without \fs no size is set, and the document default applies.
        QVERIFY(!formatOf(doc, QStringLiteral("N")).hasProperty(QTextFormat::FontPointSize));
        QCOMPARE(formatOf(doc, QStringLiteral("X")).fontWeight(), int(QFont::Bold));
        QCOMPARE(formatOf(doc, QStringLiteral("Y")).fontWeight(), int(QFont::Normal));
        QVERIFY(formatOf(doc, QStringLiteral("Z")).fontUnderline());
        QVERIFY(!formatOf(doc, QStringLiteral("W")).fontUnderline());
        QCOMPARE(formatOf(doc, QStringLiteral("R")).foreground().color(), QColor(255, 0, 0));
        QVERIFY(!formatOf(doc, QStringLiteral("P")).hasProperty(QTextFormat::ForegroundBrush));
    }

    void paragraphAlignmentAndSpacing()
    {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        RtfReader reader;
        // \qc and \sa300 before the first \par apply to paragraph 0. \pard resets alignment and
        // spacing for later paragraphs, and \qj\sb150 apply to the last one.
        QVERIFY(reader.read(
            "{\\rtf1\\qc\\sa300 Center\\par\\pard\\qr Right\\par\\pard Left\\par\\qj\\sb150 Just}", cursor));
        QCOMPARE(doc.blockCount(), 4);
        QCOMPARE(doc.findBlockByNumber(0).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 Qt::AlignHCenter);
        QCOMPARE(doc.findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
        QCOMPARE(doc.findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 Qt::AlignLeft);
        QCOMPARE(doc.findBlockByNumber(3).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 Qt::AlignJustify);
        // Spacing in twips, shown in pixels at 96 dots per inch; \pard clears it.
        QCOMPARE(doc.findBlockByNumber(0).blockFormat().bottomMargin(), 20.0);
        QCOMPARE(doc.findBlockByNumber(1).blockFormat().bottomMargin(), 0.0);
        // 150 twips are 150/1440 inch, which is 10 pixels at 96 dots per inch; 300 twips give the
        // 20 checked for block 0.
        QCOMPARE(doc.findBlockByNumber(3).blockFormat().topMargin(), 10.0);
    }

    void hostileInputIsBounded_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<bool>("truncated");
        // The deepest "x" is dropped, yet the braces are still matched, so the "y" after them is
        // kept at the outer level. This does not count as truncation.
        QTest::newRow("deep nesting")
            << QByteArray("{\\rtf1 " + QByteArray(200000, '{') + "x" + QByteArray(200000, '}') + "y}")
            << false;
        // Three mebibytes of letters pass the output limit, and the reader reports truncation.
        QTest::newRow("endless text")
            << QByteArray("{\\rtf1 " + QByteArray(3 * 1024 * 1024, 'a') + "}") << true;
        // 1.2 million paragraphs pass the paragraph limit.
        QTest::newRow("endless paragraphs")
            << QByteArray("{\\rtf1 " + QByteArray("\\par ").repeated(1200000) + "}") << true;
        // Two million empty groups give no text and are not truncation.
        QTest::newRow("endless groups")
            << QByteArray("{\\rtf1 " + QByteArray("{}").repeated(2000000) + "}") << false;
    }

    void hostileInputIsBounded()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(bool, truncated);
        bool wasTruncated = false;
        const QString text = read(rtf, &wasTruncated);
        QCOMPARE(wasTruncated, truncated);
        // Whatever the input, the length and the paragraph count stay within the reader's limits.
        QVERIFY(text.size() <= RtfReader::kMaxOutput + 1);
        QVERIFY(text.count(QLatin1Char('\n')) <= RtfReader::kMaxParagraphs);
        if (QTest::currentDataTag() == QByteArray("deep nesting"))
            QCOMPARE(text, QStringLiteral("y"));
    }

    void randomBytesNeverCrash()
    {
        // A fixed seed makes the 300 rounds the same on every run, so any failure repeats.
        QRandomGenerator generator(20240611);
        // Most bytes come from this RTF-heavy alphabet and hit the parser's control paths; one
        // byte in four is fully random instead.
        const QByteArray alphabet = "{}\\'abcdefu0123456789- ;*\r\n\x80\xff";
        for (int round = 0; round < 300; ++round) {
            QByteArray rtf = "{\\rtf1 ";
            const int size = int(generator.bounded(4096));
            for (int i = 0; i < size; ++i) {
                rtf.append(generator.bounded(4) == 0 ? char(generator.bounded(256))
                                                     : alphabet.at(generator.bounded(alphabet.size())));
            }
            QTextDocument doc;
            QTextCursor cursor(&doc);
            RtfReader reader;
            // Every input starts with "{\rtf1 ", so it must be accepted whatever follows.
            QVERIFY(reader.read(rtf, cursor));
        }
    }

    // The RTF fuzzer's seeds and the inputs it once broke: a "broken_*" seed
    // is no RTF and is refused with a message, leaving the document empty;
    // any other seed reads into text. Whatever is read holds no control
    // characters and no unpaired surrogates.
    void fuzzSeedsAndRegressions_data()
    {
        // Adds a "path" row for each file of the rtf corpus and of the regression directory.
        QVERIFY(
            TestEnv::addFuzzInputRows(QStringLiteral("rtf"), QStringLiteral("tests/update/regressions/rtf")));
    }
    void fuzzSeedsAndRegressions()
    {
        QFETCH(QString, path);
        QTextDocument doc;
        QTextCursor cursor(&doc);
        RtfReader reader;
        const bool read = reader.read(TestEnv::readFile(path), cursor);
        // Regression files promise no outcome; seeds must be refused exactly when their names mark
        // them as broken.
        if (!TestEnv::isRegression(path))
            QCOMPARE(read, !TestEnv::isBrokenSeed(path));
        if (!read) {
            QVERIFY(!reader.errorString().isEmpty());
            QVERIFY(doc.isEmpty());
            return;
        }
        QString text = doc.toRawText();
        // Paragraph and line separators are structure, so they are removed before characters are
        // checked.
        text.remove(QChar::ParagraphSeparator).remove(QChar::LineSeparator);
        if (!TestEnv::isRegression(path))
            QVERIFY(!text.isEmpty());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            // The failure message gives the index of the offending character.
            QVERIFY2(c.unicode() >= 0x20 || c == QLatin1Char('\t'), qPrintable(QString::number(i)));
            if (c.isHighSurrogate()) {
                // A high surrogate must be followed by a low one, which is then stepped over; a
                // low surrogate met on its own fails.
                QVERIFY(i + 1 < text.size() && text.at(i + 1).isLowSurrogate());
                ++i;
            } else {
                QVERIFY(!c.isLowSurrogate());
            }
        }
    }
};

QTEST_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
