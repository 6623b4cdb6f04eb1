#pragma once

#include <QDate>
#include <QString>

#include <array>

// The title page of a card as plain values: what the form shows, what the
// general view is composed from and what the card file stores. Field texts
// are kept exactly as the form holds them, prompt texts included; readers
// decide with isBlank() what counts as "nothing filled in".
struct TitlePageData
{
    // The four row groups, top to bottom on the form.
    enum Group { Educational = 0, Developmental, Upbringing, FormsOfWork };
    static constexpr int GroupCount = 4;
    static constexpr int MostRows = 5; // room of the largest group
    static constexpr std::array<int, GroupCount> MaxRows = {5, 5, 5, 4};

    // Texts a field holds while nothing was chosen or typed.
    static inline const QString SubjectPrompt = QStringLiteral("Выберите из списка");
    static inline const QString ClassPrompt = QStringLiteral("Выберите");
    static inline const QString LessonTypePrompt = QStringLiteral("Выберите из списка или введите вручную");
    static inline const QString RowPrompt = QStringLiteral("Введите текст или выберите из списка");
    // The lesson number starts at a real value, not at a prompt.
    static inline const QString DefaultLessonNumber = QStringLiteral("1");

    // The date as the form shows it and the card file stores it.
    static inline const QString DateFormat = QStringLiteral("dd.MM.yyyy");

    QString subject = SubjectPrompt;            // ComboBox1
    QString schoolClass = ClassPrompt;          // ComboBox2
    QString lessonNumber = DefaultLessonNumber; // ComboBox15
    QDate date;                                 // DateTimePicker1
    QString topic;                              // Edit1
    QString lessonType = LessonTypePrompt;      // ComboBox6
    QString crossLinks;                         // Edit4
    QString didacticMeans;                      // Edit2

    // Texts of every row of every group, hidden rows included (they hold the
    // row prompt); index 0 is row 1. The forms of work have no fifth row.
    std::array<std::array<QString, MostRows>, GroupCount> rows;
    // Rows shown per group (EduPurpose, DevelopPurpose, ParentPurpose, FormLesson).
    std::array<int, GroupCount> counts = {0, 0, 0, 0};

    bool computer = false;   // CheckBox1
    bool projector = false;  // CheckBox2
    bool whiteboard = false; // CheckBox3
    bool other = false;      // CheckBox4
    QString otherText;       // Edit3

    TitlePageData();

    // The date in the form's format (dd.MM.yyyy).
    QString dateText() const;

    // Empty, or holding the prompt of a purpose or form-of-work row.
    static bool isBlankRow(const QString& text);
    // The texts of the rows of a group that hold something, top to bottom,
    // whether shown or not.
    QStringList filledRows(Group group) const;

    bool operator==(const TitlePageData& other) const = default;
};
