/*
 * Tests the rich-text model's document operations: replacing text, finding text through nested
 * table cells, dropping blank paragraphs, appending one document to another with its styles
 * remapped, and appending a page break. Bodies are built from a short text notation by parseBody
 * and tableOf. After each operation, dump writes the body back in the same notation, so most cases
 * are a pair of strings. Each data-driven slot has a _data method that fills rows and a slot that
 * reads them through QFETCH. The last test chains the operations into one flow and checks that the
 * result survives a write and read through DocumentWriter and DocumentReader.
 */
#include "bench/common/LessonTableGenerator.h"
#include "richtext/formats/DocumentReader.h"
#include "richtext/formats/DocumentWriter.h"
#include "richtext/model/DocumentOps.h"

#include <QTest>

using namespace rt;

namespace {

// A compact notation for bodies in test tables: blocks are separated by
// " / ", items by "|"; "N:text" is a text item in text style N, "!N:text" a
// delete-protected one, "@N:text" a hyperlink, "<br>" a line break and
// "<pic>" a picture. Tables are built in code and dumped as
// "T{row,col=body;...}" over their main cells.
Body parseBody(const QString& notation)
{
    Body body;
    // Every block of the notation becomes a paragraph; tables cannot be written in it and are
    // added with tableOf and Block instead.
    for (const QString& block : notation.split(QStringLiteral(" / "))) {
        Paragraph p;
        for (const QString& item : block.split(QLatin1Char('|'))) {
            if (item == QLatin1String("<br>")) {
                p.items.push_back(LineBreakItem{});
                continue;
            }
            if (item == QLatin1String("<pic>")) {
                // Every picture gets the same placeholder bytes and a 10 by 10 size in style 0;
                // dump prints only the marker, so picture content is never compared in these
                // tests.
                p.items.push_back(PictureItem{QByteArray("img"), QStringLiteral("png"), 10, 10, 0});
                continue;
            }
            QString token = item;
            TextItem t;
            // Only one prefix is read per token, with '!' tried first, so an item is marked either
            // protected or linked, not both.
            if (token.startsWith(QLatin1Char('!'))) {
                t.protect = true;
                token.remove(0, 1);
            } else if (token.startsWith(QLatin1Char('@'))) {
                t.href = QStringLiteral("https://example.org");
                token.remove(0, 1);
            }
            // The style number is the text before the first colon and the rest is the item's text,
            // so "0:Предмет: x" gives style 0 with the text "Предмет: x". Without any colon,
            // indexOf gives -1, left(-1) keeps the whole token, and the failed toInt yields style
            // 0 with the whole token as text; an empty token thus becomes an empty style-0 item.
            const qsizetype colon = token.indexOf(QLatin1Char(':'));
            t.styleNo = token.left(colon).toInt();
            t.text = token.mid(colon + 1);
            p.items.push_back(t);
        }
        body.push_back(std::move(p));
    }
    return body;
}

// Writes a body back in parseBody's notation, so well-formed text, break and picture items dump to
// the string they were parsed from, except that link targets and picture data are not printed.
QString dump(const Body& body)
{
    QStringList blocks;
    for (const Block& b : body) {
        if (b.isTable()) {
            const Table& t = b.table();
            QString out = QStringLiteral("T{");
            // A table is written as T{...} with one "row,col=body;" entry per main cell in
            // row-major order; each body is dumped recursively, so a nested table appears inside
            // its cell's entry.
            for (int r = 0; r < t.rows; ++r) {
                for (int c = 0; c < t.cols; ++c) {
                    if (!t.at(r, c).covered)
                        out += QStringLiteral("%1,%2=%3;").arg(r).arg(c).arg(dump(t.at(r, c).body));
                }
            }
            blocks.append(out + QLatin1Char('}'));
            continue;
        }
        QStringList items;
        for (const Item& item : b.paragraph().items) {
            if (const auto* t = std::get_if<TextItem>(&item)) {
                // Protection takes precedence over a link in the prefix, and the link target
                // itself never appears in the dump.
                const QString prefix = t->protect          ? QStringLiteral("!")
                                       : t->href.isEmpty() ? QString()
                                                           : QStringLiteral("@");
                items.append(prefix + QString::number(t->styleNo) + QLatin1Char(':') + t->text);
            } else if (std::holds_alternative<LineBreakItem>(item)) {
                items.append(QStringLiteral("<br>"));
            } else {
                items.append(QStringLiteral("<pic>"));
            }
        }
        blocks.append(items.join(QLatin1Char('|')));
    }
    return blocks.join(QStringLiteral(" / "));
}

// A table whose main cells hold the given bodies, row by row; (0, 0) spans
// two columns so (0, 1) is covered and skipped.
Table tableOf(int rows, int cols, const QStringList& cellBodies)
{
    // Table::make gives each cell a default body, which the onlyTable case below dumps as "0:";
    // the loop then skips the cells marked covered by the merge.
    Table t = Table::make(rows, cols);
    benchgen::mergeBlock(t, 0, 0, 1, 2);
    int i = 0;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            // Bodies go to uncovered cells in row-major order. Extra bodies are ignored, and cells
            // beyond the end of the list keep their default body. For a 1 by 3 table the two
            // bodies land in (0, 0) and (0, 2).
            if (!t.at(r, c).covered && i < cellBodies.size())
                t.at(r, c).body = parseBody(cellBodies.at(i++));
        }
    }
    return t;
}

} // namespace

