#pragma once

#include "richtext/widgets/TextFinder.h"

#include <QDialog>

class Dialogs;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace rt {

// The find and the replace dialog ("Найти", "Найти и заменить"): searches
// the editor target's text as TextFinder does, telling the user through
// message boxes when the search went round, found nothing, or how many
// matches "Заменить все" replaced.
class FindReplaceDialog : public QDialog
{
    Q_OBJECT

public:
    enum class Mode { Find, Replace };

    static QString findCaption() { return QStringLiteral("Найти"); }
    static QString replaceCaption() { return QStringLiteral("Найти и заменить"); }
    static QString wrappedText()
    {
        return QStringLiteral("Достигнут конец документа. Поиск продолжен с начала.");
    }
    static QString notFoundText(const QString& text)
    {
        return QStringLiteral("Текст «%1» не найден.").arg(text);
    }
    static QString replacedText(int replaced, int refused);
    static QString refusedText() { return QStringLiteral("Этот текст защищён от изменения."); }

    FindReplaceDialog(Mode mode, TextFinder& finder, Dialogs& dialogs, QWidget* parent = nullptr);

    void setSearch(const QString& text, const TextFinder::Options& options);
    QString searchText() const;
    QString replacementText() const;
    TextFinder::Options options() const;

    // The commands of the buttons (also for F3 outside the dialog).
    static TextFinder::Found findNextReporting(TextFinder& finder, Dialogs& dialogs, QWidget* parent,
                                               const QString& text, const TextFinder::Options& options);
    void findNext();
    void replace();
    void replaceAll();

Q_SIGNALS:
    // The search text or options changed (for "find next" after closing).
    void searchChanged(const QString& text, const rt::TextFinder::Options& options);

private:
    void updateButtons();

    Mode m_mode;
    TextFinder& m_finder;
    Dialogs& m_dialogs;
    QLineEdit* m_find = nullptr;
    QLineEdit* m_replace = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_wholeWord = nullptr;
    QPushButton* m_findButton = nullptr;
    QPushButton* m_replaceButton = nullptr;
    QPushButton* m_replaceAllButton = nullptr;
};

} // namespace rt
