/*
 * A top-level preview window with a toolbar for print, page setup, previous page, a page number
 * field and next page, above a PagePreview. The window counts pages from 1 and PagePreview from 0,
 * and currentPage converts between them. FormShow resets to page 1 and takes a fresh page count on
 * each non-spontaneous show, and when showPreview is called on a window already visible. showPage
 * then moves between pages and keeps the buttons, number field and caption in step. Print and page
 * setup only emit signals for the owner to handle.
 */
#include "PrintPreview.h"

#include "PagePreview.h"
#include "richtext/layout/PagedDocument.h"
#include "services/Artwork.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The theme icon is used when the theme has one, with the style's standard pixmap as fallback.
// Buttons go onto the bar in call order, which is their order on the toolbar.
QToolButton* toolButton(QToolBar* bar, const char* name, QStyle::StandardPixmap icon,
                        const QString& themeIcon, const QString& hint)
{
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(QIcon::fromTheme(themeIcon, bar->style()->standardIcon(icon)));
    button->setToolTip(hint);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

} // namespace

// Qt::Window makes it a separate top-level window that the main window still owns.
TForm5::TForm5(QWidget* mainWindow) : QWidget(mainWindow, Qt::Window), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    resize(900, 680);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolButton1 = toolButton(ToolBar1, "ToolButton1", QStyle::SP_DialogSaveButton,
                             QStringLiteral("document-print"), QStringLiteral("Печать"));
    ToolButton1->setIcon(Artwork::icon(QStringLiteral("document-print"))); // the main toolbar's print icon
    ToolButton2 = toolButton(ToolBar1, "ToolButton2", QStyle::SP_FileDialogDetailedView,
                             QStringLiteral("document-page-setup"), QStringLiteral("Параметры страницы"));
    ToolBar1->addSeparator();
    ToolButton4 = toolButton(ToolBar1, "ToolButton4", QStyle::SP_ArrowLeft, QStringLiteral("go-previous"),
                             QStringLiteral("Предыдущая страница"));
    KNumberEdit1 = new QLineEdit(ToolBar1);
    KNumberEdit1->setObjectName(QStringLiteral("KNumberEdit1"));
    KNumberEdit1->setAlignment(Qt::AlignCenter);
    KNumberEdit1->setFixedWidth(60);
    KNumberEdit1->setMaxLength(6);
    // The filter below catches Return and Enter in this field to go to the typed page.
    KNumberEdit1->installEventFilter(this);
    ToolBar1->addWidget(KNumberEdit1);
    ToolButton5 = toolButton(ToolBar1, "ToolButton5", QStyle::SP_ArrowRight, QStringLiteral("go-next"),
                             QStringLiteral("Следующая страница"));

    SRVPreview1 = new PagePreview(this);
    SRVPreview1->setObjectName(QStringLiteral("SRVPreview1"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(SRVPreview1, 1);

    connect(ToolButton1, &QToolButton::clicked, this, &TForm5::printRequested);
    connect(ToolButton2, &QToolButton::clicked, this, &TForm5::pageSetupRequested);
    connect(ToolButton4, &QToolButton::clicked, this, &TForm5::ToolButton4Click);
    connect(ToolButton5, &QToolButton::clicked, this, &TForm5::ToolButton5Click);
}

void TForm5::setPages(const rt::PagedDocument* pages)
{
    SRVPreview1->setPages(pages);
}

int TForm5::currentPage() const
{
    return SRVPreview1->currentPage() + 1;
}

void TForm5::showPreview()
{
    // Placed only once: shrunk to fit the main window's frame, or the screen's free area when that
    // frame is invalid, then centred on it. Later calls leave it where the user moved it.
    if (!m_placed && m_mainWindow) {
        m_placed = true;
        const QRect main = m_mainWindow->frameGeometry();
        QRect area = main.isValid() ? main : screen()->availableGeometry();
        resize(std::min(width(), area.width()), std::min(height(), area.height()));
        move(area.center() - rect().center());
    }
    // A window that is already visible gets no new show event, so it is reset directly. For a
    // hidden one, show() leads to showEvent, which resets it.
    if (isVisible())
        FormShow(); // the general view was just composed anew
    show();
    raise();
    activateWindow();
}

void TForm5::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring from minimized, and
    // leave the current page alone.
    if (!event->spontaneous())
        FormShow();
}

void TForm5::FormShow()
{
    KNumberEdit1->setText(QStringLiteral("1"));
    const rt::PagedDocument* pages = SRVPreview1->pages();
    // The count is a snapshot: later changes to the document's page count are not seen until
    // FormShow runs again.
    CountPages = pages ? pages->pageCount() : 0;
    SRVPreview1->setCurrentPage(0);
    // Next is enabled only when there is more than one page.
    ToolButton5->setEnabled(currentPage() < CountPages);
    ToolButton4->setEnabled(false);
    setCaption();
}

void TForm5::setCaption()
{
    // Example: the caption's numbers read 2 and 5 on page 2 of 5.
    setWindowTitle(
        QStringLiteral("Предварительный просмотр (%1 страницы из %2)").arg(currentPage()).arg(CountPages));
}

// page is from 1 and lies in 1..CountPages; every caller checks this first.
void TForm5::showPage(int page)
{
    SRVPreview1->setCurrentPage(page - 1);
    ToolButton4->setEnabled(page > 1);
    ToolButton5->setEnabled(page < CountPages);
    KNumberEdit1->setText(QString::number(page));
    setCaption();
}

void TForm5::ToolButton4Click()
{
    if (currentPage() > 1)
        showPage(currentPage() - 1);
}

void TForm5::ToolButton5Click()
{
    if (currentPage() < CountPages)
        showPage(currentPage() + 1);
}

void TForm5::KNumberEdit1KeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return;
    bool ok = false;
    const int page = KNumberEdit1->text().trimmed().toInt(&ok);
    // Text that is not a number, or lies outside 1..CountPages, is replaced by the current page
    // number. With 10 pages, "0", "12" and "abc" all put the shown page back.
    if (!ok || page < 1 || page > CountPages) {
        KNumberEdit1->setText(QString::number(currentPage()));
        return;
    }
    showPage(page);
}

bool TForm5::eventFilter(QObject* watched, QEvent* event)
{
    // Return and Enter are consumed here and don't travel further. Every other key reaches the
    // field as usual.
    if (watched == KNumberEdit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            KNumberEdit1KeyDown(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
