#pragma once

#include "richtext/model/Document.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QMenu;
class QToolButton;
struct TPaperSetting;

namespace rt {
class PageRuler;
class PageThumbnails;
class PagedView;
} // namespace rt

// The "Общий вид" tab: the paged general view of the card with its rulers
// and page thumbnails, and the tab's controls (units, thumbnails, page
// numbers, layouts, zoom). It shows what the composition hands it and never
// lets the document be edited; only page-level settings change here.
class GeneralView : public QWidget
{
    Q_OBJECT

public:
    explicit GeneralView(QWidget* parent = nullptr);

    rt::PagedView* SRichViewEdit1 = nullptr;
    QWidget* Panel24 = nullptr; // the thumbnails panel
    rt::PageThumbnails* SRVPageScroll1 = nullptr;
    rt::PageRuler* SclRVRuler1 = nullptr; // horizontal
    rt::PageRuler* SclRVRuler2 = nullptr; // vertical
    QComboBox* ComboBox24 = nullptr;      // "Единицы:"
    QCheckBox* CheckBox5 = nullptr;       // "Включить эскизы"
    QToolButton* ToolButton62 = nullptr;  // page numbers
    QToolButton* DraftLayoutButton = nullptr;
    QToolButton* WebLayoutButton = nullptr;
    QToolButton* PrintLayoutButton = nullptr;
    QToolButton* ZoomButton = nullptr;

    // The end of a composition: shows `document` with the page settings
    // applied, laid out once, in the page-preview display.
    void ShowComposition(rt::Document document, const TPaperSetting& SetPaper);
    // The composed general view as shown (what autosave and export write).
    const rt::Document& document() const;

    // Handlers of the tab's controls.
    void ComboBox24Click();
    void CheckBox5Click();
    void ToolButton62Click();

Q_SIGNALS:
    // The user changed the card's page settings here: the page numbers
    // button, a ruler, the page setup dialog. Compositions, the units box,
    // zoom, layouts and thumbnails change nothing of the card.
    void changed();

private:
    QWidget* buildToolbar();
    QToolButton* toolButton(const char* name, const QString& icon, const QString& hint);
    void syncZoomText(double percent);

    bool m_composing = false;
};
