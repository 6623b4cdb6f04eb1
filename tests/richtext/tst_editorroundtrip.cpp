// What the editors make of a loaded document, computed on the model alone,
// must be exactly what the editors give back: the export without windows
// composes from it.

#include "RichTextFixtures.h"
#include "bench/common/LessonTableGenerator.h"
#include "richtext/layout/EditorRoundTrip.h"
#include "richtext/widgets/FlowEditor.h"
#include "richtext/widgets/TableEditor.h"

#include <QTest>

using namespace rt;

Q_DECLARE_METATYPE(rt::Document)

namespace {

// Wraps one table as the only body block. The rows rely on the table being the first block; by
// default it uses the fixtures' rich style tables.
Document tableDocument(Table table, StyleTables styles = fixtures::richStyles())
{
    Document d;
    d.styles = std::move(styles);
    d.body.push_back(std::move(table));
    return d;
}

// Builds a rows×cols grid with 50 pt columns. Each cell holds one paragraph whose text is its
// row-major index, so plainTable(2, 2) holds "0", "1", "2" and "3".
Table plainTable(int rows, int cols)
{
    Table t;
    t.rows = rows;
    t.cols = cols;
    t.columnWidthsPt.assign(std::size_t(cols), 50);
    t.cells.resize(std::size_t(rows) * std::size_t(cols));
    for (int i = 0; i < rows * cols; ++i)
        t.cells[std::size_t(i)].body = {
            fixtures::para(0, {fixtures::text(fixtures::Body, QString::number(i))})};
    return t;
}

} // namespace

class TestEditorRoundTrip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row says whether TableEditor should accept the document. The test then checks that the
    // widget-free tableEditorDocument agrees, and that both give back the same model.
    void table_data()
    {
        QTest::addColumn<Document>("document");
        QTest::addColumn<bool>("loadable");

        QTest::newRow("lesson table") << benchgen::makeLessonTable({12, 3, 7}) << true;
        {
            Document d = fixtures::everyFeature();
            // The first block must be the table: take the first table there is.
            for (const Block& b : d.body) {
                if (b.isTable()) {
                    Document t = tableDocument(b.table(), d.styles);
                    t.body.push_back(fixtures::para(0, {fixtures::text(0, QStringLiteral("после таблицы"))}));
                    QTest::newRow("rich table, text after it") << t << true;
                    break;
                }
            }
        }
        {
            Table t = plainTable(3, 3);
            // Gives three columns only two widths, one zero and one negative.
            t.columnWidthsPt = {0, -5}; // missing and bad widths
            t.cellPaddingPt = -3;       // no negative padding
            t.headerRows = 7;           // more header rows than rows
            QTest::newRow("table properties out of bounds") << tableDocument(t) << true;
        }
        {
            Table t = plainTable(4, 4);
            // After the merge, (1,1) is marked uncovered again and the top-left rowSpan reaches
            // past the four rows.
            benchgen::mergeBlock(t, 0, 0, 2, 2);
            t.at(1, 1).covered = false; // claimed twice
            t.at(0, 0).rowSpan = 9;     // beyond the table
            QTest::newRow("overlapping and oversized spans") << tableDocument(t) << true;
        }
        {
            Table t = plainTable(2, 3);
            // Marks a position covered with zero spans, though no neighbouring span reaches it.
            t.at(0, 1).covered = true; // nobody claims it
            t.at(0, 1).rowSpan = t.at(0, 1).colSpan = 0;
            QTest::newRow("unclaimed position") << tableDocument(t) << true;
        }
        // Even an empty StyleTables must load.
        QTest::newRow("no styles at all") << tableDocument(plainTable(2, 2), StyleTables()) << true;
        {
            Document d = fixtures::everyFeature();
            // A paragraph ahead of the table means the first block is no table, so loading must
            // fail.
            d.body.insert(d.body.begin(), fixtures::para(0, {fixtures::text(0, QStringLiteral("текст"))}));
            QTest::newRow("text before the table") << d << false;
        }
        {
            Table t = plainTable(2, 2);
            // Leaves three cells for a 2×2 table.
            t.cells.pop_back();
            QTest::newRow("cells missing") << tableDocument(t) << false;
        }
    }

    void table()
    {
        QFETCH(Document, document);
        QFETCH(bool, loadable);
        TableEditor editor;
        QCOMPARE(editor.loadDocument(document), loadable);
        // tableEditorDocument computes the result without a widget. It returns no value exactly
        // when the editor refuses the document.
        const std::optional<Document> model = tableEditorDocument(document);
        QCOMPARE(model.has_value(), loadable);
        if (loadable)
            QVERIFY(*model == editor.toDocument());
    }

    void flow_data()
    {
        QTest::addColumn<Document>("document");
        QTest::newRow("every feature") << fixtures::everyFeature();
        Document empty;
        QTest::newRow("empty, no styles") << empty;
        Document lesson = benchgen::makeLessonTable({3, 2, 1});
        QTest::newRow("a table first") << lesson;
    }

    void flow()
    {
        QFETCH(Document, document);
        FlowEditor editor;
        editor.loadDocument(document);
        // The load result is not checked here: every flow row, even an empty one, is expected to
        // come back as flowEditorDocument computes it.
        QVERIFY(flowEditorDocument(document) == editor.toDocument());
    }
};

QTEST_MAIN(TestEditorRoundTrip)
#include "tst_editorroundtrip.moc"
