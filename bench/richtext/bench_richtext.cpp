// Figures of the rich-text engine on the generated lesson table (about 200
// rows): typing latency in the grid editor (and in a plain QTextEdit holding
// the same table, for comparison), loading the grid editor, inserting and
// deleting a row, building and paginating the QTextDocument of the table,
// and the resident memory after loading. Prints medians in milliseconds.
#include "bench/common/LessonTableGenerator.h"
#include "richtext/layout/TextDocumentBuilder.h"
#include "richtext/widgets/RichTextEdit.h"
#include "richtext/widgets/TableEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPageSize>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Sorts a copy of the samples. An empty vector gives 0, and an even count picks the upper middle:
// with 60 samples, index 30.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The bar text is only printed, never checked against the samples.
void report(const char* what, const std::vector<double>& samples, const char* bar = nullptr)
{
    std::printf("%-58s median %8.2f ms  (min %.2f, max %.2f, n=%zu)%s%s\n", what, median(samples),
                *std::min_element(samples.begin(), samples.end()),
                *std::max_element(samples.begin(), samples.end()), samples.size(), bar ? "  bar: " : "",
                bar ? bar : "");
}

double timeOnce(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    // Nanoseconds divided by 1e6 give milliseconds.
    return t.nsecsElapsed() / 1e6;
}

