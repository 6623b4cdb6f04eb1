#include "RichTextFixtures.h"

#include "richtext/layout/StyleFormats.h"
#include "richtext/layout/StyleSheet.h"
#include "richtext/layout/TextDocumentBuilder.h"
#include "richtext/layout/TextDocumentReader.h"

#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

using namespace fixtures;

namespace {

// Style index and look of the character at `pos` (the one after it).
QTextCharFormat formatAt(QTextDocument* doc, int pos)
{
    QTextCursor c(doc);
    c.setPosition(pos + 1);
    return c.charFormat();
}

void build(QTextDocument* doc, const rt::StyleSheet& sheet, const rt::Body& body)
{
    rt::TextDocumentBuilder(sheet.tables()).build(doc, body);
}

QTextCursor select(QTextDocument* doc, int from, int to)
{
    QTextCursor c(doc);
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    return c;
}

} // namespace

class TestStyleSheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void builtInStyles();
    void appendKeepsIndexes();
    void changeInPlaceReachesEveryDocument();
    void formattingSelection_data();
    void formattingSelection();
    void formattingWithoutSelection();
    void paragraphChange();
    void resolveKeepsOnlyMatchingIndex();
    void pasteNormalisation_data();
    void pasteNormalisation();
    void pastedPictureIsEmbedded();
};

void TestStyleSheet::builtInStyles()
{
    rt::StyleSheet sheet;
    QCOMPARE(sheet.paraStyleCount(), 2);
    QVERIFY(sheet.paraStyle(0).name.isEmpty());
    QCOMPARE(sheet.paraStyle(0).align, rt::HAlign::Left);
    QCOMPARE(sheet.paraStyle(1).name, QStringLiteral("Centered"));
    QCOMPARE(sheet.paraStyle(1).align, rt::HAlign::Center);
    QCOMPARE(sheet.blockFormat(1).alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(rt::paraIndexOf(sheet.blockFormat(1)), 1);
    // Out-of-range indexes fall back to style 0 instead of failing.
    QCOMPARE(rt::textIndexOf(sheet.charFormat(99)), 0);
}

void TestStyleSheet::appendKeepsIndexes()
{
    rt::StyleSheet sheet;
    sheet.setTables(richStyles());
    QSignalSpy appended(&sheet, &rt::StyleSheet::textStyleAppended);
    const rt::TextStyle before = sheet.textStyle(Body);
    rt::TextStyle auto1;
    auto1.name = QStringLiteral("AutoTableStyle");
    auto1.family = QStringLiteral("Times New Roman");
    auto1.sizePt = 12;
    auto1.bold = true;
    const int a = sheet.appendTextStyle(auto1);
    const int b = sheet.appendTextStyle(auto1); // the same style twice gets two indexes
    QCOMPARE(a, Cyrillic + 1);
    QCOMPARE(b, a + 1);
    QCOMPARE(appended.count(), 2);
    QCOMPARE(sheet.textStyle(Body), before);
    QCOMPARE(sheet.findOrAppendText(auto1), a);
    QCOMPARE(appended.count(), 2);
    QCOMPARE(sheet.findTextByName(QStringLiteral("AutoTableStyle")), a);
}

void TestStyleSheet::changeInPlaceReachesEveryDocument()
{
    rt::StyleSheet sheet;
    sheet.setTables(richStyles());
    // Two documents (two cells) using the style, in runs of their own, as an
    // empty paragraph, and inside a hyperlink and a protected run.
    QTextDocument one, two;
    build(&one, sheet,
          {para(Plain, {text(Body, QStringLiteral("abc")), text(Marked, QStringLiteral("def")),
                        text(Body, QStringLiteral("link"), QStringLiteral("https://x.org"))}),
           rt::emptyParagraph(Plain, Body)});
    build(&two, sheet, {para(Plain, {text(Body, QStringLiteral("7"), {}, true)})});

    rt::TextStyle bold = sheet.textStyle(Body);
    bold.bold = true;
    bold.family = QStringLiteral("Arial");
    QSignalSpy changed(&sheet, &rt::StyleSheet::textStyleChanged);
    sheet.setTextStyle(Body, bold);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), int(Body));
    QCOMPARE(changed.at(0).at(1).value<rt::TextStyle>().bold, false);
    QVERIFY(sheet.refreshTextStyle(&one, Body));
    QVERIFY(sheet.refreshTextStyle(&two, Body));
    QVERIFY(!sheet.refreshTextStyle(&two, Body)); // nothing left to change

    QCOMPARE(formatAt(&one, 0).fontWeight(), int(QFont::Bold));
    QCOMPARE(formatAt(&one, 0).fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    QCOMPARE(formatAt(&one, 3).fontWeight(), int(QFont::Normal)); // the other style is untouched
    QCOMPARE(formatAt(&one, 6).fontWeight(), int(QFont::Bold));
    QCOMPARE(formatAt(&one, 6).anchorHref(), QStringLiteral("https://x.org"));
    QCOMPARE(one.lastBlock().charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(formatAt(&two, 0).fontWeight(), int(QFont::Bold));
    QVERIFY(rt::isProtected(formatAt(&two, 0)));

    // Reading back keeps the index: the text still is in the changed style.
    rt::StyleTables tables = sheet.tables();
    const rt::Body read = rt::TextDocumentReader(tables).readDocument(&one);
    QCOMPARE(tables.text.size(), sheet.tables().text.size());
    QCOMPARE(std::get<rt::TextItem>(read.at(0).paragraph().items.at(0)).styleNo, int(Body));
    // One undo step per document puts the old look back.
    one.undo();
    QCOMPARE(formatAt(&one, 0).fontWeight(), int(QFont::Normal));
}

void TestStyleSheet::formattingSelection_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QList<int>>("expectedStyles"); // per character of "aaabbb"
    QTest::addColumn<int>("appended");

    // "aaa" is Body, "bbb" is Marked. BodyBold is Body with bold, name included.
    QTest::newRow("bold maps to an equal style") << "bold" << 0 << 3 << QList<int>{7, 7, 7, 8, 8, 8} << 0;
    QTest::newRow("part of a run") << "bold" << 1 << 2 << QList<int>{6, 7, 6, 8, 8, 8} << 0;
    QTest::newRow("new style appended") << "size" << 0 << 3 << QList<int>{12, 12, 12, 8, 8, 8} << 1;
    QTest::newRow("two styles, two new ones") << "size" << 2 << 5 << QList<int>{6, 6, 12, 13, 13, 8} << 2;
    QTest::newRow("bold on a bold style keeps it")
        << "bold" << 0 << 6 << QList<int>{7, 7, 7, 12, 12, 12} << 1;
}

