/*
 * Lays out a body once at a fixed width and turns it into a top-to-bottom list of units for
 * splitting into pages: each line of a top-level block is one unit, and each top-level frame, such
 * as a table, is one unit. cutAtOrBefore and unitAt search those units, paint draws one horizontal
 * band of the layout, and text returns the plain text of the whole units inside a band. The flow
 * owns its QTextDocument, and only const methods follow construction.
 */
#include "richtext/layout/TextFlow.h"

#include "richtext/layout/Hyphenator.h"
#include "richtext/layout/TextDocumentBuilder.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>

namespace rt {

TextFlow::TextFlow(TextDocumentBuilder& builder, const Body& body, double width, QPaintDevice* device)
    : m_doc(std::make_unique<QTextDocument>()), m_width(std::max(1.0, width))
{
    m_doc->setUndoRedoEnabled(false);
    // Layout uses the paint device's metrics and the fonts' design metrics.
    m_doc->documentLayout()->setPaintDevice(device);
    m_doc->setUseDesignMetrics(true);
    m_doc->setDocumentMargin(0);
    // No layout while the content is built; setTextWidth() lays it out once.
    m_doc->setPageSize(QSizeF(0, 0));
    // build() restores the page size it found, which is the null size set just before, so only
    // setTextWidth() triggers the layout.
    builder.build(m_doc.get(), body);
    m_doc->setTextWidth(m_width);
    QAbstractTextDocumentLayout* layout = m_doc->documentLayout();
    m_height = layout->documentSize().height();

    const QTextFrame* root = m_doc->rootFrame();
    // Only top-level items of the root frame become units, so a table is never split between
    // pages.
    for (QTextFrame::iterator it = root->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            const QRectF r = layout->frameBoundingRect(frame);
            const bool breakBefore =
                frame->frameFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
            m_units.push_back(Unit{r.top(), r.bottom(), breakBefore});
            continue;
        }
        const QTextBlock block = it.currentBlock();
        const QTextLayout* tl = block.layout();
        if (!block.isValid() || !tl)
            continue;
        const double y = tl->position().y();
        // A page break before a block applies only to its first line.
        bool breakBefore = block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            m_units.push_back(Unit{y + line.y(), y + line.y() + line.height(), breakBefore});
            breakBefore = false;
        }
    }
}

TextFlow::~TextFlow() = default;

// Returns the top of the first unit that ends below y, or y if that unit starts later, so a cut
// never falls inside a line or table. For example, with units [0,14] and [14,28] and y = 20, the
// result is 14. If every unit ends by y, the whole height is returned.
double TextFlow::cutAtOrBefore(double y) const
{
    for (const Unit& u : m_units) {
        if (u.bottom > y + 1e-6)
            return std::min(u.top, y);
    }
    return m_height;
}

std::size_t TextFlow::unitAt(double y) const
{
    // Binary search on unit tops, which are in ascending order. It returns the index of the first
    // unit starting at y or later, or the unit count if none does.
    const auto it = std::lower_bound(m_units.begin(), m_units.end(), y - 1e-6,
                                     [](const Unit& u, double v) { return u.top < v; });
    return std::size_t(it - m_units.begin());
}

void TextFlow::paint(QPainter* painter, double top, double bottom, const QPointF& at, double left,
                     double right) const
{
    if (bottom <= top)
        return;
    painter->save();
    // After this translation, layout y = top is drawn at at.y().
    painter->translate(at.x(), at.y() - top);
    const QRectF band(left, top, right - left, bottom - top);
    painter->setClipRect(band, Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    // Lines that only touch the band belong to the neighbouring page: the
    // layout draws every line meeting its clip, and on a PDF or a printer a
    // line hidden by the painter's clip would still be in the page's text.
    constexpr double kTouch = 0.05;
    context.clip = band.adjusted(0, kTouch, 0, -kTouch);
    context.palette.setColor(QPalette::Text, Qt::black);
    m_doc->documentLayout()->draw(painter, context);
    painter->restore();
}

QString TextFlow::text(double top, double bottom) const
{
    QStringList lines;
    const QAbstractTextDocumentLayout* layout = m_doc->documentLayout();
    const QTextFrame* root = m_doc->rootFrame();
    // Frames and lines count only when wholly inside the band, with a 1e-6 tolerance.
    const auto inside = [&](double a, double b) { return a >= top - 1e-6 && b <= bottom + 1e-6; };
    for (QTextFrame::iterator it = root->begin(); !it.atEnd(); ++it) {
        if (QTextFrame* frame = it.currentFrame()) {
            const QRectF r = layout->frameBoundingRect(frame);
            if (!inside(r.top(), r.bottom()))
                continue;
            QTextCursor c(frame->firstCursorPosition());
            c.setPosition(frame->lastPosition(), QTextCursor::KeepAnchor);
            // A frame inside the band gives one entry of plain text, without the soft hyphens a
            // hyphenating builder may have inserted.
            lines.append(Hyphenator::withoutSoftHyphens(c.selection().toPlainText()));
            continue;
        }
        const QTextBlock block = it.currentBlock();
        const QTextLayout* tl = block.layout();
        if (!tl)
            continue;
        const double y = tl->position().y();
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            if (!inside(y + line.y(), y + line.y() + line.height()))
                continue;
            lines.append(Hyphenator::shownText(block, line));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace rt