// Reads the Linux process status file. A line such as "VmRSS:  123456 kB" yields 123456
// (kilobytes). Returns -1 when the file cannot be opened or has no such line.
long residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Types `key` into `target` and lets the widgets lay out and paint.
double typeOne(QWidget* target, QWidget* painted, Qt::Key key, bool fullRepaint)
{
    // With fullRepaint the whole painted widget is repainted synchronously. processEvents then
    // runs pending layout and paint events, so their cost falls inside the timed span.
    return timeOnce([&] {
        QTest::keyClick(target, key);
        if (fullRepaint)
            painted->repaint();
        QCoreApplication::processEvents();
    });
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Line buffering flushes each printed line at its newline even when stdout is not a terminal.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const rt::Document doc = benchgen::makeLessonTable();
    const rt::Table& table = doc.body.front().table();
    std::printf("Lesson table: %d rows x %d columns\n", table.rows, table.cols);

    // (b) Loading into the grid editor.
    std::vector<double> load;
    {
        // Five fresh, unshown editors each load the document once, so every sample is a first load
        // into an empty editor.
        for (int i = 0; i < 5; ++i) {
            rt::TableEditor e;
            load.push_back(timeOnce([&] { e.loadDocument(doc); }));
        }
    }

    rt::TableEditor editor;
    editor.resize(1600, 1000);
    editor.show();
    // Waits until the window is really on screen so the typing below includes actual painting. If
    // it never appears, the program exits with 1.
    if (!QTest::qWaitForWindowExposed(&editor))
        return 1;
    editor.loadDocument(doc);
    QCoreApplication::processEvents();
    // Measured after the load and its pending events, before any typing.
    const long rssAfterLoad = residentKb();

    // (a) Typing in a cell of the last rows.
    const int row = editor.rowCount() - 2;
    editor.setFocus();
    editor.EditCell(row, 4);
    QTextCursor c = editor.textCursor();
    // The cursor moves to the end of the cell text, so every keystroke appends.
    c.movePosition(QTextCursor::End);
    editor.setTextCursor(c);
    QCoreApplication::processEvents();
    QWidget* cell = editor.cellEditor();
    std::vector<double> typed, typedFull, enter;
    // Five keystrokes are discarded before timing begins.
    for (int i = 0; i < 5; ++i)
        typeOne(cell, editor.viewport(), Qt::Key_A, false); // warm up
    for (int i = 0; i < 60; ++i)
        typed.push_back(typeOne(cell, editor.viewport(), Qt::Key_A, false));
    for (int i = 0; i < 30; ++i)
        typedFull.push_back(typeOne(cell, editor.viewport(), Qt::Key_B, true));
    // Each Enter adds a line to the same cell, so over 20 runs the cell keeps growing.
    for (int i = 0; i < 20; ++i)
        enter.push_back(typeOne(cell, editor.viewport(), Qt::Key_Return, false));

    // (c) A row in the middle.
    std::vector<double> insertRow, deleteRow, insertBelow;
    const int mid = editor.rowCount() / 2;
    // Each iteration removes what it added, so the row count returns to its starting value and
    // every iteration works on the same table size.
    for (int i = 0; i < 15; ++i) {
        insertRow.push_back(timeOnce([&] {
            editor.insertRows(mid, 1);
            QCoreApplication::processEvents();
        }));
        deleteRow.push_back(timeOnce([&] {
            editor.deleteRows(mid, 1);
            QCoreApplication::processEvents();
        }));
        insertBelow.push_back(timeOnce([&] {
            editor.insertRowsBelow(mid, 0, 1);
            // Deletes the row at mid plus the row span of the cell at (mid, 0), the position just
            // past that cell's rows.
            editor.deleteRows(mid + editor.rowSpan(mid, 0), 1);
            QCoreApplication::processEvents();
        }));
    }

    // (d) The QTextDocument of the table, paginated at landscape A4.
    std::vector<double> build, paginate;
    int pages = 0;
    // A4 in points scaled to 96 dpi pixels: about 595×842 pt becomes about 794×1123 px. The
    // landscape page swaps the two below.
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Point) * (96.0 / 72);
    for (int i = 0; i < 5; ++i) {
        QTextDocument qdoc;
        // pageCount forces the layout, so each build sample includes building the document and
        // laying out its pages.
        build.push_back(timeOnce([&] {
            rt::TextDocumentBuilder(doc.styles).build(&qdoc, doc.body);
            qdoc.setPageSize(QSizeF(a4.height(), a4.width()));
            pages = qdoc.pageCount();
        }));
    }
    {
        QTextDocument qdoc;
        rt::TextDocumentBuilder(doc.styles).build(&qdoc, doc.body);
        for (int i = 0; i < 5; ++i) {
            paginate.push_back(timeOnce([&] {
                // Each run widens the page by i px, so every call changes the page size and
                // pageCount lays the document out again.
                qdoc.setPageSize(QSizeF(a4.height() + i, a4.width()));
                pages = qdoc.pageCount();
            }));
        }
    }

    // The same typing in a plain QTextEdit holding the table as a QTextTable.
    std::vector<double> plainTyped;
    {
        QTextEdit plain;
        plain.resize(1600, 1000);
        plain.show();
        if (!QTest::qWaitForWindowExposed(&plain))
            return 1;
        rt::TextDocumentBuilder(doc.styles).build(plain.document(), doc.body);
        QTextTable* t = nullptr;
        // Walks the root frame's children until the first table frame is found.
        for (auto it = plain.document()->rootFrame()->begin(); !it.atEnd() && !t; ++it)
            t = qobject_cast<QTextTable*>(it.currentFrame());
        // The same cell as in the grid editor (second-to-last row, column 4), with the cursor at
        // its end.
        QTextCursor pc = t->cellAt(t->rows() - 2, 4).lastCursorPosition();
        plain.setTextCursor(pc);
        plain.ensureCursorVisible();
        plain.setFocus();
        QCoreApplication::processEvents();
        // Three warm-up keystrokes are discarded.
        for (int i = 0; i < 3; ++i)
            typeOne(&plain, plain.viewport(), Qt::Key_A, false);
        for (int i = 0; i < 15; ++i)
            plainTyped.push_back(typeOne(&plain, plain.viewport(), Qt::Key_A, false));
    }

    report("(a) type a character, last rows (dirty region painted)", typed, "< 8 ms");
    report("(a) type a character, whole viewport repainted", typedFull, "< 8 ms");
    report("(a) type Enter (row grows, rows below move)", enter, "< 8 ms");
    report("    same character in a QTextEdit with the QTextTable", plainTyped);
    report("(b) load the document into the grid editor", load);
    report("(c) insert a row in the middle", insertRow, "< 30 ms");
    report("(c) delete a row in the middle", deleteRow, "< 30 ms");
    report("(c) insert below a stage and delete it again", insertBelow);
    report("(d) build QTextDocument and lay out landscape A4 pages", build, "< 400 ms");
    report("(d) lay out the pages again (new page size)", paginate);
    std::printf("    pages at landscape A4: %d\n", pages);
    // Kilobytes divided by 1024 give MB. The printed bar is not checked, and main returns 0
    // regardless of any figure.
    std::printf("(e) resident memory after loading: %.1f MB  bar: < 150 MB\n", rssAfterLoad / 1024.0);
    std::printf("    resident memory at the end: %.1f MB\n", residentKb() / 1024.0);
    return 0;
}
