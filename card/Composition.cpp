/*
 * Rebuilds the general view by filling the title template with the title page data and keeping
 * that filled part as the template window's work copy. It then appends the lesson table when a
 * source is set, and shows the result with the given page settings.
 */
#include "Composition.h"

#include "GeneralView.h"

#include "compose/CardComposer.h"
#include "editors/EditTitle2.h"

Composition::Composition(TForm13& titleEditor, GeneralView& generalView, TitlePageSource titlePage,
                         TableSource lessonTable)
    : m_titleEditor(titleEditor), m_generalView(generalView), m_titlePage(std::move(titlePage)),
      m_lessonTable(std::move(lessonTable))
{}

void Composition::UpdateScaleRichView(const TPaperSetting& SetPaper)
{
    rt::Document title = CardComposer::TitlePart(m_titleEditor.templateDocument(), m_titlePage());
    m_titleEditor.setWorkCopy(title);
    // Without a table source, an empty document goes in its place.
    const rt::Document table = m_lessonTable ? m_lessonTable() : rt::Document();
    m_generalView.ShowComposition(CardComposer::GeneralViewDocument(std::move(title), table), SetPaper);
}
