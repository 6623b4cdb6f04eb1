#pragma once

#include "LessonFigures.h"

#include <QList>
#include <QWidget>

#include <array>

class LessonTable;
class QComboBox;
class QLabel;
class QTimer;
class QToolButton;

// The strip under the lesson table: the time budget ("Время: 38 из 45 мин",
// red when the stages take longer than the lesson, the stages without time
// beside it and in the tooltip), the four groups of planned results
// (Л, Р, П, К), each marked as planned in some stage or not, and the lesson's
// length ("Длительность урока"). The figures follow every change of the
// table; changes that come in a burst are counted once. A click on a group
// puts the caret into that group's column: where it is first planned, or in
// the first stage when no stage plans it yet.
class LessonPlanStrip : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDefaultLength = 45;
    // The lengths offered, in minutes.
    static const QList<int>& lessonLengths();
    static bool isLessonLength(int minutes) { return lessonLengths().contains(minutes); }

    explicit LessonPlanStrip(LessonTable& table, QWidget* parent = nullptr);
    ~LessonPlanStrip() override;

    QLabel* TimeLabel = nullptr;    // "Время: 38 из 45 мин"
    QLabel* MissingLabel = nullptr; // "без времени: этапы 4, 7"
    std::array<QToolButton*, LessonFigures::kGroupCount> GroupButtons{};
    QComboBox* LengthBox = nullptr; // "Длительность урока"

    int lessonLength() const { return m_length; }
    // Shows a length (one of lessonLengths(), else the default) without
    // reporting it as the user's choice.
    void setLessonLength(int minutes);

    // The figures as last shown.
    const LessonFigures& figures() const { return m_figures; }
    // Counts the table now and shows the result.
    void refresh();

    // Puts the caret into the column of a group (see the class comment).
    void goToGroup(int group);

Q_SIGNALS:
    // The user chose another lesson length in the strip.
    void lessonLengthChosen(int minutes);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRefresh();
    void display(const LessonFigures& figures);

    LessonTable& m_table;
    QTimer* m_pending = nullptr;
    LessonFigures m_figures;
    int m_length = kDefaultLength;
    bool m_dirty = true;
};
