/*
 * Builds a card's general view on the document model. The title template is copied by writing and
 * reading it in the document format, and its placeholders are filled from a title page normalised
 * as the form would hold it. Blank paragraphs are then removed, and the lesson table follows on a
 * new page, marked to fit the text width. ComposeCard runs the chain in order: it checks the
 * lesson table, then builds TitlePart from the flow editor's version of the template, then calls
 * GeneralViewDocument, and only then sets up the target pages. The helpers share no state; each
 * works on its own copy or argument.
 */
#include "CardComposer.h"

#include "PaperPage.h"

#include "formats/PaperSetting.h"
#include "richtext/formats/DocumentReader.h"
#include "richtext/formats/DocumentWriter.h"
#include "richtext/layout/EditorRoundTrip.h"
#include "richtext/layout/PagedDocument.h"
#include "richtext/model/DocumentOps.h"

#include <QBuffer>

#include <algorithm>
#include <array>

namespace {

// Both list builders put this separator behind each item, and withoutTrailingSeparator removes
// exactly one copy of it from the end.
const QString kSeparator = QStringLiteral(", ");

// A joined list loses one trailing separator.
QString withoutTrailingSeparator(QString list)
{
    if (list.endsWith(kSeparator))
        list.chop(kSeparator.size());
    return list;
}

// Whether a body shows anything at all: text, a picture or a table.
bool hasContent(const rt::Body& body)
{
    // Any table counts as content, and so does any paragraph item that is not text, such as a
    // picture. Text counts only when non-empty, so an empty body, or one of empty paragraphs,
    // gives false.
    for (const rt::Block& block : body) {
        if (block.isTable())
            return true;
        for (const rt::Item& item : block.paragraph().items) {
            const auto* text = std::get_if<rt::TextItem>(&item);
            if (!text || !text->text.isEmpty())
                return true;
        }
    }
    return false;
}

} // namespace

void CardComposer::StagingInTitle(rt::Document& workCopy, const QString& FindWord, const QString& ReplaceWord)
{
    rt::replaceAll(workCopy.body, FindWord, ReplaceWord);
}

void CardComposer::DeleteBlankLines(rt::Body& body)
{
    rt::removeBlankParagraphs(body);
}

QString CardComposer::FormsOfWorkList(const TitlePageData& data)
{
    const auto& rows = data.rows[TitlePageData::FormsOfWork];
    QString list;
    // Rows 0 to 2 each carry a separator and row 3 none, so the tail is trimmed afterwards. For
    // example, rows "a", blank, "b", blank give "a, b, " and then "a, b"; with "c" in row 3 the
    // result is "a, b, c".
    for (int i = 0; i < 3; ++i) {
        if (!TitlePageData::isBlankRow(rows[std::size_t(i)]))
            list += rows[std::size_t(i)] + kSeparator;
    }
    if (!TitlePageData::isBlankRow(rows[3]))
        list += rows[3];
    return withoutTrailingSeparator(list);
}

QString CardComposer::EquipmentList(const TitlePageData& data)
{
    QString list;
    // Each ticked box adds its word with a separator: computer and projector alone give
    // "компьютер, проектор, ", which is trimmed to "компьютер, проектор". The free text comes
    // last, without one.
    if (data.computer)
        list += QStringLiteral("компьютер, ");
    if (data.projector)
        list += QStringLiteral("проектор, ");
    if (data.whiteboard)
        list += QStringLiteral("интерактивная доска, ");
    if (data.other)
        list += data.otherText;
    return withoutTrailingSeparator(list);
}

void CardComposer::FillPlaceholders(rt::Document& work, const TitlePageData& data)
{
    // A prompt text leaves its placeholder visible; an empty field deletes it.
    if (data.subject != TitlePageData::SubjectPrompt)
        StagingInTitle(work, kSubject, data.subject);
    if (data.schoolClass != TitlePageData::ClassPrompt)
        StagingInTitle(work, kClass, data.schoolClass);
    StagingInTitle(work, kLessonNumber, data.lessonNumber);
    StagingInTitle(work, kDate, data.dateText());
    StagingInTitle(work, kTopic, data.topic);

    // Without a chosen type, the label is deleted before the placeholder, so the line loses both;
    // a chosen type keeps the label.
    if (data.lessonType.isEmpty() || data.lessonType == TitlePageData::LessonTypePrompt) {
        StagingInTitle(work, kLessonTypeLabel, QString());
        StagingInTitle(work, kLessonType, QString());
    } else {
        StagingInTitle(work, kLessonType, data.lessonType);
    }

    const std::array<std::pair<TitlePageData::Group, const QString*>, 3> purposes = {{
        {TitlePageData::Educational, &kEducational},
        {TitlePageData::Developmental, &kDevelopmental},
        {TitlePageData::Upbringing, &kUpbringing},
    }};
    // Placeholders are numbered from 1, so row 0 of the educational group fills
    // "Образовательная_Цель 1". Every row up to the group's maximum is replaced, and blank rows
    // are replaced by nothing, so unused placeholders vanish.
    for (const auto& [group, placeholder] : purposes) {
        for (int row = 0; row < TitlePageData::MaxRows[group]; ++row) {
            const QString& text = data.rows[group][std::size_t(row)];
            StagingInTitle(work, placeholder->arg(row + 1),
                           TitlePageData::isBlankRow(text) ? QString() : text);
        }
    }

    // A list left empty takes its label along.
    const auto labelled = [&](const QString& label, const QString& placeholder, const QString& value) {
        if (value.isEmpty())
            StagingInTitle(work, label, QString());
        StagingInTitle(work, placeholder, value);
    };
    labelled(kCrossLinksLabel, kCrossLinks, data.crossLinks);
    labelled(kDidacticLabel, kDidactic, data.didacticMeans);
    labelled(kFormsOfWorkLabel, kFormsOfWork, FormsOfWorkList(data));
    labelled(kEquipmentLabel, kEquipment, EquipmentList(data));
}

