#pragma once

#include "StagePresets.h"

#include <QObject>
#include <QString>

#include <functional>

class CardCheckWindow;
class CardDocument;
class Dialogs;
class LessonPlanStrip;
class LessonTable;
class QWidget;
struct CardFinding;

namespace rt {
class SpellChecker;
class TableEditor;
} // namespace rt

// The lesson planning aids of the open card: the time and УУД strip under
// the lesson table, "Этапы по типу урока…" (the standard stages of the title
// page's lesson type put into the table as one undoable step) and
// "Проверить карту…" (what is still missing before printing, each finding
// one click away). Nothing here changes the card file, the composition or
// the outputs: the stages go in through the table's own row commands.
class LessonPlanning : public QObject
{
    Q_OBJECT

public:
    static constexpr int kTitleTab = 0;
    static constexpr int kTableTab = 1;
    using ShowTab = std::function<void(int tab)>;

    // The strip is created as a child of `stripParent` (the caller lays it
    // out); messages and dialogs are parented to `window`.
    LessonPlanning(CardDocument& card, Dialogs& dialogs, QWidget* window, QWidget* stripParent,
                   QObject* parent = nullptr);
    ~LessonPlanning() override;

    LessonPlanStrip* strip() const { return m_strip; }
    CardCheckWindow* checkWindow() const { return m_checkWindow; }

    // The folder of the stage files (the data directory's "LessonTypes").
    void setPresetDir(const QString& dir) { m_presetDir = dir; }
    QString presetPath(int type) const;
    // Shows a tab of the main window (for "Перейти" and after the fill).
    void setShowTab(ShowTab showTab) { m_showTab = std::move(showTab); }
    // The card check spell-checks with it (none: no spelling findings).
    void setSpellChecker(rt::SpellChecker* checker) { m_spell = checker; }

    int lessonLength() const;
    void setLessonLength(int minutes);

    // "Этапы по типу урока…".
    void StagesByLessonType();
    // "Проверить карту…": runs the check and shows the findings window.
    void CheckCard();
    // Shows the place of a finding: the tab, then the field or the cell.
    void goTo(const CardFinding& finding);

    // The table's body replaced by one stage per entry (name, minutes, goal),
    // numbered as add row numbers them, as one undo step. The caret ends in
    // the first stage's teacher-activity cell.
    static void fillStages(LessonTable& table, const QList<StagePresets::Stage>& stages,
                           const QList<int>& minutes);
    // Whether any body cell the teacher writes holds text or a picture.
    static bool hasContent(const rt::TableEditor& table);

Q_SIGNALS:
    // The user chose another lesson length in the strip.
    void lessonLengthChosen(int minutes);

private:
    void runCheck();

    CardDocument& m_card;
    Dialogs& m_dialogs;
    QWidget* m_window;
    LessonPlanStrip* m_strip = nullptr;
    CardCheckWindow* m_checkWindow = nullptr;
    rt::SpellChecker* m_spell = nullptr;
    QString m_presetDir;
    ShowTab m_showTab;
};