void TestStyleSheet::formattingSelection()
{
    QFETCH(QString, change);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QList<int>, expectedStyles);
    QFETCH(int, appended);

    rt::StyleSheet sheet;
    sheet.setTables(richStyles());
    const int count = sheet.textStyleCount();
    QTextDocument doc;
    build(&doc, sheet,
          {para(Plain, {text(Body, QStringLiteral("aaa")), text(Marked, QStringLiteral("bbb"))})});
    QTextCursor c = select(&doc, from, to);
    sheet.applyTextChange(c, [&](rt::TextStyle& s) {
        if (change == QLatin1String("bold"))
            s.bold = true;
        else
            s.sizePt = 20;
    });
    QCOMPARE(sheet.textStyleCount(), count + appended);
    for (int i = 0; i < expectedStyles.size(); ++i) {
        const QTextCharFormat f = formatAt(&doc, i);
        QCOMPARE(rt::textIndexOf(f), expectedStyles.at(i));
        // The format shows exactly its style.
        rt::StyleTables copy = sheet.tables();
        QCOMPARE(rt::resolveTextIndex(copy, f), expectedStyles.at(i));
    }
    for (int i = count; i < sheet.textStyleCount(); ++i) {
        // A new style is a copy of the run's style, its name included.
        const rt::TextStyle& s = sheet.textStyle(i);
        QCOMPARE(s.family, QStringLiteral("Times New Roman"));
        QVERIFY(s.name == QLatin1String("Body") || s.name.isEmpty());
    }
    QCOMPARE(doc.availableUndoSteps() > 0, true);
    doc.undo();
    QCOMPARE(rt::textIndexOf(formatAt(&doc, 0)), int(Body));
    QCOMPARE(rt::textIndexOf(formatAt(&doc, 5)), int(Marked));
}

