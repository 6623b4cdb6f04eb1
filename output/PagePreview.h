#pragma once

#include <QImage>
#include <QWidget>

namespace rt {
class PagedDocument;
}

// The page area of the print preview: one page of a paged document, whole,
// as large as the area allows, on a grey desk, drawn by the document's own
// page painter. The painted page is kept until the page, the area's size or
// the document changes.
class PagePreview : public QWidget
{
    Q_OBJECT

public:
    explicit PagePreview(QWidget* parent = nullptr);

    void setPages(const rt::PagedDocument* pages);
    const rt::PagedDocument* pages() const { return m_pages; }

    // The page shown, from 0.
    void setCurrentPage(int page);
    int currentPage() const { return m_page; }

    // The rectangle the page takes in the widget.
    QRectF pageRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const rt::PagedDocument* m_pages = nullptr;
    int m_page = 0;
    QImage m_image;
    int m_imagePage = -1;
    quint64 m_imageRevision = 0;
};
