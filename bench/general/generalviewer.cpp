// Shows the real main window with a filled card in a private world (copy of
// the staged data directory, fresh homes) and opens the "Общий вид" tab, for
// looking at the general view under a display. The lesson table is a
// generated one until the table editor is in the window.
// Options: --stages N, --zoom PERCENT|width|page, --page N, --unit INDEX,
// --layout draft|web, --no-thumbs, --no-numbers, --editing, --shot FILE
// (save a picture of the window and quit).
#include "bench/common/LessonTableGenerator.h"
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "app/Main.h"
#include "app/ShellIntegration.h"
#include "card/Composition.h"
#include "card/GeneralView.h"
#include "card/TitlePage.h"
#include "platform/KeyStore.h"
#include "richtext/widgets/PagedView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Returns the argument that follows the named option, or an empty string when the option is
    // absent or is the last argument. For example, "--page 4" gives "4", while a trailing "--page"
    // gives empty and is ignored.
    auto value = [&](const char* name) {
        const int i = args.indexOf(QString::fromLatin1(name));
        return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
    };
    TestEnv env;
    KeyStore().createKey(QString::fromLatin1(ShellIntegration::kExtensionKey));
    FakeDialogs dialogs;
    // Any message box shown through the fake dialogs is answered No unless told otherwise.
    dialogs.defaultMessageAnswer = QMessageBox::No;

    benchgen::LessonTableShape shape;
    // Only the stage count is overridden; the rest of the shape keeps its defaults. A non-numeric
    // value converts to 0.
    if (!value("--stages").isEmpty())
        shape.stages = value("--stages").toInt();
    const rt::Document table = benchgen::makeLessonTable(shape);

    TForm1 window(dialogs);
    // The table is captured by reference; it is a local of main and outlives app.exec().
    window.card().composition().setLessonTableSource([&] { return table; });
    // The title page is filled through the page's own setters, the same path the user's edits
    // take.
    TitlePage* page = window.titlePage;
    page->setSubject(QStringLiteral("Математика"));
    page->setSchoolClass(QStringLiteral("5"));
    page->setLessonNumber(QStringLiteral("3"));
    page->setDate(QDate(2025, 9, 15));
    page->setTopic(QStringLiteral("Сложение и вычитание обыкновенных дробей с одинаковыми знаменателями"));
    page->setLessonType(QStringLiteral("Урок усвоения новых знаний"));
    // Rows of a group appear in the order they are appended.
    page->appendRow(TitlePageData::Educational, QStringLiteral("Сформировать понятие о сложении дробей"));
    page->appendRow(TitlePageData::Educational, QStringLiteral("Закрепить"));
    page->appendRow(TitlePageData::Developmental,
                    QStringLiteral("Развивать память, мышление, речь, познавательные интересы"));
    page->appendRow(TitlePageData::Upbringing, QStringLiteral("Пробудить чувство ответственности, долга"));
    page->appendRow(
        TitlePageData::Upbringing,
        QStringLiteral("Создать атмосферу коллективного поиска, эмоциональной приподнятости, радости "
                       "познания, радости преодоления трудностей"));
    page->setCrossLinks(QStringLiteral("история, русский язык"));
    page->setDidacticMeans(QStringLiteral("учебник, раздаточный материал"));
    page->appendRow(TitlePageData::FormsOfWork, QStringLiteral("Фронтальная"));
    page->appendRow(TitlePageData::FormsOfWork, QStringLiteral("В парах"));
    page->setComputer(true);
    page->setProjector(true);

    // The settings are applied once the window is first shown, so the general view already exists
    // and is visible when zoom, page and layout change.
    QObject::connect(&window, &TForm1::firstShown, &window, [&] {
        window.PageControl1->setCurrentIndex(2); // as the user does
        GeneralView* general = window.generalView;
        rt::PagedView* view = general->SRichViewEdit1;
        const QString zoom = value("--zoom");
        // "width" and "page" select zoom modes. Any other non-empty text is read as a percent, and
        // text that is not a number gives 0.
        if (zoom == QLatin1String("width"))
            view->setZoomMode(rt::PagedView::ZoomMode::PageWidth);
        else if (zoom == QLatin1String("page"))
            view->setZoomMode(rt::PagedView::ZoomMode::WholePage);
        else if (!zoom.isEmpty())
            view->setZoomPercent(zoom.toDouble());
        if (!value("--unit").isEmpty()) {
            // The index is set first and then the click handler is called directly.
            general->ComboBox24->setCurrentIndex(value("--unit").toInt());
            general->ComboBox24Click();
        }
        if (args.contains(QStringLiteral("--no-thumbs"))) {
            general->CheckBox5->setChecked(false);
            general->CheckBox5Click();
        }
        if (args.contains(QStringLiteral("--no-numbers")))
            general->ToolButton62->click();
        // Any value other than "draft" or "web" leaves the layout unchanged.
        if (value("--layout") == QLatin1String("draft"))
            general->DraftLayoutButton->click();
        else if (value("--layout") == QLatin1String("web"))
            general->WebLayoutButton->click();
        if (args.contains(QStringLiteral("--editing")))
            view->setDisplayMode(rt::PagedView::DisplayMode::Editing);
        if (!value("--page").isEmpty())
            view->scrollToPage(value("--page").toInt() - 1);
        const QString shot = value("--shot");
        if (!shot.isEmpty()) {
            // shot is captured by value because this timer lambda runs after the enclosing lambda
            // has returned. The 500 ms delay lets the view lay out and paint before the window is
            // grabbed.
            QTimer::singleShot(500, &app, [&, shot] {
                window.grab().save(shot);
                app.quit();
            });
        }
    });
    window.show();
    return app.exec();
}
