#pragma once

#include "richtext/spelling/SpellWords.h"
#include "richtext/spelling/SpellingTarget.h"

#include <QDialog>

class Dialogs;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace rt {

class SpellChecker;

// The spelling check a user starts ("Проверка орфографии"): walks the
// misspelled words of a target in order, from its start position round to
// it again, showing each in its context with suggestions.
class SpellingDialog : public QDialog
{
    Q_OBJECT
public:
    static QString caption() { return QStringLiteral("Проверка орфографии"); }
    static QString finishedText() { return QStringLiteral("Проверка орфографии завершена."); }
    static QString unavailableText()
    {
        return QStringLiteral("Словари для проверки орфографии не найдены. Проверка орфографии недоступна.");
    }

    // The whole command: waits for the dictionaries, tells the user when
    // spelling is off or nothing is misspelled, and otherwise runs the dialog
    // through `dialogs`.
    static void run(SpellChecker& checker, SpellingTarget& target, Dialogs& dialogs, QWidget* parent);

    SpellingDialog(SpellChecker& checker, SpellingTarget& target, Dialogs& dialogs,
                   QWidget* parent = nullptr);

    // Moves to the first misspelled word; false when there is none.
    bool start();
    // The misspelled word on show (empty when the walk is over).
    QString currentWord() const { return m_current.text; }
    SpellingTarget::Position currentPosition() const { return {m_range, m_current.start}; }

private:
    void skip();
    void skipAll();
    void replaceOne();
    void replaceAll();
    void addToDictionary();
    void advance();
    bool findNext();
    void showCurrent();
    void updateButtons();

    SpellChecker& m_checker;
    SpellingTarget& m_target;
    Dialogs& m_dialogs;

    SpellingTarget::Position m_start; // where the walk began (a word start)
    int m_range = 0;                  // the walk's place: range, and offset
    int m_offset = 0;                 // of the next word to look at
    bool m_wrapped = false;
    SpellWord m_current;

    QTextEdit* m_context = nullptr;
    QLineEdit* m_replacement = nullptr;
    QListWidget* m_suggestions = nullptr;
    QPushButton* m_replaceButton = nullptr;
    QPushButton* m_replaceAllButton = nullptr;
};

} // namespace rt