void TestStyleSheet::formattingWithoutSelection()
{
    rt::StyleSheet sheet;
    sheet.setTables(richStyles());
    QTextDocument doc;
    build(&doc, sheet, {para(Plain, {text(Body, QStringLiteral("abc"))}), rt::emptyParagraph(Plain, Body)});
    // In an empty paragraph the paragraph's own style changes too.
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    sheet.applyTextChange(c, [](rt::TextStyle& s) { s.bold = true; });
    QCOMPARE(rt::textIndexOf(c.charFormat()), int(BodyBold));
    QCOMPARE(rt::textIndexOf(doc.lastBlock().charFormat()), int(BodyBold));
    c.insertText(QStringLiteral("x"));
    QCOMPARE(rt::textIndexOf(formatAt(&doc, 4)), int(BodyBold));
    // In the middle of text only the next typing changes.
    QTextCursor m(&doc);
    m.setPosition(1);
    sheet.applyTextChange(m, [](rt::TextStyle& s) { s.italic = true; });
    QCOMPARE(rt::textIndexOf(formatAt(&doc, 1)), int(Body));
    m.insertText(QStringLiteral("y"));
    QCOMPARE(sheet.textStyle(rt::textIndexOf(formatAt(&doc, 1))).italic, true);
}

void TestStyleSheet::paragraphChange()
{
    rt::StyleSheet sheet;
    sheet.setTables(richStyles());
    const int count = sheet.paraStyleCount();
    QTextDocument doc;
    build(&doc, sheet,
          {para(Plain, {text(Body, QStringLiteral("one"))}),
           para(Indented, {text(Body, QStringLiteral("two"))}),
           para(Plain, {text(Body, QStringLiteral("three"))})});
    QTextCursor c = select(&doc, 1, 6); // touches the first two paragraphs
    sheet.applyParaChange(c, [](rt::ParaStyle& s) { s.align = rt::HAlign::Right; });
    // Two different styles changed: two new ones, each a copy with its name.
    QCOMPARE(sheet.paraStyleCount(), count + 2);
    const int first = rt::paraIndexOf(doc.begin().blockFormat());
    const int second = rt::paraIndexOf(doc.begin().next().blockFormat());
    QCOMPARE(sheet.paraStyle(first).align, rt::HAlign::Right);
    QVERIFY(sheet.paraStyle(first).name.isEmpty());
    QCOMPARE(sheet.paraStyle(second).name, QStringLiteral("Indented"));
    QCOMPARE(sheet.paraStyle(second).leftIndentPt, 18.0);
    QCOMPARE(rt::paraIndexOf(doc.lastBlock().blockFormat()), int(Plain));
    QCOMPARE(doc.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    // Centring the unnamed style maps to "Centered"? No: the name is part
    // of the style, so an unnamed centred copy is made once and reused.
    QTextCursor all = select(&doc, 0, doc.characterCount() - 1);
    sheet.applyParaChange(all, [](rt::ParaStyle& s) { s.align = rt::HAlign::Center; });
    const int n = sheet.paraStyleCount();
    QTextCursor again = select(&doc, 0, 2);
    sheet.applyParaChange(again, [](rt::ParaStyle& s) { s.align = rt::HAlign::Center; });
    QCOMPARE(sheet.paraStyleCount(), n);
}

void TestStyleSheet::resolveKeepsOnlyMatchingIndex()
{
    rt::StyleTables tables = richStyles();
    const std::size_t count = tables.text.size();
    // A format that carries index Body but shows bold is BodyBold.
    QTextCharFormat f = rt::charFormatFor(tables.text[Body], Body);
    f.setFontWeight(QFont::Bold);
    QCOMPARE(rt::resolveTextIndex(tables, f), int(BodyBold));
    // Shown differently from every style: a new one is appended once.
    f.setFontPointSize(31);
    const int i = rt::resolveTextIndex(tables, f);
    QCOMPARE(std::size_t(i), count);
    QCOMPARE(rt::resolveTextIndex(tables, f), i);
    QCOMPARE(tables.text[std::size_t(i)].name, QStringLiteral("Body"));
    // A carried index beyond the table is not trusted.
    QTextCharFormat stray = rt::charFormatFor(tables.text[Marked], 500);
    QCOMPARE(rt::resolveTextIndex(tables, stray), int(Marked));
}

void TestStyleSheet::pasteNormalisation_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QList<int>>("expected"); // style per pasted character
    QTest::addColumn<int>("appended");

    // Pasted into Body text: unset properties come from Body.
    QTest::newRow("plain text takes the style at the caret") << "x" << QList<int>{6} << 0;
    QTest::newRow("bold maps to the bold copy") << "<b>x</b>y" << QList<int>{7, 6} << 0;
    QTest::newRow("foreign size appends once")
        << "<span style='font-size:20pt'>xy</span><span style='font-size:20pt; font-weight:700'>z</span>"
        << QList<int>{12, 12, 13} << 2;
}

