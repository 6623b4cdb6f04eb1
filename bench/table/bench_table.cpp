// Figures of the lesson table commands on the generated lesson table (about
// 200 rows): add row, add sub-stage and delete row in the middle, inserting
// a phrase, and building the seven phrase menus from the shipped lists.
// Prints medians in milliseconds.
#include "bench/common/LessonTableGenerator.h"
#include "card/LessonFigures.h"
#include "card/LessonPlanStrip.h"
#include "card/LessonTable.h"
#include "card/PhraseMenus.h"
#include "desktop/Dialogs.h"
#include "richtext/layout/StyleSheet.h"
#include "richtext/widgets/TableEditor.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QTextCursor>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Returns 0 for no samples, otherwise the upper middle sorted value.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void report(const char* what, const std::vector<double>& samples, const char* bar)
{
    // The bar is only printed beside the figure as the target; it is never compared with it.
    std::printf("%-44s median %7.2f ms  (min %.2f, max %.2f, n=%zu)  bar: %s\n", what, median(samples),
                *std::min_element(samples.begin(), samples.end()),
                *std::max_element(samples.begin(), samples.end()), samples.size(), bar);
}

// Pending events are processed inside the timing, so the layout and painting posted by the command
// count towards its figure.
double timeOnce(const std::function<void()>& f)
{
    QElapsedTimer t;
    t.start();
    f();
    QCoreApplication::processEvents();
    return t.nsecsElapsed() / 1e6;
}

// No dialog comes up on the generated card.
class NoDialogs : public Dialogs
{
public:
    // Any message is logged to stderr as unexpected and answered Ok; file requests and URLs are
    // declined, and exec returns 0.
    QMessageBox::StandardButton message(QWidget*, Icon, const QString&, const QString&,
                                        QMessageBox::StandardButtons, QMessageBox::StandardButton) override
    {
        std::fputs("unexpected message\n", stderr);
        return QMessageBox::Ok;
    }
    std::optional<FileAnswer> openFile(QWidget*, const FileRequest&) override { return std::nullopt; }
    std::optional<FileAnswer> saveFile(QWidget*, const FileRequest&) override { return std::nullopt; }
    int exec(QDialog*) override { return 0; }
    bool openUrl(const QUrl&) override { return false; }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Line buffering prints every line as soon as it is complete, even into a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const rt::Document doc = benchgen::makeLessonTable();
    NoDialogs dialogs;
    LessonTable lt(dialogs);
    lt.resize(1500, 900);
    lt.show();
    QCoreApplication::processEvents();
    rt::TableEditor* e = lt.RichViewEdit1;

    // Each load brings back the whole generated table and looks up the AutoTableStyle index again
    // in the reloaded styles.
    const auto load = [&] {
        lt.loadTemplate(doc);
        lt.StyleAutoTableNum = e->styles()->findTextByName(QStringLiteral("AutoTableStyle"));
        QCoreApplication::processEvents();
    };
    load();
    const int rows = e->rowCount();
    // Takes the row of the main cell covering the middle row in column 0, so commands start from a
    // stage's own first row.
    const int middle = e->GetMainCell(rows / 2, 0).row;
    std::printf("lesson table: %d rows x %d columns\n", rows, e->columnCount());

    constexpr int kRuns = 15;
    std::vector<double> addRow, addSubStage, deleteRow, phrase;
    // The table is reloaded before every timed command, so no command measures a table already
    // changed by the one before.
    for (int i = 0; i < kRuns; ++i) {
        load();
        // The row commands start with the caret in column 4 of the middle row; the phrase goes
        // into column 5.
        e->EditCell(middle, 4);
        addRow.push_back(timeOnce([&] { lt.SpeedButton1Click(); }));
        load();
        e->EditCell(middle, 4);
        addSubStage.push_back(timeOnce([&] { lt.SpeedButton2Click(); }));
        load();
        e->EditCell(middle, 4);
        deleteRow.push_back(timeOnce([&] { lt.SpeedButton4Click(); }));
        load();
        e->EditCell(middle, 5);
        phrase.push_back(
            timeOnce([&] { lt.MenuTextInTable(QStringLiteral("Работают в парах, обсуждают решение")); }));
    }
    report("add row (caret in the middle)", addRow, "30 ms");
    report("add sub-stage in the middle", addSubStage, "30 ms");
    report("delete a stage row in the middle", deleteRow, "30 ms");
    report("insert a phrase", phrase, "10 ms");

