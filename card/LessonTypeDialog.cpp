/*
 * Builds a question label, a list of the `StagePresets` type names and an OK/Cancel box, all in
 * one vertical layout. OK stays disabled until the list has a current row, and a double click
 * accepts directly. After the dialog closes, `chosenType` reads the current row.
 */
#include "LessonTypeDialog.h"

#include "StagePresets.h"
#include "formats/TitlePageData.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

LessonTypeDialog::LessonTypeDialog(const QString& fieldText, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LessonTypeDialog"));
    setWindowTitle(QStringLiteral("Этапы по типу урока"));
    auto* layout = new QVBoxLayout(this);

    const QString typed = fieldText.simplified();
    // Whitespace is simplified before the comparison. Empty text and the title page's prompt both
    // count as "no type chosen"; any other text is quoted back to the user.
    const bool prompt = typed.isEmpty() || typed == TitlePageData::LessonTypePrompt;
    QString text =
        prompt ? QStringLiteral("На титульной странице не выбран тип урока.")
               : QStringLiteral("Тип урока «%1» на титульной странице не из списка типов.").arg(typed);
    text += QStringLiteral(" Выберите тип урока, этапы которого нужно внести в таблицу:");
    auto* question = new QLabel(text, this);
    question->setObjectName(QStringLiteral("QuestionLabel"));
    question->setWordWrap(true);
    layout->addWidget(question);

    TypeList = new QListWidget(this);
    TypeList->setObjectName(QStringLiteral("TypeList"));
    // Rows follow `StagePresets` index order, so a row number is directly a type index.
    for (int i = 0; i < StagePresets::kTypeCount; ++i)
        TypeList->addItem(StagePresets::typeName(i));
    TypeList->setMinimumWidth(TypeList->sizeHintForColumn(0) + 40);
    // Row 0's height stands for every row; the extra row leaves slack so all types show without
    // scrolling.
    TypeList->setMinimumHeight(TypeList->sizeHintForRow(0) * (StagePresets::kTypeCount + 1));
    layout->addWidget(TypeList);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Внести этапы"));
    Buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    // Starts disabled because a fresh list has no current row; the `currentRowChanged` connection
    // enables it.
    Buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    layout->addWidget(Buttons);

    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(TypeList, &QListWidget::currentRowChanged, this,
            [this](int row) { Buttons->button(QDialogButtonBox::Ok)->setEnabled(row >= 0); });
    connect(TypeList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

int LessonTypeDialog::chosenType() const
{
    // -1 when no row is current.
    return TypeList->currentRow();
}
