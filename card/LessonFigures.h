#pragma once

#include "LessonMinutes.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace rt {
class TableEditor;
}

// What a lesson table adds up to: its stages with their minutes (column 2,
// "Время, мин") against the lesson's length, and which of the four groups of
// planned results (УУД, columns 7 to 10) the stages plan at all.
//
// A stage is a run of body rows under one stage-number cell; a time cell is
// counted once however many sub-stage rows it spans, and time cells of
// sub-stages that have their own add up. Read-only: nothing in the table
// changes, and the cell documents are only read.
struct LessonFigures
{
    static constexpr int kNumberColumn = 0;
    static constexpr int kNameColumn = 1;
    static constexpr int kTimeColumn = 2;
    static constexpr int kGoalColumn = 3;
    static constexpr int kFirstBodyRow = 3;

    // The four groups of planned results, in column order 7 to 10.
    enum Group { Personal, Regulative, Cognitive, Communicative };
    static constexpr int kGroupCount = 4;
    static int groupColumn(int group) { return 7 + group; }
    // "Л", "Р", "П", "К".
    static QString groupLetter(int group);
    // "Личностные", ... as the table's header names the column.
    static QString groupName(int group);

    struct Stage
    {
        int row = 0;                                           // the stage row (its number cell)
        int rows = 1;                                          // rows of the stage, sub-stages included
        QString label;                                         // the stage number as written, else its place
        LessonMinutes::Kind time = LessonMinutes::Kind::Empty; // Read when any time cell was read
        int tenths = 0;                                        // minutes read, in tenths
        QString unreadable;                                    // a time cell's text that holds no number
    };

    int lengthMinutes = 45;
    QList<Stage> stages;
    int totalTenths = 0;
    // Per group: the first row whose cell of the group's column holds text,
    // -1 when no stage plans the group.
    std::array<int, kGroupCount> groupRow = {-1, -1, -1, -1};

    static LessonFigures of(const rt::TableEditor& table, int lengthMinutes);

    // Helpers for whoever reads a lesson table cell by cell.
    // The text a cell shows (a picture stands as U+FFFC).
    static QString cellText(const rt::TableEditor& table, int row, int col);
    // The cell covering (row, col) starts there: a cell spanning several
    // rows or columns is met once.
    static bool startsAt(const rt::TableEditor& table, int row, int col);

    bool covers(int group) const { return groupRow[std::size_t(group)] >= 0; }
    // Minutes over the lesson's length, in tenths (negative: time left).
    int overTenths() const { return totalTenths - lengthMinutes * 10; }
    // Labels of the stages without any time.
    QStringList stagesWithoutTime() const;
    // Labels of the stages whose time could not be read, with the text.
    QStringList unreadableTimes() const;

    // "Время: 38 из 45 мин".
    QString timeText() const;
    // "без времени: этап 4" / "без времени: этапы 4, 7"; empty when every
    // stage has its time.
    QString withoutTimeText() const;
    // The figure's details: the lesson's length, the overrun or the time
    // left, the stages without time and the times that could not be read.
    QString timeToolTip() const;

    // "этап 4" or "этапы 4, 7".
    static QString stageList(const QStringList& labels);
};
