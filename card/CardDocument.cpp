/*
 * Works out whether the open card differs from its file by combining the states that its parts
 * keep or report, and keeps the card's page settings record in step with the general view. The
 * constructor builds the Composition from callbacks that read the title page and the lesson table,
 * then connects each part's change signal to updateModified and contentChanged. modifiedChanged
 * fires only when the combined state flips, and markSaved clears every source before recomputing.
 */
#include "CardDocument.h"

#include "Composition.h"
#include "GeneralView.h"
#include "LessonTable.h"
#include "PaperSettingView.h"
#include "TitlePage.h"

#include "editors/EditTitle2.h"
#include "richtext/widgets/FlowEditor.h"
#include "richtext/widgets/PagedView.h"
#include "richtext/widgets/TableEditor.h"

#include <QTextDocument>

CardDocument::CardDocument(TitlePage& titlePage, LessonTable& lessonTable, TForm13& titleTemplate,
                           GeneralView& generalView, QObject* parent)
    : QObject(parent), m_titlePage(titlePage), m_lessonTable(lessonTable), m_titleTemplate(titleTemplate),
      m_generalView(generalView)
{
    // The lambdas read the title page and the table when a composition runs, not now.
    m_composition =
        std::make_unique<Composition>(m_titleTemplate, m_generalView, [this] { return m_titlePage.data(); });
    m_composition->setLessonTableSource([this] { return m_lessonTable.RichViewEdit1->toDocument(); });

    // The title page and the general view keep no clean state. Their flags stay set until
    // markSaved, even if the user undoes the change by hand.
    connect(&m_titlePage, &TitlePage::changed, this, [this] {
        m_titlePageChanged = true;
        updateModified();
        Q_EMIT contentChanged();
    });
    connect(&m_generalView, &GeneralView::changed, this, [this] {
        m_pageSettingsChanged = true;
        updateModified();
        Q_EMIT contentChanged();
    });
    rt::TableEditor* table = m_lessonTable.RichViewEdit1;
    // The table and the title template report their own clean state, so undoing back to the saved
    // point can clear the modified state again.
    connect(table, &rt::TableEditor::cleanChanged, this, &CardDocument::updateModified);
    connect(&m_lessonTable, &LessonTable::contentChanged, this, &CardDocument::contentChanged);
    QTextDocument* titleDocument = m_titleTemplate.RichViewEdit1->document();
    connect(titleDocument, &QTextDocument::modificationChanged, this, &CardDocument::updateModified);
    connect(titleDocument, &QTextDocument::contentsChanged, this, &CardDocument::contentChanged);
}

CardDocument::~CardDocument() = default;

bool CardDocument::partsModified() const
{
    return m_titlePageChanged || m_pageSettingsChanged || !m_lessonTable.RichViewEdit1->isClean() ||
           m_titleTemplate.RichViewEdit1->document()->isModified();
}

void CardDocument::updateModified()
{
    const bool modified = m_forcedModified || partsModified();
    // Several edits in a row emit modifiedChanged only once, on the first change from clean.
    if (modified == m_modified)
        return;
    m_modified = modified;
    Q_EMIT modifiedChanged(m_modified);
}

void CardDocument::markSaved()
{
    m_forcedModified = false;
    m_titlePageChanged = false;
    m_pageSettingsChanged = false;
    // Setting the parts clean may call updateModified through their signals along the way. The
    // final call makes sure the result is emitted once every source is clear.
    m_lessonTable.RichViewEdit1->setClean();
    m_titleTemplate.RichViewEdit1->document()->setModified(false);
    updateModified();
}

void CardDocument::markModified()
{
    m_forcedModified = true;
    updateModified();
}

void CardDocument::setFName(const QString& path)
{
    if (path == m_fileName)
        return;
    m_fileName = path;
    Q_EMIT fileNameChanged(m_fileName);
}

void CardDocument::setCaptionName(const QString& fileNameOrPath)
{
    m_captionName = fileNameOrPath;
    Q_EMIT captionNameChanged(m_captionName);
}

void CardDocument::InitSetPaper(bool ReadFile, const QByteArray& paperSetIni)
{
    // With ReadFile the record is parsed from the ini bytes. Otherwise it is taken from the
    // general view's page, with the current record passed in.
    m_paper = ReadFile ? PaperSetting::read(paperSetIni)
                       : PaperSettingView::capture(*m_generalView.SRichViewEdit1, m_paper);
}

void CardDocument::generalViewHidden()
{
    // While m_load is true the general view holds nothing of the user's, so taking its settings
    // would overwrite the record.
    if (!m_load)
        InitSetPaper(false);
}

void CardDocument::UpdateScaleRichView()
{
    // The view's page is taken only when it is the current tab and has been opened. Otherwise the
    // record stands as it is.
    if (!m_load && m_generalViewCurrent)
        InitSetPaper(false);
    UpdateScaleRichViewFromRecord();
}

void CardDocument::UpdateScaleRichViewFromRecord()
{
    m_composition->UpdateScaleRichView(m_paper);
}
