// The output commands in the main window: menu items and toolbar buttons
// wired, the preview opened on a fresh composition, the page setup changing
// the page count while the preview is open, printing the last composition.

#include "OutputFixtures.h"
#include "app/Main.h"
#include "app/MainCommands.h"
#include "bench/common/LessonTableGenerator.h"
#include "card/Composition.h"
#include "card/GeneralView.h"
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"
#include "output/PageSetupDialog.h"
#include "output/PrintPreview.h"
#include "richtext/layout/MeasureUnit.h"
#include "richtext/widgets/PagedView.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

// Only the program path is set; every other option keeps its default.
TForm1::Options options()
{
    TForm1::Options o;
    o.programPath = QStringLiteral("/opt/sovarel/bin/sovarel");
    return o;
}

} // namespace

class TestOutputWiring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commands_data();
    void commands();
    void previewAndPageSetup();
    void pageSetupTabOrderFollowsTheFields();
    void printsLastComposition();
};

// Each row names an action by object name and the caption of the save dialog it must ask for. That
// covers the menu path, the export button and the button's own menu.
void TestOutputWiring::commands_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("caption"); // of the save dialog asked
    QTest::newRow("Файл / Экспорт в / Word") << "MicrosoftOfficeWord1"
                                             << "Экспорт";
    QTest::newRow("Файл / Экспорт в / PDF") << "PDF2"
                                            << "Экспорт в PDF";
    QTest::newRow("export button") << "ExportButtonAction"
                                   << "Экспорт";
    QTest::newRow("button menu, Word") << "ExportWord1"
                                       << "Экспорт";
    QTest::newRow("button menu, PDF") << "ExportPdf1"
                                      << "Экспорт в PDF";
}

// On a fresh window each action must be enabled and ask exactly one save dialog. The cancelled
// answer keeps it from writing anything.
void TestOutputWiring::commands()
{
    QFETCH(QString, action);
    QFETCH(QString, caption);
    TestEnv env;
    FakeDialogs dialogs;
    TForm1 w(dialogs, options());
    auto* item = w.findChild<QAction*>(action);
    QVERIFY(item);
    QVERIFY(item->isEnabled());
    dialogs.fileAnswers.push_back(std::nullopt);
    item->trigger();
    QCOMPARE(dialogs.files.size(), 1);
    QCOMPARE(dialogs.files.constFirst().request.caption, caption);
}

void TestOutputWiring::previewAndPageSetup()
{
    TestEnv env;
    FakeDialogs dialogs;
    TForm1 w(dialogs, options());
    w.card().composition().setLessonTableSource([] { return benchgen::makeLessonTable({20, 3, 1}); });
    rt::PagedView* view = w.generalView->SRichViewEdit1;
    // Starts in Editing mode so the check below can show that the preview restores it after
    // composing.
    view->setDisplayMode(rt::PagedView::DisplayMode::Editing);

    w.commands()->action(MainCommands::Preview)->trigger();
    QVERIFY(w.Form5->isVisible());
    // Composed (page-preview display), then toggled.
    QCOMPARE(view->displayMode(), rt::PagedView::DisplayMode::Editing);
    const int before = view->pageCount();
    QVERIFY(before > 1);
    QCOMPARE(w.Form5->windowTitle(),
             QStringLiteral("Предварительный просмотр (1 страницы из %1)").arg(before));
    // Moves the preview on to page 2, so the later check that page 1 is current shows that the
    // page setup resets the position.
    w.Form5->ToolButton5Click();
    QCOMPARE(w.Form5->currentPage(), 2);

    // The preview's page setup button: turn the page.
    const bool wasLandscape = view->orientation() == QPageLayout::Landscape;
    // Acts only on PageSetupDialog and rejects any other dialog. It flips the orientation, picks
    // A6 and accepts.
    dialogs.dialogHandlers.push_back([wasLandscape](QDialog* dialog) {
        auto* setup = qobject_cast<PageSetupDialog*>(dialog);
        if (!setup)
            return int(QDialog::Rejected);
        (wasLandscape ? setup->PortraitButton : setup->LandscapeButton)->setChecked(true);
        // A much smaller page, so that the page count surely changes: the
        // table takes any page's width, so turning the page alone may not.
        setup->PaperBox->setCurrentIndex(setup->PaperBox->findData(QStringLiteral("A6")));
        setup->accept();
        return setup->result();
    });
    // Marks the card saved first, so that !Saved() afterwards shows the accepted setup changed the
    // card.
    w.card().markSaved();
    w.Form5->ToolButton2->click();
    QCOMPARE(dialogs.execClasses, QList<QString>{QStringLiteral("PageSetupDialog")});
    QCOMPARE(view->orientation() == QPageLayout::Landscape, !wasLandscape);
    QVERIFY(!w.card().Saved());
    QCOMPARE(w.card().SetPaper().OrientationPaper,
             wasLandscape ? QStringLiteral("Portrait") : QStringLiteral("Landscape"));
    const int after = view->pageCount();
    QVERIFY(after != before);
    QCOMPARE(w.Form5->currentPage(), 1);
    QCOMPARE(w.Form5->windowTitle(),
             QStringLiteral("Предварительный просмотр (1 страницы из %1)").arg(after));

    // An export now keeps the new page setup.
    dialogs.fileAnswers.push_back(std::nullopt);
    // The export recomposes before asking for a file. An unchanged page count shows the
    // composition used the new setup.
    w.commands()->action(MainCommands::ExportPdf)->trigger();
    QCOMPARE(view->pageCount(), after);

    // Cancel changes nothing.
    dialogs.dialogHandlers.push_back([](QDialog*) { return int(QDialog::Rejected); });
    w.card().markSaved();
    w.commands()->action(MainCommands::PageSetup)->trigger();
    QVERIFY(w.card().Saved());
    QCOMPARE(view->pageCount(), after);
}

