#pragma once

#include "richtext/model/Document.h"

#include <QRectF>
#include <QString>

#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;
class QTextDocument;

namespace rt {

class TextDocumentBuilder;

// A piece of content (paragraphs, or the body of a table cell) laid out at a
// fixed width without pages: a QTextDocument of its own on the paged
// document's layout device, plus the list of the vertical units between
// which a page may break (lines, and nested tables or other frames as a
// whole). The paged layout cuts flows into page pieces between units and
// paints those pieces wherever a page puts them.
class TextFlow
{
public:
    struct Unit
    {
        double top = 0; // layout units from the top of the flow
        double bottom = 0;
        bool breakBefore = false; // the paragraph asks to start a page
    };

    // Builds `body` with `builder` and lays it out `width` layout units wide
    // on `device`.
    TextFlow(TextDocumentBuilder& builder, const Body& body, double width, QPaintDevice* device);
    ~TextFlow();
    TextFlow(const TextFlow&) = delete;
    TextFlow& operator=(const TextFlow&) = delete;

    double width() const { return m_width; }
    double height() const { return m_height; }
    const std::vector<Unit>& units() const { return m_units; }

    // The units' boundary at or before `y` that a piece ending at `y` may
    // end on: the top of the first unit that does not fit above `y` (the
    // flow's height when all fit).
    double cutAtOrBefore(double y) const;
    // Index of the first unit that starts at or after `y`.
    std::size_t unitAt(double y) const;

    // Paints the part [top, bottom) of the flow with its top-left corner at
    // `at`; nothing outside that band and outside [left, right) of the
    // flow's x range is drawn.
    void paint(QPainter* painter, double top, double bottom, const QPointF& at, double left,
               double right) const;
    // The plain text of the lines inside [top, bottom), one line a row.
    QString text(double top, double bottom) const;

    const QTextDocument* document() const { return m_doc.get(); }

private:
    std::unique_ptr<QTextDocument> m_doc;
    double m_width = 0;
    double m_height = 0;
    std::vector<Unit> m_units;
};

} // namespace rt
