#pragma once

#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QWidget>

class TitlePage;

namespace rt {
class SpellChecker;
class TableEditor;
} // namespace rt

// One thing a card check found, and where it is.
struct CardFinding
{
    enum class Part { TitlePage, Table, Spelling };

    Part part = Part::TitlePage;
    QString text;
    // Where "Перейти" goes: a field of the title page, or a cell of the
    // lesson table (with a word selected in it when `length` > 0). Neither
    // for a finding about the table as a whole.
    QPointer<QWidget> field;
    int row = -1;
    int col = -1;
    int from = 0;
    int length = 0;

    bool isInTable() const { return row >= 0 && col >= 0; }
    bool canGo() const { return field || isInTable(); }
};
Q_DECLARE_METATYPE(CardFinding)

// What a teacher usually misses before printing a card: title page fields
// still holding their prompts (subject and class print as placeholders), no
// topic, a purpose group without purposes or with a row left blank, stages
// without a name or time, minutes off the lesson's length by more than five,
// a group of planned results (УУД) that no stage plans, misspelled words.
// Reads the title page and the lesson table and changes neither.
class CardCheck
{
public:
    // Time off the lesson's length by more than this is a finding.
    static constexpr int kToleranceMinutes = 5;
    // Misspelled words listed at most (each word once).
    static constexpr int kMaxSpellingFindings = 50;

    CardCheck(const TitlePage& titlePage, const rt::TableEditor& table)
        : m_titlePage(titlePage), m_table(table)
    {}

    // Spelling is checked only with a checker (it waits for the
    // dictionaries to load).
    void setSpellChecker(rt::SpellChecker* checker) { m_spell = checker; }
    void setLessonLength(int minutes) { m_length = minutes; }

    // The findings in the order of the card: title page, table, spelling.
    QList<CardFinding> run() const;

    // Column names as the table's header gives them.
    static QString columnName(int col);

private:
    void checkTitlePage(QList<CardFinding>& out) const;
    void checkTable(QList<CardFinding>& out) const;
    void checkSpelling(QList<CardFinding>& out) const;

    const TitlePage& m_titlePage;
    const rt::TableEditor& m_table;
    rt::SpellChecker* m_spell = nullptr;
    int m_length = 45;
};
