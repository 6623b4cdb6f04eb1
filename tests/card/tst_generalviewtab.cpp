#include "common/MainWindowFixture.h"

#include "app/Main.h"
#include "bench/common/LessonTableGenerator.h"
#include "card/Composition.h"
#include "card/GeneralView.h"
#include "card/TitlePage.h"
#include "compose/CardComposer.h"
#include "editors/EditTitle2.h"
#include "formats/PaperSetting.h"
#include "richtext/widgets/FlowEditor.h"
#include "richtext/widgets/PagedView.h"

#include <QComboBox>
#include <QFile>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

namespace {

const double kCm = 72 / 2.54;

// The main window, made after `prepare` has run on its world; every
// question is answered "Нет".
struct Started : MainWindowFixture
{
    explicit Started(const std::function<void(TestEnv&)>& prepare = {})
    {
        if (prepare)
            prepare(env);
        dialogs.defaultMessageAnswer = QMessageBox::No;
        create();
    }

    rt::PagedView* view() const { return w->generalView->SRichViewEdit1; }
    QString firstPage() const { return view()->pagedDocument().pageText(0); }
};

} // namespace

class TestGeneralViewTab : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startUpComposesWithTheTemplate()
    {
        Started s;
        QCOMPARE(s.w->card().SetPaper(), TPaperSetting::startupDefaults());
        QVERIFY(s.start());
        QVERIFY(s.w->card().Load());
        QVERIFY(s.w->Form13->RichViewEdit1->toPlainText().contains(CardComposer::kTopic));
        QVERIFY(s.firstPage().contains(QStringLiteral("Технологическая карта урока")));
        QCOMPARE(s.view()->orientation(), QPageLayout::Landscape);
        QCOMPARE(s.view()->paperSize().id(), QPageSize::A4);
        QVERIFY(qAbs(s.view()->pageSetup().marginsPt.left() - 0.21 * kCm) < 1e-9);
        QVERIFY(s.view()->pageNumbersVisible());
        QVERIFY(s.w->generalView->ToolButton62->isChecked());
        QCOMPARE(s.view()->pageNumberFont().family(), QStringLiteral("Times New Roman"));
        QCOMPARE(s.view()->displayMode(), rt::PagedView::DisplayMode::PagePreview);
        QCOMPARE(s.view()->zoomPercent(), 66.0);
        QVERIFY(s.w->card().Saved());
    }

    void missingTemplateLeavesTheTableAlone()
    {
        Started s([](TestEnv& env) { QFile::remove(env.dataDir() + QStringLiteral("Title.tmp")); });
        const rt::Document table = benchgen::makeLessonTable({3, 2, 1});
        s.w->card().composition().setLessonTableSource([&] { return table; });
        QVERIFY(s.start());
        rt::Document fitted = table;
        fitted.body.front().table().fitToWidth = true; // the lesson table takes the page's text width
        QCOMPARE(s.view()->document(), fitted);
        QVERIFY(s.firstPage().contains(QStringLiteral("Деятельность")));
    }

    void openingTheTabComposesAndEndsLoad()
    {
        Started s;
        QVERIFY(s.start());
        s.w->titlePage->setTopic(QStringLiteral("Дроби"));
        QVERIFY(!s.firstPage().contains(QStringLiteral("Дроби"))); // not at once
        s.userOpensTab(2);
        QVERIFY(!s.w->card().Load());
        QVERIFY(s.firstPage().contains(QStringLiteral("Дроби")));
    }

    void hidingTheTabCapturesOnlyOnceOpened()
    {
        Started s;
        QVERIFY(s.start());
        const TPaperSetting before = s.w->card().SetPaper();
        // Program tab changes while Load holds: nothing is captured.
        s.view()->setOrientation(QPageLayout::Portrait);
        s.w->SetActivePage(2);
        s.w->SetActivePage(0);
        QVERIFY(s.w->card().Load());
        QCOMPARE(s.w->card().SetPaper(), before);

        // Once the user opened the tab, leaving it captures.
        s.userOpensTab(2);
        QCOMPARE(s.view()->orientation(), QPageLayout::Landscape); // the record was applied
        s.w->generalView->ToolButton62->click();
        QVERIFY(!s.w->card().Saved());
        QVERIFY(s.view()->setMarginsPt(QMarginsF(2 * kCm, kCm, 2.5 * kCm, kCm)));
        QCOMPARE(s.w->card().SetPaper(), before);
        s.userOpensTab(0);
        QVERIFY(!s.w->card().SetPaper().NumPageNoVisible);
        QCOMPARE(s.w->card().SetPaper().PMarginLeft, QStringLiteral("2"));
        QCOMPARE(s.w->card().SetPaper().PMarginRight, QStringLiteral("2,5"));

        // The next composition applies the record, so the change stays.
        s.userOpensTab(2);
        QVERIFY(!s.view()->pageNumbersVisible());
        QVERIFY(qAbs(s.view()->pageSetup().marginsPt.right() - 2.5 * kCm) < 1e-9);
        // A program tab change hides the tab too, and captures now.
        s.view()->setPageNumbersVisible(true);
        s.w->SetActivePage(0);
        QVERIFY(s.w->card().SetPaper().NumPageNoVisible);
    }

    void changesMadeWhileTheTabIsOpenSurviveAComposition()
    {
        Started s;
        QVERIFY(s.start());
        s.userOpensTab(2);
        // Millimetres on the open tab, then a composition (as export or
        // autosave make): the margins stay where the user put them, and the
        // record keeps them in centimetres.
        s.w->generalView->ComboBox24->setCurrentIndex(2);
        s.w->generalView->ComboBox24Click();
        QVERIFY(s.view()->setMarginsPt(QMarginsF(kCm, 1.5 * kCm, kCm, kCm)));
        s.w->card().UpdateScaleRichView();
        QVERIFY(qAbs(s.view()->pageSetup().marginsPt.top() - 1.5 * kCm) < 1e-9);
        QVERIFY(qAbs(s.view()->pageSetup().marginsPt.left() - kCm) < 1e-9);
        QCOMPARE(s.w->card().SetPaper().PMarginTop, QStringLiteral("1,5"));

        // With the record winning (a new or opened card) the record is
        // applied, in centimetres whatever the units box shows.
        s.w->card().setPageSettings(TPaperSetting::newCardDefaults());
        s.w->card().UpdateScaleRichViewFromRecord();
        QVERIFY(qAbs(s.view()->pageSetup().marginsPt.top() - kCm) < 1e-9);
        QVERIFY(!s.view()->pageNumbersVisible());
        QVERIFY(!s.w->generalView->ToolButton62->isChecked());
    }

    void unitsBoxOnlyChangesHowMarginsAreShown_data()
    {
        QTest::addColumn<int>("unit"); // index in the units box
        QTest::newRow("дюймы") << 0;
        QTest::newRow("мм") << 2;
        QTest::newRow("пики") << 3;
        QTest::newRow("пиксели") << 4;
        QTest::newRow("пункты") << 5;
    }

    void unitsBoxOnlyChangesHowMarginsAreShown()
    {
        QFETCH(int, unit);
        Started s;
        QVERIFY(s.start());
        s.userOpensTab(2);
        const QMarginsF before = s.view()->pageSetup().marginsPt;
        const TPaperSetting record = s.w->card().SetPaper();
        s.w->generalView->ComboBox24->setCurrentIndex(unit);
        Q_EMIT s.w->generalView->ComboBox24->activated(unit);
        QCOMPARE(s.view()->measureUnit(), rt::measureUnitFromIndex(unit));
        // Leaving the tab, composing again, coming back: nothing moves, the
        // record holds the same texts and the card has nothing to save.
        s.userOpensTab(0);
        QCOMPARE(s.w->card().SetPaper(), record);
        s.w->card().UpdateScaleRichView();
        s.userOpensTab(2);
        s.w->card().UpdateScaleRichView();
        QCOMPARE(s.view()->pageSetup().marginsPt, before);
        QCOMPARE(s.w->card().SetPaper(), record);
        QVERIFY(s.w->card().Saved());
    }

    void readingTheEntry()
    {
        Started s;
        QVERIFY(s.start());
        s.w->card().InitSetPaper(true, QByteArray("[paper]\r\norientation=Portrait\r\nformat=A5\r\n"));
        QCOMPARE(s.w->card().SetPaper().OrientationPaper, QStringLiteral("Portrait"));
        QCOMPARE(s.w->card().SetPaper().PaperFormat, QStringLiteral("A5"));
        QCOMPARE(s.w->card().SetPaper().PMarginLeft, QStringLiteral("0,21"));
        QVERIFY(!s.w->card().SetPaper().NumPageNoVisible);
        s.w->card().InitSetPaper(true);
        QCOMPARE(s.w->card().SetPaper(), TPaperSetting::fileDefaults());
    }
};

QTEST_MAIN(TestGeneralViewTab)
#include "tst_generalviewtab.moc"