    // The menus are built from the shipped Menu folder; the click handler does nothing because
    // only building is timed.
    PhraseMenus menus(&lt, lt.ImageTableMenu.value(1), [](const QString&) {});
    menus.setMenuDir(QStringLiteral(SOVAREL_STAGED_DATA) + QStringLiteral("/Menu"));
    std::vector<double> popups;
    for (int i = 0; i < kRuns; ++i)
        popups.push_back(timeOnce([&] { menus.PopupGeneration(); }));
    int items = 0;
    // The item total over all kCount menus shows that the lists were really read.
    for (int i = 0; i < PhraseMenus::kCount; ++i)
        items += int(menus.menu(i)->actions().size());
    std::printf("phrase menus: %d items\n", items);
    report("PopupGeneration (seven shipped lists)", popups, "20 ms");

    // The strip under the table after a keystroke: the whole table counted
    // again (times of every stage, the four result groups) and shown.
    load();
    LessonPlanStrip strip(lt);
    strip.show();
    QCoreApplication::processEvents();
    std::vector<double> figures, keystroke;
    // The time label is printed before and after to show that the edits reached the strip.
    const QString before = strip.TimeLabel->text();
    for (int i = 0; i < 50; ++i) {
        e->EditCell(middle, 2);
        QTextCursor c = e->textCursor();
        c.movePosition(QTextCursor::End);
        // Appending a digit and then a space in turn keeps changing the time column's text between
        // rounds.
        c.insertText(i % 2 == 0 ? QStringLiteral("1") : QStringLiteral(" "));
        // The keystroke's own layout and painting are not the strip's.
        QCoreApplication::processEvents();
        keystroke.push_back(timeOnce([&] { strip.refresh(); }));
        // LessonFigures::of with a 45-minute length is timed on its own to show how much of the
        // strip update is counting.
        figures.push_back(timeOnce([&] { LessonFigures::of(*e, 45); }));
    }
    std::printf("strip: %s -> %s\n", qPrintable(before), qPrintable(strip.TimeLabel->text()));
    report("strip update after a keystroke", keystroke, "2 ms");
    report("  of which counting the table", figures, "-");

    // The costliest table to count: no stage plans the communicative
    // results, so every cell of that column is looked at.
    rt::Document unplanned = doc;
    // Every uncovered body cell of column 10 is emptied, so no stage plans the group in that
    // column.
    rt::Table& t = unplanned.body.front().table();
    for (int r = t.headerRows; r < t.rows; ++r) {
        if (!t.at(r, 10).covered)
            t.at(r, 10).body = {rt::emptyParagraph()};
    }
    lt.loadTemplate(unplanned);
    QCoreApplication::processEvents();
    std::vector<double> worst;
    for (int i = 0; i < 50; ++i) {
        e->EditCell(middle, 2);
        // Inserts at wherever EditCell left the caret, one digit per round.
        e->textCursor().insertText(QStringLiteral("1"));
        QCoreApplication::processEvents();
        worst.push_back(timeOnce([&] { strip.refresh(); }));
    }
    std::printf("strip: %s, %s\n", qPrintable(strip.TimeLabel->text()),
                qPrintable(strip.GroupButtons[LessonFigures::Communicative]->text()));
    report("strip update, one group planned nowhere", worst, "2 ms");
    return 0;
}
