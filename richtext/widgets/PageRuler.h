#pragma once

#include <QPointer>
#include <QWidget>

namespace rt {

class PagedView;

// A ruler beside a paged view: it follows the view's current page, shows the
// page and its margins in the view's measuring unit (zero at the text's
// edge, as word processors count), and lets the user drag a margin edge.
// While a margin is dragged, the view shows a guide line and a tip gives the
// new margin; on release the view gets the margin (a margin that would leave
// no text area is refused by the view). The horizontal ruler stands above
// the view, the vertical one at its left; both work only in the page layout.
class PageRuler : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kThickness = 22;

    PageRuler(Qt::Orientation orientation, PagedView* view, QWidget* parent = nullptr);

    Qt::Orientation orientation() const { return m_orientation; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Positions along the ruler (its own coordinates) of the current page's
    // edges and of its text area; empty when the ruler shows no page.
    struct Span
    {
        double pageStart = 0, pageEnd = 0, textStart = 0, textEnd = 0;
        bool valid = false;
    };
    Span span() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    enum class Edge { None, Start, End };

    double offset() const; // ruler coordinate of the view's viewport origin
    double along(const QPoint& pos) const;
    Edge edgeAt(double pos) const;
    double marginFor(Edge edge, double pos) const; // in points
    QString marginText(double points) const;

    Qt::Orientation m_orientation;
    QPointer<PagedView> m_view;
    Edge m_dragging = Edge::None;
    double m_dragPos = 0;
};

} // namespace rt
