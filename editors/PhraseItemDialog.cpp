/*
 * A one-line input dialog used by the phrase menu editor. showFor sets the mode and text and shows
 * the window without blocking. OK, by button or Enter, takes the text, clears the field, closes
 * and then emits phraseEntered. Cancel and Escape only clear and close.
 */
#include "PhraseItemDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// CustomizeWindowHint with only WindowTitleHint asks for a title bar without the usual window
// buttons.
TForm3::TForm3(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Редактирование пункта меню"));
    setWindowModality(Qt::ApplicationModal);

    Label1 = new QLabel(QStringLiteral("Введите или измените текст:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setMinimumWidth(480);
    Label1->setBuddy(Edit1);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setEnabled(false);
    BitBtn2 =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Отмена"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Enter belongs to the field (it runs "OK" itself); no button may take
    // it as the dialog's default a second time.
    for (QPushButton* button : {BitBtn1, BitBtn2}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // Fixes the dialog at the size its contents need, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(Edit1, &QLineEdit::textChanged, this, &TForm3::Edit1Changed);
    // Enter runs OK even while the button is disabled, so an empty text can still be handed over
    // this way.
    connect(Edit1, &QLineEdit::returnPressed, this, &TForm3::BitBtn1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm3::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm3::BitBtn2Click);
}

void TForm3::showFor(Mode mode, const QString& text)
{
    m_mode = mode;
    Edit1->setText(text);
    // Sets the state of OK directly for the new text rather than relying on textChanged.
    Edit1Changed();
    show();
    raise();
    activateWindow();
    Edit1->setFocus();
}

void TForm3::Edit1Changed()
{
    BitBtn1->setEnabled(!Edit1->text().isEmpty());
}

void TForm3::BitBtn1Click()
{
    // Ignores a returnPressed that arrives after the dialog is hidden, so the phrase cannot be
    // handed over twice.
    if (!isVisible())
        return;
    // Copied before the field is cleared; the dialog is closed before the signal, so the receiver
    // sees it already hidden.
    const QString text = Edit1->text();
    Edit1->clear();
    done(Accepted);
    Q_EMIT phraseEntered(m_mode, text);
}

void TForm3::BitBtn2Click()
{
    Edit1->clear();
    done(Rejected);
}

void TForm3::reject()
{
    // Escape goes through BitBtn2Click, which calls done() rather than reject(), so there is no
    // recursion.
    BitBtn2Click();
}