void TestStyleSheet::pasteNormalisation()
{
    QFETCH(QString, html);
    QFETCH(QList<int>, expected);
    QFETCH(int, appended);
    rt::StyleSheet sheet;
    sheet.setTables(richStyles());
    const int count = sheet.textStyleCount();
    QTextDocument doc;
    build(&doc, sheet, {para(Plain, {text(Body, QStringLiteral("ab"))})});
    QTextCursor c(&doc);
    c.setPosition(1);
    const int base = rt::textIndexOf(c.charFormat());
    const int from = c.position();
    c.insertFragment(QTextDocumentFragment::fromHtml(html));
    const int to = c.position();
    sheet.normalize(c, from, to, base);
    QCOMPARE(sheet.textStyleCount(), count + appended);
    for (int i = 0; i < expected.size(); ++i)
        QCOMPARE(rt::textIndexOf(formatAt(&doc, from + i)), expected.at(i));
    // The surrounding text is untouched.
    QCOMPARE(rt::textIndexOf(formatAt(&doc, 0)), int(Body));
    QCOMPARE(rt::textIndexOf(formatAt(&doc, to)), int(Body));
}

void TestStyleSheet::pastedPictureIsEmbedded()
{
    // Text copied from another editor: its formats carry that editor's
    // indexes, protection and an embedded picture.
    rt::StyleSheet source;
    source.setTables(richStyles());
    QTextDocument from;
    rt::PictureItem pic{pngBytes(3, 2, qRgb(1, 2, 3)), QStringLiteral("png"), 6, 4, Body};
    build(&from, source, {para(Plain, {text(Marked, QStringLiteral("p"), {}, true), pic})});
    const QTextDocumentFragment fragment(&from);

    // The target has the same look at other indexes.
    rt::StyleSheet target;
    rt::StyleTables t = rt::StyleTables::defaults();
    t.text.push_back(richStyles().text[Marked]);
    target.setTables(t);
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertFragment(fragment);
    target.normalize(c, 0, c.position(), 0);
    QCOMPARE(rt::textIndexOf(formatAt(&doc, 0)), 6);
    QVERIFY(!rt::isProtected(formatAt(&doc, 0))); // a copy is not protected
    const QTextImageFormat img = formatAt(&doc, 1).toImageFormat();
    QVERIFY(img.isValid());
    QVERIFY(!doc.resource(QTextDocument::ImageResource, QUrl(img.name())).isNull());
    rt::StyleTables read = target.tables();
    const rt::Body body = rt::TextDocumentReader(read).readDocument(&doc);
    QCOMPARE(std::get<rt::PictureItem>(body.at(0).paragraph().items.at(1)).data, pic.data);
}

QTEST_MAIN(TestStyleSheet)
#include "tst_stylesheet.moc"
