#pragma once

#include "formats/TitlePageData.h"

#include "richtext/model/Document.h"

#include <functional>

class GeneralView;
class TForm13;
struct TPaperSetting;

// The composition of the general view from the open card's windows: the
// steps are CardComposer's (compose/), on the document model; this class
// only gathers the three sources (title template window, title page, lesson
// table), leaves the filled title part in the template window's work copy
// and hands the result to the general view with the card's page settings.
class Composition
{
public:
    using TitlePageSource = std::function<TitlePageData()>;
    using TableSource = std::function<rt::Document()>;

    Composition(TForm13& titleEditor, GeneralView& generalView, TitlePageSource titlePage,
                TableSource lessonTable = {});

    // Until a lesson table is connected the general view holds the title part alone.
    void setLessonTableSource(TableSource lessonTable) { m_lessonTable = std::move(lessonTable); }

    // Rebuilds the work copy and the general view from the current title
    // template, title page, lesson table and page settings.
    void UpdateScaleRichView(const TPaperSetting& SetPaper);

private:
    TForm13& m_titleEditor;
    GeneralView& m_generalView;
    TitlePageSource m_titlePage;
    TableSource m_lessonTable;
};