// Each slot exercises one function of DocumentOps; the rows of the data-driven slots are named
// after the rule they pin down.
class TestDocOps : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void replaceAll_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("find");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");

        // The find text is lower case while both occurrences use other cases; both are replaced,
        // giving a count of 2.
        QTest::newRow("ignores letter case") << "0:Предмет: НАЗВАНИЕ_предмета, Название_Предмета."
                                             << "название_предмета"
                                             << "Химия" << 2 << "0:Предмет: Химия, Химия.";
        // Upper-case and lower-case yo in the text both match the find text, so the count is 2.
        QTest::newRow("folds Cyrillic yo") << "0:ЁЖИК и ёжик"
                                           << "Ёжик"
                                           << "кот" << 2 << "0:кот и кот";
        // A match would have to span two items of different styles; such items are not joined, so
        // nothing is found and the body is unchanged.
        QTest::newRow("inside one item only") << "0:назв|1:ание_предмета"
                                              << "название_предмета"
                                              << "x" << 0 << "0:назв|1:ание_предмета";
        // Adjacent items of the same style are treated as one run, so the match across them is
        // found and the two items collapse into one.
        QTest::newRow("same formatting forms one run") << "1:назв|1:ание_предмета"
                                                       << "название_предмета"
                                                       << "Химия" << 1 << "1:Химия";
        // Only the matched part of the style-3 item changes; the item keeps style 3 and the text
        // after the match.
        QTest::newRow("keeps the item's formatting") << "0:Класс: |3:№№ класс"
                                                     << "№№"
                                                     << "5А" << 1 << "0:Класс: |3:5А класс";
        QTest::newRow("several in one item") << "0:%% и %% и %%"
                                             << "%%"
                                             << "7" << 3 << "0:7 и 7 и 7";
        // Scanning resumes after the inserted text, so the placeholders inside the replacement are
        // not replaced again and the count stays 1.
        QTest::newRow("replacement containing the placeholder") << "0:Цель %%"
                                                                << "%%"
                                                                << "%% и %%" << 1 << "0:Цель %% и %%";
        // Each single x becomes two without the result being rescanned: two matches and four x at
        // the end.
        QTest::newRow("replacement grows the match") << "0:xx"
                                                     << "x"
                                                     << "xx" << 2 << "0:xxxx";
        QTest::newRow("empty replacement deletes") << "0:Урок № %%."
                                                   << "%%"
                                                   << "" << 1 << "0:Урок № .";
        // The find text matches the whole first item regardless of case; because another item
        // remains, the emptied item is removed rather than kept.
        QTest::newRow("deleting a whole item removes it") << "0:Тип урока: |2:Тип проводимого урока"
                                                          << "тип урока: "
                                                          << "" << 1 << "2:Тип проводимого урока";
        // Here the emptied item is the paragraph's only item, so it stays as an empty style-0 item
        // and the paragraph survives; the second paragraph is untouched.
        QTest::newRow("a sole item stays as an empty paragraph") << "0:дд.мм.гггг / 0:x"
                                                                 << "дд.мм.гггг"
                                                                 << "" << 1 << "0: / 0:x";
        // Five percent signs: only matches in the original text count, at offsets 0 and 2, and the
        // sign at offset 4 stays alone, so the count is 2 and one sign is left.
        QTest::newRow("deletion does not join into a new match") << "0:%%%%%"
                                                                 << "%%"
                                                                 << "" << 2 << "0:%";
        // Unlike the unprotected whole-item case above, the protected item stays, empty but still
        // protected, even though another item follows it.
        QTest::newRow("a protected item emptied stays") << "!0:№№|1:x"
                                                        << "№№"
                                                        << "" << 1 << "!0:|1:x";
        // The link item keeps its link prefix after its text changes, and the search continues
        // into the next paragraph past the line break.
        QTest::newRow("links and later paragraphs") << "@4:%% / <br>|0:a%%"
                                                    << "%%"
                                                    << "b" << 2 << "@4:b / <br>|0:ab";
        // An empty find text is reported as zero matches and leaves the body as it is.
        QTest::newRow("empty text finds nothing") << "0:abc"
                                                  << ""
                                                  << "x" << 0 << "0:abc";
        // Nothing is found, yet the expected body shows the two adjacent style-0 items joined into
        // one, so same-style runs are merged even when nothing is replaced.
        QTest::newRow("placeholder longer than any item") << "0:ab|0:c"
                                                          << "abcd"
                                                          << "x" << 0 << "0:abc";
    }
    // Runs one row: replaceAll edits the parsed body in place and returns the number of
    // replacements, and the dumped body must equal the expected notation.
    void replaceAll()
    {
        QFETCH(QString, body);
        QFETCH(QString, find);
        QFETCH(QString, replacement);
        QFETCH(int, count);
        QFETCH(QString, expected);
        Body b = parseBody(body);
        QCOMPARE(rt::replaceAll(b, find, replacement), count);
        QCOMPARE(dump(b), expected);
    }

    void findsInTableCellsInOrder()
    {
        Body body = parseBody(QStringLiteral("0:before %%"));
        // In the inner 1 by 3 table the first cell spans two columns, so its two bodies land in
        // cells (0, 0) and (0, 2).
        Table inner = tableOf(1, 3, {QStringLiteral("0:%%a"), QStringLiteral("0:%%b")});
        Table outer =
            tableOf(2, 2, {QStringLiteral("0:%%1"), QStringLiteral("0:%%2"), QStringLiteral("0:x")});
        // The inner table follows the "x" paragraph, so it is block 1 of cell (1, 1); that index
        // appears in the expected paths below.
        outer.at(1, 1).body.push_back(Block(inner));
        outer.at(0, 1).body = {}; // covered: must be skipped
        body.push_back(Block(outer));
        body.push_back(parseBody(QStringLiteral("0:after %%")).front());

        QList<TextPosition> starts;
        TextPosition pos;
        // Each search starts one character past the previous match's start; starting at the match
        // itself would return the same match forever.
        while (const auto found = findText(body, QStringLiteral("%%"), pos)) {
            QCOMPARE(found->length, 2);
            starts.append(found->start);
            pos = found->start;
            pos.offset += 1;
        }
        // A position holds the path of cell steps (table block, row, column) from the top-level
        // body down, then the block, item and offset in the innermost body. The first match
        // follows "before ", seven characters. The nested matches read as top-level block 1, cell
        // (1, 1), its block 1, then inner cell (0, 0) or (0, 2); the covered cell (0, 1) yields
        // nothing.
        const QList<TextPosition> expected = {
            TextPosition{{}, 0, 0, 7},
            TextPosition{{CellStep{1, 0, 0}}, 0, 0, 0},
            TextPosition{{CellStep{1, 1, 0}}, 0, 0, 0},
            TextPosition{{CellStep{1, 1, 1}, CellStep{1, 0, 0}}, 0, 0, 0},
            TextPosition{{CellStep{1, 1, 1}, CellStep{1, 0, 2}}, 0, 0, 0},
            TextPosition{{}, 2, 0, 6},
        };
        QCOMPARE(starts.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(starts[i] == expected[i], qPrintable(QString::number(i)));

        // Replacing in the cells keeps the table's structure.
        QCOMPARE(rt::replaceAll(body, QStringLiteral("%%"), QStringLiteral("Ж")), 6);
        // Six replacements: one in each top-level paragraph, one in each of the two outer cells
        // holding a placeholder, and one in each of the two inner cells.
        QCOMPARE(dump(body),
                 QStringLiteral("0:before Ж / T{0,0=0:Ж1;1,0=0:Ж2;1,1=0:x / T{0,0=0:Жa;0,2=0:Жb;};} / "
                                "0:after Ж"));
    }

    void findStartsAtTheGivenPosition()
    {
        // Block 0 holds the items "ab ab" and "ab" in different styles; block 1 holds a single
        // "ab".
        const Body body = parseBody(QStringLiteral("0:ab ab|1:ab / 0:ab"));
        // The search ignores case, and starting at offset 1 skips the match at 0, so the next
        // match is at offset 3 of the same item.
        const auto second = findText(body, QStringLiteral("AB"), TextPosition{{}, 0, 0, 1});
        QVERIFY(second);
        QCOMPARE(second->start, (TextPosition{{}, 0, 0, 3}));
        // Offset 4 lies inside the match at 3, which starts before the given position and is
        // therefore not returned; the next match is item 1 at offset 0.
        const auto third = findText(body, QStringLiteral("ab"), TextPosition{{}, 0, 0, 4});
        QVERIFY(third);
        QCOMPARE(third->start, (TextPosition{{}, 0, 1, 0}));
        // Block 1's only match starts at 0, before offset 1, and nothing follows it.
        QVERIFY(!findText(body, QStringLiteral("ab"), TextPosition{{}, 1, 0, 1}));
        // A position past the end finds nothing; a path into a table that is
        // not there moves on to the next block, never back.
        QVERIFY(!findText(body, QStringLiteral("ab"), TextPosition{{}, 9, 9, 9}));
        // Block 0 is a paragraph, not a table, so the cell step cannot be followed; the search
        // continues at block 1 instead of returning block 0's match at offset 0.
        const auto afterBadPath =
            findText(body, QStringLiteral("ab"), TextPosition{{CellStep{0, 5, 5}}, 0, 0, 0});
        QVERIFY(afterBadPath);
        QCOMPARE(afterBadPath->start, (TextPosition{{}, 1, 0, 0}));
        // The inserted table shifts the original blocks to indexes 1 and 2.
        Body withTable = body;
        withTable.insert(withTable.begin(), Block(Table::make(1, 1)));
        // The cell of Table::make(1, 1) starts with a paragraph whose first item is text,
        // otherwise std::get would throw. Giving it "ab" places a match inside the table that the
        // search must skip.
        std::get<TextItem>(withTable[0].table().at(0, 0).body[0].paragraph().items[0]).text =
            QStringLiteral("ab");
        // Cell (5, 5) does not exist in the 1 by 1 table, so the search leaves the table without
        // looking into its cell and returns the original first paragraph, now block 1.
        const auto afterBadCell =
            findText(withTable, QStringLiteral("ab"), TextPosition{{CellStep{0, 5, 5}}, 0, 0, 0});
        QVERIFY(afterBadCell);
        QCOMPARE(afterBadCell->start, (TextPosition{{}, 1, 0, 0}));
    }

    void removeBlankParagraphs_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("expected");
        // Blank paragraphs go whatever their text style, including the one at the end of the body.
        QTest::newRow("between texts") << "0:a / 0: / 1: / 0:b / 0:"
                                       << "0:a / 0:b";
        // When every paragraph is blank, the first one is kept, so a body that had paragraphs
        // still has one.
        QTest::newRow("all blank keeps one") << "0: / 1: / 2:"
                                             << "0:";
        QTest::newRow("a single blank stays") << "0:"
                                              << "0:";
        // An empty text item at the start of a paragraph with text is dropped, and the trailing
        // blank paragraph goes as usual.
        QTest::newRow("empty first item followed by text") << "0:|1:текст / 0:"
                                                           << "1:текст";
        // An empty item after text is kept. The second paragraph loses its leading empty item and
        // is left as a single "0:", which stays, unlike the trailing blank in the first row.
        QTest::newRow("empty item that does not start the paragraph") << "0:a|1: / 0:|0:"
                                                                      << "0:a|1: / 0:";
        // A line break or a picture counts as content, so only the blank text paragraphs around
        // them go.
        QTest::newRow("line break and picture paragraphs stay") << "0: / <br> / <pic> / 0:"
                                                                << "<br> / <pic>";
        // Protecting the item does not keep a blank paragraph.
        QTest::newRow("protected blank goes too") << "!0: / 0:x"
                                                  << "0:x";
    }
    void removeBlankParagraphs()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        Body b = parseBody(body);
        rt::removeBlankParagraphs(b);
        QCOMPARE(dump(b), expected);
    }

    void removeBlankParagraphsInTables()
    {
        Body body = parseBody(QStringLiteral("0:"));
        // Inner table: (0, 0) holds blanks around "в" and (0, 2) a single blank.
        Table inner = tableOf(1, 3, {QStringLiteral("0: / 0:в / 0:"), QStringLiteral("0:")});
        // Outer table: (0, 0) mixes blanks with "a" and "b", and (1, 0) is a single blank. (1, 1)
        // gets two blanks here, with the inner table and one more blank added below.
        Table t = tableOf(
            2, 2, {QStringLiteral("0: / 0:a / 0: / 0:b"), QStringLiteral("0:"), QStringLiteral("0: / 0:")});
        t.at(1, 1).body.push_back(Block(inner));
        t.at(1, 1).body.push_back(parseBody(QStringLiteral("0:")).front());
        body.push_back(Block(t));
        body.push_back(parseBody(QStringLiteral("0:")).front());

        // Trace: the body's blank paragraphs on both sides of the table go, and (0, 0) keeps "a"
        // and "b". (1, 0) keeps its only paragraph, and (1, 1) loses all three blanks and keeps
        // just the inner table, whose cells are cleaned the same way.
        rt::removeBlankParagraphs(body);
        // The table is the only item left in the body; a cell holding only one
        // empty paragraph keeps it, and a cell holding a table keeps the table.
        QCOMPARE(dump(body), QStringLiteral("T{0,0=0:a / 0:b;1,0=0:;1,1=T{0,0=0:в;0,2=0:;};}"));

        // A body of one table with an untouched default cell: the cell keeps its single blank
        // paragraph and no paragraph is added around the table.
        Body onlyTable;
        onlyTable.push_back(Block(Table::make(1, 1)));
        rt::removeBlankParagraphs(onlyTable);
        QCOMPARE(dump(onlyTable), QStringLiteral("T{0,0=0:;}"));
        // An empty body is left empty rather than given a blank paragraph.
        Body empty;
        rt::removeBlankParagraphs(empty);
        QVERIFY(empty.empty());
    }

    void appendRemapsStyles()
    {
        Document target;
        TextStyle shared;
        shared.name = QStringLiteral("MainAutoTableStyle");
        shared.family = QStringLiteral("Times New Roman");
        shared.sizePt = 12;
        // The target starts with the default text styles, six of them per the count checked below,
        // so this style lands at index 6.
        target.styles.text.push_back(shared); // 6
        target.body = parseBody(QStringLiteral("6:титул"));
        const Body targetBody = target.body;

        Document source;
        // Source text style 0 equals the target's style 6 and source style 1 equals the default at
        // index 1, so neither is added.
        source.styles.text = {shared, StyleTables::defaults().text[1]}; // both exist in the target
        TextStyle fresh = shared;
        fresh.name = QStringLiteral("AutoTableStyle");
        fresh.bold = true;
        source.styles.text.push_back(fresh); // 2: new
        // Two equal source styles both map to the single copy appended to the target.
        source.styles.text.push_back(fresh); // 3: equal to 2
        // Source paragraph style 0 equals the target's default at index 1; source style 1 is new.
        ParaStyle centered = StyleTables::defaults().para[1];
        ParaStyle justified;
        justified.align = HAlign::Justify;
        source.styles.para = {centered, justified};
        ListStyle list;
        list.kind = ListKind::Bullet;
        source.styles.lists = {list};

        // Main cells in order: (0, 0) has two paragraphs in styles 2 and 0, (1, 0) has items in
        // styles 3 and 1, and (1, 1) has a line break.
        Table t = tableOf(
            2, 2, {QStringLiteral("2:1 / 0:этап"), QStringLiteral("3:2|1:x"), QStringLiteral("<br>")});
        // Paragraph style numbers index the source's own paragraph table and must be remapped as
        // well.
        t.at(0, 0).body[0].paragraph().paraNo = 0;
        t.at(1, 0).body[0].paragraph().paraNo = 1;
        source.body.push_back(Block(t));
        Body tail = parseBody(QStringLiteral("1:конец"));
        // The tail paragraph is in the source's only list and uses the new paragraph style.
        tail[0].paragraph().listNo = 0;
        tail[0].paragraph().paraNo = 1;
        source.body.push_back(tail[0]);

        // The third argument asks for a page break before the first appended block, which is
        // checked on the copied table below.
        rt::appendDocument(target, source, true);

        // Trace of the maps: text styles 0 to 6, 1 to 1, and 2 and 3 both to the appended 7;
        // paragraph styles 0 to 1 and 1 to the appended 2; list 0 to the appended list 0.
        QCOMPARE(target.styles.text.size(), std::size_t(8)); // 6 built-in, shared, fresh
        QCOMPARE(target.styles.text[7], fresh);
        QCOMPARE(target.styles.para.size(), std::size_t(3));
        QCOMPARE(target.styles.para[2], justified);
        QCOMPARE(target.styles.lists.size(), std::size_t(1));
        QCOMPARE(target.body.size(), std::size_t(3));
        // The target's own blocks are left as they were.
        QVERIFY(target.body[0] == targetBody[0]);
        const Table& copied = target.body[1].table();
        QVERIFY(copied.pageBreakBefore);
        // After remapping, 2 became 7, 0 became 6, 3 became 7 and 1 stayed 1.
        QCOMPARE(dump({target.body[1]}), QStringLiteral("T{0,0=7:1 / 6:этап;1,0=7:2|1:x;1,1=<br>;}"));
        QCOMPARE(copied.at(0, 0).body[0].paragraph().paraNo, 1); // "Centered" exists at 1
        QCOMPARE(copied.at(1, 0).body[0].paragraph().paraNo, 2);
        const Paragraph& last = target.body[2].paragraph();
        QCOMPARE(last.paraNo, 2);
        QCOMPARE(last.listNo, 0);
        // Only the first appended block gets the page break.
        QVERIFY(!last.pageBreakBefore);

        // Appending the same document again adds no styles.
        rt::appendDocument(target, source);
        // Every source style now has an equal entry in the target, so the maps point only at
        // existing entries.
        QCOMPARE(target.styles.text.size(), std::size_t(8));
        QCOMPARE(target.styles.para.size(), std::size_t(3));
        QCOMPARE(target.styles.lists.size(), std::size_t(1));
        // body[3] is the second copy of the table; without the third argument it gets no page
        // break.
        QVERIFY(!target.body[3].table().pageBreakBefore);
    }

    void appendPageBreak()
    {
        Body body = parseBody(QStringLiteral("0:a|3:b"));
        body[0].paragraph().paraNo = 1;
        body[0].paragraph().listNo = 0;
        // Trace: the new paragraph copies paraNo 1 of the last paragraph and drops its list (-1).
        // It holds one empty text item in style 3, the style of the last item before it.
        rt::appendPageBreak(body);
        QCOMPARE(body.size(), std::size_t(2));
        const Paragraph& p = body[1].paragraph();
        QVERIFY(p.pageBreakBefore);
        QCOMPARE(p.paraNo, 1);
        QCOMPARE(p.listNo, -1);
        QCOMPARE(dump({body[1]}), QStringLiteral("3:"));

        Body afterTable;
        afterTable.push_back(Block(Table::make(1, 1)));
        // After a table there is no paragraph to copy from, so the new paragraph takes paragraph
        // style 0.
        rt::appendPageBreak(afterTable);
        QVERIFY(afterTable[1].paragraph().pageBreakBefore);
        QCOMPARE(afterTable[1].paragraph().paraNo, 0);
    }

    // The pieces together, as the general view is composed: fill a title
    // template, drop its blank lines, put the lesson table on a new page.
    void composesTitleAndTable()
    {
        Document title;
        title.body =
            parseBody(QStringLiteral("1:Тема: |2:Вместо этого текста будет отображена тема вашего урока / "
                                     "0:Тип урока: |2:Тип проводимого урока / "
                                     "0:Образовательная_Цель 1 / 0:Образовательная_Цель 2 / 0: / "
                                     "0:Образовательная_Цель 3"));
        Table layout = tableOf(1, 3, {QStringLiteral("0:%% / 0:"), QStringLiteral("0:№№")});
        title.body.push_back(Block(layout));
        // Replacements run in this order over the whole body, table cells included, and an empty
        // replacement deletes. "Тип урока: " removes the first item of its paragraph, the next
        // step empties the remaining item, and the blank paragraphs left behind are dropped
        // afterwards.
        const std::pair<const char*, const char*> steps[] = {
            {"Вместо этого текста будет отображена тема вашего урока", "Дроби"},
            {"Тип урока: ", ""},
            {"Тип проводимого урока", ""},
            {"Образовательная_Цель 1", "Узнать дроби"},
            {"Образовательная_Цель 2", ""},
            {"Образовательная_Цель 3", ""},
            {"%%", ""},
            {"№№", "5"}};
        for (const auto& [find, replacement] : steps)
            rt::replaceAll(title.body, QString::fromUtf8(find), QString::fromUtf8(replacement));
        // Inside the layout table, cell (0, 0) is left with two blank paragraphs and keeps one;
        // cell (0, 2) now holds the number.
        rt::removeBlankParagraphs(title.body);
        QCOMPARE(dump(title.body), QStringLiteral("1:Тема: |2:Дроби / 0:Узнать дроби / T{0,0=0:;0,2=0:5;}"));

        const Document table = benchgen::makeLessonTable({3, 2, 1});
        // Three blocks remain in the title, so the appended lesson table becomes block 3 and
        // starts a new page.
        rt::appendDocument(title, table, true);
        QVERIFY(title.body[3].isTable());
        QVERIFY(title.body[3].table().pageBreakBefore);
        // Equal cell bodies mean the style numbers came through unchanged, which holds only
        // because the lesson table's styles map onto the same indexes in the title.
        QCOMPARE(title.body[3].table().at(3, 0).body,
                 table.body[0].table().at(3, 0).body); // same styles here

        // The composed document is a valid document of the file format.
        DocumentWriter writer;
        // An empty byte array marks a failed write, with the reason in errorString.
        const QByteArray bytes = writer.toByteArray(title);
        QVERIFY2(!bytes.isEmpty(), qPrintable(writer.errorString()));
        Document back;
        DocumentReader reader;
        QVERIFY2(reader.read(bytes, back), qPrintable(reader.errorString()));
        // The document read back must equal the composed one in both styles and body.
        QVERIFY(back == title);
    }
};

// Generates main with a QCoreApplication, as no widgets are needed.
QTEST_GUILESS_MAIN(TestDocOps)
#include "tst_docops.moc"
