/*
 * Builds the general view tab, which has a paged preview with a horizontal and a vertical ruler, a
 * thumbnail panel, and a toolbar for units, thumbnails, page numbers, layout mode and zoom.
 * ShowComposition loads a composed document and the card's page settings into the view with
 * m_composing set. That way the view's page setup and page number signals raised by this load do
 * not emit changed, while the same signals raised by the user do. The toolbar's checked states and
 * zoom text are kept in step with the view through the view's own signals.
 */
#include "GeneralView.h"

#include "PaperSettingView.h"

#include "compose/CardComposer.h"
#include "formats/PaperSetting.h"
#include "richtext/widgets/PageRuler.h"
#include "richtext/widgets/PageThumbnails.h"
#include "richtext/widgets/PagedView.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <cmath>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is wrapped in this free function. The
// constructor calls it so that the bundled icons resolve.
static void initGeneralViewResources()
{
    Q_INIT_RESOURCE(generalview);
}

namespace {

// The theme icon is tried first and the bundled file serves as the fallback. toolButton passes an
// empty theme name, so the bundled file is what shows.
QIcon generalIcon(const QString& theme, const QString& file)
{
    return QIcon::fromTheme(theme, QIcon(QStringLiteral(":/sovarel/general/icons/") + file));
}

} // namespace

