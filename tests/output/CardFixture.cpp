/*
 * Builds the card the output tests share and writes it to disk. filledCard sets the title page
 * field by field, takes the title template from an editor form that loads Title.tmp from the
 * source tree, generates a lesson table and stores landscape A4 settings with page numbers in
 * their written form. saveCard writes any such card with the password from the freshly loaded
 * program configuration.
 */
#include "CardFixture.h"
#include "common/TestEnv.h"

#include "bench/common/LessonTableGenerator.h"
#include "editors/EditTitle2.h"
#include "formats/PaperSetting.h"
#include "services/ProgramConfig.h"

namespace cardfix {

CardFile filledCard(int stages)
{
    CardFile card;
    TitlePageData& d = card.titlePage;
    d.subject = QStringLiteral("Математика");
    d.schoolClass = QStringLiteral("5");
    d.date = QDate(2026, 9, 14);
    d.topic = kTopic;
    d.lessonType = QStringLiteral("Урок усвоения новых знаний");
    d.rows[TitlePageData::Educational][0] = QStringLiteral("Сформировать понятие о сложении дробей");
    d.counts = {1, 0, 0, 0};
    d.computer = true;

    TForm13 titleEditor;
    titleEditor.LoadTemplate(TestEnv::sourceDir() + QStringLiteral("/data/Title.tmp"));
    card.titleTemplate = titleEditor.templateDocument();
    // Only the first of the three generator values comes from the caller; 3 and 7 are fixed for
    // every card.
    card.table = benchgen::makeLessonTable({stages, 3, 7});

    TPaperSetting paper = TPaperSetting::fileDefaults();
    paper.OrientationPaper = QStringLiteral("Landscape");
    paper.PaperFormat = QStringLiteral("A4");
    paper.NumPageNoVisible = true;
    card.paperSet = PaperSetting::write(paper);
    return card;
}

bool saveCard(const CardFile& card, const QString& path)
{
    return card.save(path, ProgramConfig::load().cardPassword());
}

} // namespace cardfix