rt::Document CardComposer::CopyThroughMemory(const rt::Document& document)
{
    // The buffer is written, rewound with seek(0) and read from its start; without the seek, the
    // reader would begin at the end of the written data.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    rt::DocumentWriter writer;
    rt::Document copy;
    if (writer.write(document, &buffer)) {
        buffer.seek(0);
        rt::DocumentReader reader;
        if (reader.read(&buffer, copy))
            return copy;
    }
    // Only a document beyond the format's limits gets here; a plain copy
    // is the same document.
    return document;
}

rt::Document CardComposer::TitlePart(const rt::Document& titleTemplate, const TitlePageData& data)
{
    // Blank lines are removed only after filling, so paragraphs left empty by deleted placeholders
    // and labels go as well.
    rt::Document work = CopyThroughMemory(titleTemplate);
    FillPlaceholders(work, data);
    DeleteBlankLines(work.body);
    return work;
}

namespace {

// The lesson table takes the text width of whatever page it is laid out on:
// its template's column widths are proportions.
void fitLessonTable(rt::Body& body, std::size_t at)
{
    if (at < body.size() && body[at].isTable())
        body[at].table().fitToWidth = true;
}

} // namespace

rt::Document CardComposer::GeneralViewDocument(rt::Document titlePart, const rt::Document& lessonTable)
{
    // A title part with no visible content is dropped, and the lesson table becomes the whole
    // document.
    if (!hasContent(titlePart.body)) {
        rt::Document alone = lessonTable; // no title template: the lesson table alone
        fitLessonTable(alone.body, 0);
        return alone;
    }
    // This is taken before the append, because the table's first block is expected at the title's
    // old size. If no table stands there, fitLessonTable leaves the body untouched.
    const std::size_t tableAt = titlePart.body.size();
    rt::appendDocument(titlePart, lessonTable, /*pageBreakBefore=*/true);
    fitLessonTable(titlePart.body, tableAt);
    return titlePart;
}

TitlePageData CardComposer::FilledTitlePage(const TitlePageData& data)
{
    // A line edit's default maximum length; the form sets no other.
    constexpr int kLineEditLength = 32767;
    const auto field = [](const QString& text) { return text.left(kLineEditLength); };
    // The range of a date field.
    const QDate firstDate(1752, 9, 14);
    const QDate lastDate(9999, 12, 31);

    TitlePageData d;
    d.subject = field(data.subject);
    d.schoolClass = field(data.schoolClass);
    d.lessonNumber = field(data.lessonNumber);
    // A valid date outside the field's range moves to the nearest end, e.g. 1700-01-01 becomes
    // 1752-09-14. An invalid date leaves d.date as a default TitlePageData holds it.
    if (data.date.isValid())
        d.date = std::clamp(data.date, firstDate, lastDate);
    d.topic = field(data.topic);
    d.lessonType = field(data.lessonType);
    d.crossLinks = field(data.crossLinks);
    d.didacticMeans = field(data.didacticMeans);
    for (int group = 0; group < TitlePageData::GroupCount; ++group) {
        // Counts are clamped to 0…MaxRows, e.g. 9 for a group of at most 5 rows becomes 5. Only
        // that many rows are copied; the rest keep d's defaults.
        d.counts[group] = std::clamp(data.counts[group], 0, TitlePageData::MaxRows[group]);
        for (int i = 0; i < d.counts[group]; ++i)
            d.rows[group][i] = field(data.rows[group][i]);
    }
    d.computer = data.computer;
    d.projector = data.projector;
    d.whiteboard = data.whiteboard;
    d.other = data.other;
    d.otherText = data.other ? field(data.otherText) : QString();
    return d;
}

QFont CardComposer::PageNumberFont()
{
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSize(12);
    return font;
}

bool CardComposer::ComposeCard(const TitlePageData& titlePage, const rt::Document& lessonTable,
                               const rt::Document& titleTemplate, const TPaperSetting& SetPaper,
                               rt::PagedDocument& pages)
{
    // The table is checked first, so a refused table returns false before the title is built or
    // pages is touched.
    const std::optional<rt::Document> table = rt::tableEditorDocument(lessonTable);
    if (!table)
        return false;
    rt::Document title = TitlePart(rt::flowEditorDocument(titleTemplate), FilledTitlePage(titlePage));
    // Starting from the pages' current setup means that whatever the paper setting cannot set,
    // such as an unreadable margin, keeps its present value.
    rt::PageSetup setup = pages.pageSetup();
    PaperPage::applyTo(SetPaper, setup, rt::MeasureUnit::Centimeters);
    pages.setDocument(GeneralViewDocument(std::move(title), *table));
    pages.setPageSetup(setup);
    pages.setPageNumberFont(PageNumberFont());
    pages.setPageNumbersVisible(SetPaper.NumPageNoVisible);
    return true;
}
