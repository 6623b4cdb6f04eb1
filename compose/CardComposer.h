#pragma once

#include "formats/TitlePageData.h"

#include "richtext/model/Document.h"

#include <QFont>
#include <QString>

namespace rt {
class PagedDocument;
}

struct TPaperSetting;

// The composition of a card on the document model: the card's title template
// with its placeholders filled from the title page, then the lesson table on
// a page of its own, laid out with the card's page settings. The title
// template itself is never changed: the steps work on a copy made through
// the document format in memory.
class CardComposer
{
public:
    // Placeholders of the title template and the labels deleted with them.
    static inline const QString kSubject = QStringLiteral("название_предмета");
    static inline const QString kClass = QStringLiteral("№№");
    static inline const QString kLessonNumber = QStringLiteral("%%");
    static inline const QString kDate = QStringLiteral("дд.мм.гггг");
    static inline const QString kTopic =
        QStringLiteral("Вместо этого текста будет отображена тема вашего урока");
    static inline const QString kLessonType = QStringLiteral("Тип проводимого урока");
    static inline const QString kLessonTypeLabel = QStringLiteral("Тип урока: ");
    static inline const QString kEducational = QStringLiteral("Образовательная_Цель %1");
    static inline const QString kDevelopmental = QStringLiteral("Развивающая_Цель %1");
    static inline const QString kUpbringing = QStringLiteral("Воспитательная_Цель %1");
    static inline const QString kCrossLinks =
        QStringLiteral("Список межпредметных связей, задействованных при проведения урока");
    static inline const QString kCrossLinksLabel = QStringLiteral("Межпредметные связи:");
    static inline const QString kDidactic = QStringLiteral("Список дидактических средств");
    static inline const QString kDidacticLabel = QStringLiteral("Дидактические средства:");
    static inline const QString kFormsOfWork = QStringLiteral("Список форм работы на уроке");
    static inline const QString kFormsOfWorkLabel = QStringLiteral("Формы работы на уроке:");
    static inline const QString kEquipment =
        QStringLiteral("Список оборудования для задействования на уроке");
    static inline const QString kEquipmentLabel = QStringLiteral("Оборудование: ");

    // Replaces every occurrence of `FindWord` (any letter case, inside one
    // run of uniform formatting) by `ReplaceWord` in the formatting of what
    // it replaces; an empty `ReplaceWord` deletes the occurrences.
    static void StagingInTitle(rt::Document& workCopy, const QString& FindWord, const QString& ReplaceWord);
    // Removes the empty paragraphs of a body and of the cells of its tables;
    // a body or cell keeps at least one.
    static void DeleteBlankLines(rt::Body& body);
    // Rows 1 to 4 of the forms of work that hold something, joined by ", ".
    static QString FormsOfWorkList(const TitlePageData& data);
    // The ticked equipment in lower case and the free text, joined by ", ".
    static QString EquipmentList(const TitlePageData& data);
    // Every placeholder, in its fixed order, by its rule.
    static void FillPlaceholders(rt::Document& workCopy, const TitlePageData& data);
    // Steps 1 to 3: the template copied through memory, filled, blank lines removed.
    static rt::Document TitlePart(const rt::Document& titleTemplate, const TitlePageData& data);
    // Steps 4 to 6: the lesson table behind the title part, on a new page,
    // marked to take the text width of the page. A title part with nothing
    // in it (no template) is left out.
    static rt::Document GeneralViewDocument(rt::Document titlePart, const rt::Document& lessonTable);
    // A copy of a document made by writing it in the document format and
    // reading it back, in memory.
    static rt::Document CopyThroughMemory(const rt::Document& document);

    // What the title page form holds once `data` is filled into it, as Open
    // fills it: hidden rows hold the row prompt, the other equipment's text
    // goes with its box, a text is cut to what a line edit holds, and a
    // date the date field cannot show gives today's date.
    static TitlePageData FilledTitlePage(const TitlePageData& data);

    // The font of a card's page numbers: the general view's, the print's and
    // the exports' (the one place it is chosen).
    static QFont PageNumberFont();

    // A card composed on the document model alone, as the editor composes
    // it once Open has put the card into the title page form, the lesson
    // table editor and the title template window: the same steps on what
    // those hold, laid out on `pages` with the card's page settings (margins
    // in centimetres, the general view's unit when it opens). Safe to run on
    // any thread. False, with `pages` untouched, when the lesson table
    // editor would refuse the table.
    static bool ComposeCard(const TitlePageData& titlePage, const rt::Document& lessonTable,
                            const rt::Document& titleTemplate, const TPaperSetting& SetPaper,
                            rt::PagedDocument& pages);
};
