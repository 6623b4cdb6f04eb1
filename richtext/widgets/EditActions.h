#pragma once

#include "richtext/model/Document.h"
#include "richtext/widgets/TextFinder.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>

#include <array>
#include <functional>

class Dialogs;
class QAction;
class QActionGroup;

namespace rt {

class EditorTarget;
class LinkOpener;
class SpellChecker;

// The editing commands of a rich-text editor as actions with Russian texts,
// icons and shortcuts, whose enabled and checked states follow the editor:
// the undo history, the clipboard, cut/copy/paste, inserting pictures,
// hyperlinks (opened with Ctrl+click), "§", symbols and files, find and
// replace, the vertical alignment of table cells, special characters,
// spelling, the table's borders and background, and deleting rows.
// Commands that cannot apply to the target (cell commands on a flow
// editor, typing into a locked one) stay disabled.
class EditActions : public QObject
{
    Q_OBJECT

public:
    enum Id {
        Undo,
        Redo,
        Cut,
        Copy,
        Paste,
        SelectAll,
        InsertPicture,
        InsertHyperlink,
        InsertParagraphSign,
        InsertSymbol,
        InsertFile,
        Find,
        FindNext,
        Replace,
        VAlignDefault,
        VAlignTop,
        VAlignMiddle,
        VAlignBottom,
        ShowSpecialCharacters,
        Spelling,
        TableProperties,
        DeleteSelectedRows,
        IdCount
    };

    EditActions(EditorTarget& target, Dialogs& dialogs, QObject* parent = nullptr);
    ~EditActions() override;

    QAction* action(Id id) const { return m_actions[std::size_t(id)]; }
    EditorTarget& target() const { return m_target; }

    // The checker of "Проверка орфографии" (none: the command says spelling
    // is unavailable).
    void setSpellChecker(SpellChecker* checker);
    // Rows "Удалить выделенные строки" may delete (all when not set).
    void setRowFilter(std::function<bool(int row)> filter) { m_rowFilter = std::move(filter); }

    // The commands, as the actions run them.
    void insertParagraphSign();
    void insertPicture();
    // Inserts a picture file at the caret, telling the user when it cannot
    // be read; true when inserted.
    bool insertPictureFile(const QString& path);
    void insertHyperlink();
    void insertSymbol();
    void insertFile();
    bool insertFileAt(const QString& path);
    void find();
    void findNext();
    void replace();
    void setCellVAlign(VAlign valign);
    void checkSpelling();
    void editTableProperties();
    void deleteSelectedRows();

    // The search "Найти далее" repeats.
    QString searchText() const { return m_searchText; }
    TextFinder::Options searchOptions() const { return m_searchOptions; }
    void setSearch(const QString& text, const TextFinder::Options& options);

public Q_SLOTS:
    void updateStates();

Q_SIGNALS:
    // A command that shows a dialog has finished (the dialog was closed).
    void dialogFinished(QAction* action);

private:
    QAction* make(Id id, const QString& text, const QString& icon, const QString& tip = QString(),
                  const QKeySequence& shortcut = QKeySequence());
    void runSearchDialog(bool replace);

    EditorTarget& m_target;
    Dialogs& m_dialogs;
    std::array<QAction*, IdCount> m_actions{};
    QActionGroup* m_valignGroup = nullptr;
    TextFinder m_finder;
    LinkOpener* m_links = nullptr;
    QPointer<SpellChecker> m_checker;
    std::function<bool(int row)> m_rowFilter;
    QString m_searchText;
    TextFinder::Options m_searchOptions;
    QString m_lastDirectory;
};

} // namespace rt
