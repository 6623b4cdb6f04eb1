/*
 * Shows one page of a paged document, scaled to fit inside a margin and centred on a grey desk
 * with a dark offset shadow. The page is rendered into a cached image at device-pixel resolution.
 * It is re-rendered only when the image size, the page index or the document's revision differs
 * from what the cache recorded.
 */
#include "PagePreview.h"

#include "richtext/layout/PagedDocument.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr int kDeskMargin = 16; // pixels of desk around the page
constexpr int kShadow = 4;

} // namespace

PagePreview::PagePreview(QWidget* parent) : QWidget(parent)
{
    // paintEvent fills the whole widget itself, so Qt need not erase it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(200, 150);
}

void PagePreview::setPages(const rt::PagedDocument* pages)
{
    m_pages = pages;
    // Resetting the cached page index forces a re-render even when page and revision match those
    // of the previous document.
    m_imagePage = -1;
    update();
}

void PagePreview::setCurrentPage(int page)
{
    if (page == m_page)
        return;
    m_page = page;
    update();
}

QRectF PagePreview::pageRect() const
{
    if (!m_pages || m_pages->pageCount() == 0)
        return {};
    // Example: a 595×842 pt page in a 400×300 widget gets room 368×268. It scales to about 189×268
    // and is placed at about (105, 16).
    const QSizeF room(std::max(1, width() - 2 * kDeskMargin), std::max(1, height() - 2 * kDeskMargin));
    const QSizeF size = m_pages->pageSizePt().scaled(room, Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void PagePreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    const QRectF page = pageRect();
    if (page.isEmpty() || m_page < 0 || m_page >= m_pages->pageCount())
        return;
    painter.fillRect(page.translated(kShadow, kShadow), QColor(0x40, 0x40, 0x40));

    const qreal dpr = devicePixelRatioF();
    const QSize pixels = (page.size() * dpr).toSize();
    // The image is made at device pixels, so it stays sharp on high-density screens. Setting its
    // ratio afterwards makes drawImage draw it at the page's logical size.
    if (m_image.size() != pixels || m_imagePage != m_page || m_imageRevision != m_pages->revision()) {
        m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_image.fill(Qt::white);
        QPainter pagePainter(&m_image);
        pagePainter.setRenderHint(QPainter::Antialiasing);
        pagePainter.setRenderHint(QPainter::TextAntialiasing);
        m_pages->paintPage(&pagePainter, m_page, QRectF(QPointF(0, 0), QSizeF(pixels)));
        m_imagePage = m_page;
        m_imageRevision = m_pages->revision();
    }
    m_image.setDevicePixelRatio(dpr);
    painter.drawImage(page.topLeft(), m_image);
}
