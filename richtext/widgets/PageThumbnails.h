#pragma once

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <QPointer>

namespace rt {

class PagedView;

// The page scroller beside a paged view: a column of small pictures of the
// pages with their numbers. The view's current page is marked and kept in
// sight; a click on a picture brings that page into the view. Pictures are
// painted by the same page painter as the view, only when they come into
// sight, and kept until the pages change.
class PageThumbnails : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int kMargin = 10;
    static constexpr int kCaption = 16;

    explicit PageThumbnails(PagedView* view, QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(170, 300); }
    // The picture of a page in viewport coordinates.
    QRect thumbnailRect(int page) const;
    int thumbnailAt(const QPoint& viewportPos) const; // -1 off the pictures

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QSize thumbnailSize() const;
    int stride() const;
    void relayout();
    void followCurrentPage(int page);
    QPixmap thumbnail(int page);

    QPointer<PagedView> m_view;
    QHash<int, QPixmap> m_cache;
    quint64 m_cacheRevision = 0;
    QSize m_cacheSize;
};

} // namespace rt
