#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QListWidget;

// Asks which of the twelve lesson types' stages to put into the lesson
// table, when the title page's "Тип урока" holds its prompt or a type typed
// by hand. The list shows the types of the title page's list; OK is enabled
// once one is chosen, and a double click chooses at once.
class LessonTypeDialog : public QDialog
{
    Q_OBJECT

public:
    // `fieldText`: what the title page's field holds (shown in the question
    // when the teacher typed it).
    explicit LessonTypeDialog(const QString& fieldText, QWidget* parent = nullptr);

    QListWidget* TypeList = nullptr;
    QDialogButtonBox* Buttons = nullptr;

    // The chosen type (its place in the list), -1 while none is.
    int chosenType() const;
};
