#pragma once

#include <QWidget>

class PagePreview;
class QLineEdit;
class QToolBar;
class QToolButton;

namespace rt {
class PagedDocument;
}

// TForm5 (a legacy name, docs/NAMES.md): the print preview window.
// The print preview window: the general view page by page, with a toolbar
// to print, to open the page setup, and to move between pages (previous,
// the page number field, next). It shows the document it is given as that
// document stands; it blocks nothing and closing it only hides it.
class TForm5 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm5(QWidget* mainWindow = nullptr);

    PagePreview* SRVPreview1 = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr; // "Печать"
    QToolButton* ToolButton2 = nullptr; // "Параметры страницы"
    QToolButton* ToolButton4 = nullptr; // "Предыдущая страница"
    QLineEdit* KNumberEdit1 = nullptr;  // page number
    QToolButton* ToolButton5 = nullptr; // "Следующая страница"

    // The number of pages when the preview was last initialized.
    int CountPages = 0;

    void setPages(const rt::PagedDocument* pages);
    // The page shown, from 1.
    int currentPage() const;

    // Shows the window, centred on the main window the first time, or
    // brings it to the front.
    void showPreview();

    // Initialization (each time the window becomes visible and after a page
    // setup change): page 1, page count, buttons and caption.
    void FormShow();
    void ToolButton4Click(); // previous page
    void ToolButton5Click(); // next page
    void KNumberEdit1KeyDown(int key);

Q_SIGNALS:
    void printRequested();
    void pageSetupRequested();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showPage(int page);
    void setCaption();

    QWidget* m_mainWindow;
    bool m_placed = false;
};