GeneralView::GeneralView(QWidget* parent) : QWidget(parent)
{
    initGeneralViewResources();
    setObjectName(QStringLiteral("GeneralView"));

    SRichViewEdit1 = new rt::PagedView(this);
    SRichViewEdit1->setObjectName(QStringLiteral("SRichViewEdit1"));
    SRichViewEdit1->setZoomPercent(rt::PagedView::kDefaultZoomPercent);
    SRichViewEdit1->setMarginFrameVisible(true);

    Panel24 = new QWidget(this);
    Panel24->setObjectName(QStringLiteral("Panel24"));
    // The thumbnails follow SRichViewEdit1. They sit inside Panel24 so that CheckBox5 can hide the
    // whole fixed-width panel.
    SRVPageScroll1 = new rt::PageThumbnails(SRichViewEdit1, Panel24);
    SRVPageScroll1->setObjectName(QStringLiteral("SRVPageScroll1"));
    auto* panelLayout = new QVBoxLayout(Panel24);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(SRVPageScroll1);
    Panel24->setFixedWidth(170);

    SclRVRuler1 = new rt::PageRuler(Qt::Horizontal, SRichViewEdit1, this);
    SclRVRuler1->setObjectName(QStringLiteral("SclRVRuler1"));
    SclRVRuler2 = new rt::PageRuler(Qt::Vertical, SRichViewEdit1, this);
    SclRVRuler2->setObjectName(QStringLiteral("SclRVRuler2"));

    auto* pages = new QGridLayout;
    pages->setSpacing(0);
    pages->setContentsMargins(0, 0, 0, 0);
    // A square spacer of ruler thickness fills the corner, so the horizontal ruler lines up with
    // the page view below it and the vertical ruler with the view beside it.
    pages->addItem(new QSpacerItem(rt::PageRuler::kThickness, rt::PageRuler::kThickness), 0, 0);
    pages->addWidget(SclRVRuler1, 0, 1);
    pages->addWidget(SclRVRuler2, 1, 0);
    pages->addWidget(SRichViewEdit1, 1, 1);

    auto* body = new QHBoxLayout;
    body->setSpacing(2);
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(Panel24);
    body->addLayout(pages, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(buildToolbar());
    layout->addLayout(body, 1);

    // The button shows whatever the view does, however it was changed.
    connect(SRichViewEdit1, &rt::PagedView::pageNumbersVisibleChanged, ToolButton62,
            &QToolButton::setChecked);
    // Page changes made here (rulers, page setup, page numbers) change the
    // card; the composition's own apply does not.
    const auto pageChanged = [this] {
        // Signals raised while ShowComposition applies the record are not the user's changes, so
        // the card is not marked changed by them.
        if (!m_composing)
            Q_EMIT changed();
    };
    connect(SRichViewEdit1, &rt::PagedView::pageSetupChanged, this, pageChanged);
    connect(SRichViewEdit1, &rt::PagedView::pageNumbersVisibleChanged, this, pageChanged);
    connect(SRichViewEdit1, &rt::PagedView::zoomChanged, this, &GeneralView::syncZoomText);
    // This handler makes the three layout buttons act as one exclusive group: only the button of
    // the current mode stays checked.
    connect(SRichViewEdit1, &rt::PagedView::layoutModeChanged, this, [this](rt::PagedView::LayoutMode mode) {
        DraftLayoutButton->setChecked(mode == rt::PagedView::LayoutMode::Draft);
        WebLayoutButton->setChecked(mode == rt::PagedView::LayoutMode::Web);
        PrintLayoutButton->setChecked(mode == rt::PagedView::LayoutMode::Print);
    });
    // Sets the text for the starting zoom, since no zoomChanged has come yet.
    syncZoomText(SRichViewEdit1->zoomPercent());
}

QToolButton* GeneralView::toolButton(const char* name, const QString& icon, const QString& hint)
{
    auto* button = new QToolButton(this);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(generalIcon(QString(), icon));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setIconSize(QSize(24, 24));
    return button;
}

QWidget* GeneralView::buildToolbar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("GeneralViewToolbar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);

    auto* unitsLabel = new QLabel(QStringLiteral("Единицы:"), bar);
    ComboBox24 = new QComboBox(bar);
    ComboBox24->setObjectName(QStringLiteral("ComboBox24"));
    ComboBox24->addItems({QStringLiteral("дюймы"), QStringLiteral("см"), QStringLiteral("мм"),
                          QStringLiteral("пики"), QStringLiteral("пиксели"), QStringLiteral("пункты")});
    // The item index is taken as an rt::MeasureUnit value, both here and in ComboBox24Click, so
    // the order of the items must follow that enum.
    ComboBox24->setCurrentIndex(int(rt::MeasureUnit::Centimeters));
    unitsLabel->setBuddy(ComboBox24);
    // activated fires only on the user's choice, not on setCurrentIndex.
    connect(ComboBox24, &QComboBox::activated, this, &GeneralView::ComboBox24Click);

    CheckBox5 = new QCheckBox(QStringLiteral("Включить эскизы"), bar);
    CheckBox5->setObjectName(QStringLiteral("CheckBox5"));
    CheckBox5->setChecked(true);
    connect(CheckBox5, &QCheckBox::clicked, this, &GeneralView::CheckBox5Click);

    ToolButton62 = toolButton("ToolButton62", QStringLiteral("page-numbers.svg"),
                              QStringLiteral("Отображать номера страниц"));
    ToolButton62->setCheckable(true);
    ToolButton62->setChecked(SRichViewEdit1->pageNumbersVisible());
    // clicked fires only on presses, and the handler then resets the checked state from the view.
    connect(ToolButton62, &QToolButton::clicked, this, &GeneralView::ToolButton62Click);

    DraftLayoutButton = toolButton("DraftLayoutButton", QStringLiteral("layout-draft.svg"),
                                   QStringLiteral("Отобразить как черновик"));
    WebLayoutButton = toolButton("WebLayoutButton", QStringLiteral("layout-web.svg"),
                                 QStringLiteral("Отобразить как веб-страницу"));
    PrintLayoutButton = toolButton("PrintLayoutButton", QStringLiteral("layout-print.svg"),
                                   QStringLiteral("Отобразить в режиме разметки страницы"));
    const std::array<std::pair<QToolButton*, rt::PagedView::LayoutMode>, 3> layouts = {{
        {DraftLayoutButton, rt::PagedView::LayoutMode::Draft},
        {WebLayoutButton, rt::PagedView::LayoutMode::Web},
        {PrintLayoutButton, rt::PagedView::LayoutMode::Print},
    }};
    for (const auto& [button, mode] : layouts) {
        button->setCheckable(true);
        button->setChecked(mode == SRichViewEdit1->layoutMode());
        // Clicking the checked button of a checkable pair would uncheck it. Checking it again here
        // keeps the current mode's button pressed even when the mode does not change.
        connect(button, &QToolButton::clicked, this, [this, button = button, mode = mode] {
            SRichViewEdit1->setLayoutMode(mode);
            button->setChecked(true);
        });
    }

    ZoomButton = toolButton("ZoomButton", QStringLiteral("zoom.svg"), QStringLiteral("Масштаб"));
    ZoomButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ZoomButton->setPopupMode(QToolButton::InstantPopup);
    auto* zoomMenu = new QMenu(ZoomButton);
    zoomMenu->setObjectName(QStringLiteral("ZoomMenu"));
    for (int percent : {25, 50, 75, 100, 150}) {
        QAction* action = zoomMenu->addAction(QString::number(percent) + QLatin1Char('%'));
        connect(action, &QAction::triggered, this,
                [this, percent] { SRichViewEdit1->setZoomPercent(percent); });
    }
    zoomMenu->addSeparator();
    connect(zoomMenu->addAction(QStringLiteral("По ширине страницы")), &QAction::triggered, this,
            [this] { SRichViewEdit1->setZoomMode(rt::PagedView::ZoomMode::PageWidth); });
    connect(zoomMenu->addAction(QStringLiteral("Страница целиком")), &QAction::triggered, this,
            [this] { SRichViewEdit1->setZoomMode(rt::PagedView::ZoomMode::WholePage); });
    ZoomButton->setMenu(zoomMenu);

    const auto separator = [bar] {
        auto* line = new QFrame(bar);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        return line;
    };
    row->addWidget(unitsLabel);
    row->addWidget(ComboBox24);
    row->addSpacing(8);
    row->addWidget(CheckBox5);
    row->addWidget(separator());
    row->addWidget(ToolButton62);
    row->addWidget(separator());
    row->addWidget(DraftLayoutButton);
    row->addWidget(WebLayoutButton);
    row->addWidget(PrintLayoutButton);
    row->addWidget(separator());
    row->addWidget(ZoomButton);
    row->addStretch(1);
    return bar;
}

void GeneralView::syncZoomText(double percent)
{
    // Rounds to the nearest whole percent, so a fitted zoom of 87.5 shows as "88%".
    ZoomButton->setText(QString::number(std::lround(percent)) + QLatin1Char('%'));
}

void GeneralView::ShowComposition(rt::Document document, const TPaperSetting& SetPaper)
{
    rt::PagedView* view = SRichViewEdit1;
    // The flag is set before beginUpdate and cleared after endUpdate, so signals raised when the
    // update ends are also treated as part of the composition.
    m_composing = true;
    view->beginUpdate();
    view->setDocument(std::move(document));
    PaperSettingView::apply(SetPaper, *view);
    // Every composition puts the view back into page preview, whatever mode it showed before.
    view->setDisplayMode(rt::PagedView::DisplayMode::PagePreview);
    view->endUpdate();
    m_composing = false;
    // Pressed exactly when the pages carry numbers, whatever the button
    // showed before.
    ToolButton62->setChecked(view->pageNumbersVisible());
}

const rt::Document& GeneralView::document() const
{
    return SRichViewEdit1->document();
}

void GeneralView::ComboBox24Click()
{
    // The margins stay where they are on the page; only the unit in which
    // the rulers and the page setup dialog show them changes. The card's
    // page settings keep them in centimetres.
    SRichViewEdit1->setMeasureUnit(rt::measureUnitFromIndex(ComboBox24->currentIndex()));
}

void GeneralView::CheckBox5Click()
{
    // Hiding Panel24 gives its 170 pixels to the rulers and the page.
    Panel24->setVisible(CheckBox5->isChecked());
}

void GeneralView::ToolButton62Click()
{
    // Turning the numbers off also resets their font to CardComposer's page number font, so they
    // use that font the next time they are shown. Turning them on keeps the current font.
    if (SRichViewEdit1->pageNumbersVisible()) {
        SRichViewEdit1->setPageNumbersVisible(false);
        SRichViewEdit1->setPageNumberFont(CardComposer::PageNumberFont());
    } else {
        SRichViewEdit1->setPageNumbersVisible(true);
    }
    // The button shows the view's state after the change, not just its own toggle.
    ToolButton62->setChecked(SRichViewEdit1->pageNumbersVisible());
}
