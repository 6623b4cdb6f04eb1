#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// TForm3 (a legacy name, docs/NAMES.md): the phrase item dialog of the phrase menu editor.
// The small dialog of the phrase menu editor in which one phrase is typed:
// a new phrase ("add") or the text of the phrase being changed ("edit").
// It only hands the typed text over; the editor decides what it changes.
class TForm3 : public QDialog
{
    Q_OBJECT

public:
    enum class Mode { Add, Edit };

    explicit TForm3(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // "OK"
    QPushButton* BitBtn2 = nullptr; // "Отмена"

    // Shows the dialog (window modal over the whole program) with `text` in
    // the field and the caret in it.
    void showFor(Mode mode, const QString& text = QString());
    Mode mode() const { return m_mode; }

    // "OK", also run by Enter in the field whether or not the button is
    // enabled: hands the text over as typed, then clears the field and closes.
    void BitBtn1Click();
    // "Отмена": clears the field and closes; nothing is handed over.
    void BitBtn2Click();

Q_SIGNALS:
    // The text as typed (untrimmed), in the mode the dialog was opened in.
    void phraseEntered(TForm3::Mode mode, const QString& text);

protected:
    // Escape closes as "Отмена" does.
    void reject() override;

private:
    // "OK" is enabled exactly when the field is not empty (blanks count).
    void Edit1Changed();

    Mode m_mode = Mode::Add;
};