// Tab goes through the page setup dialog's fields as they stand on screen:
// paper, orientation, then the margins left, right, top, bottom.
void TestOutputWiring::pageSetupTabOrderFollowsTheFields()
{
    FakeDialogs dialogs;
    PageSetupDialog dialog(dialogs, rt::PageSetup(), rt::MeasureUnit::Centimeters);
    const QList<QWidget*> fields = {dialog.PaperBox,    dialog.PortraitButton, dialog.LandscapeButton,
                                    dialog.LeftMargin,  dialog.RightMargin,    dialog.TopMargin,
                                    dialog.BottomMargin};
    QList<QWidget*> order;
    QWidget* w = dialog.PaperBox;
    // Walks the focus chain from PaperBox for at most 100 steps, so a chain that never reaches a
    // field cannot loop forever. It stops once every field is seen.
    for (int i = 0; i < 100 && order.size() < fields.size(); ++i, w = w->nextInFocusChain()) {
        for (QWidget* field : fields) {
            // A field also counts when focus lands inside it; a QDoubleSpinBox takes focus through
            // its child line edit. Each field is recorded only on its first visit.
            if ((field == w || field->isAncestorOf(w)) && !order.contains(field))
                order << field;
        }
    }
    QCOMPARE(order, fields);
}

void TestOutputWiring::printsLastComposition()
{
    OUTFIX_REQUIRE("pdfinfo", "poppler-utils");
    TestEnv env;
    FakeDialogs dialogs;
    TForm1 w(dialogs, options());
    // Composes with the small table so that composed holds a known page count.
    w.card().composition().setLessonTableSource([] { return benchgen::makeLessonTable({6, 3, 1}); });
    w.card().UpdateScaleRichView();
    const int composed = w.generalView->SRichViewEdit1->pageCount();
    // The card grows, but nothing composes it before printing.
    w.card().composition().setLessonTableSource([] { return benchgen::makeLessonTable({60, 3, 1}); });

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("печать.pdf"));
    // Accepts only the print dialog, sending its output to a PDF file so the printed pages can be
    // counted.
    dialogs.dialogHandlers.push_back([&path](QDialog* dialog) {
        auto* print = qobject_cast<QPrintDialog*>(dialog);
        if (!print)
            return int(QDialog::Rejected);
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(path);
        return int(QDialog::Accepted);
    });
    w.commands()->action(MainCommands::Print)->trigger();
    // The printed page count equals the first composition's, so printing did not recompose with
    // the larger table.
    QCOMPARE(outfix::pdfInfo(path).pages, composed);
}

QTEST_MAIN(TestOutputWiring)
#include "tst_outputwiring.moc"
