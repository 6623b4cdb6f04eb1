// The main window's lesson planning aids: the time and УУД strip under the
// lesson table, "Этапы по типу урока…" and "Проверить карту…".

#include "Main.h"

#include "MainCommands.h"
#include "card/LessonPlanStrip.h"
#include "card/LessonPlanning.h"
#include "card/LessonTable.h"
#include "card/LessonTableTools.h"
#include "card/StagePresets.h"
#include "services/Settings.h"

#include <QAction>
#include <QBoxLayout>
#include <QTabWidget>
#include <QToolButton>

void TForm1::CreateLessonPlanning()
{
    lessonPlanning = new LessonPlanning(*m_card, m_dialogs, this, TabSheet2, this);
    // The strip goes below the table only if TabSheet2 has a box layout; with any other layout it
    // is not placed.
    if (auto* layout = qobject_cast<QBoxLayout*>(TabSheet2->layout()))
        layout->addWidget(lessonPlanning->strip());
    lessonPlanning->setPresetDir(dataFile(StagePresets::folderName()));
    // LessonPlanning switches tabs through this callback, by index into PageControl1.
    lessonPlanning->setShowTab([this](int tab) { PageControl1->setCurrentIndex(tab); });
    lessonPlanning->setSpellChecker(lessonTools->RVHunSpell1);
    // The length starts from the settings, and lessonLengthChosen writes any newly chosen length
    // back.
    lessonPlanning->setLessonLength(m_settings->lessonLength());
    connect(lessonPlanning, &LessonPlanning::lessonLengthChosen, this,
            [this](int minutes) { m_settings->setLessonLength(minutes); });

    QAction* stages = m_commands->action(MainCommands::StagesByLessonType);
    // The item borrows the icon of the lesson table's SpeedButton5, so lessonTable must already
    // exist.
    stages->setIcon(lessonTable->SpeedButton5->icon());
    // Both items were created disabled, so enabling them here is what makes them usable.
    stages->setEnabled(true);
    connect(stages, &QAction::triggered, lessonPlanning, &LessonPlanning::StagesByLessonType);
    QAction* check = m_commands->action(MainCommands::CheckCard);
    check->setEnabled(true);
    connect(check, &QAction::triggered, lessonPlanning, &LessonPlanning::CheckCard);
}
