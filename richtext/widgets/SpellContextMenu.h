#pragma once

#include <QList>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QObject;
class QTextDocument;

namespace rt {

class SpellChecker;

// The spelling part of an editor's context menu: for a misspelled word, its
// first suggestions (each replaces the word) and "Добавить в словарь".
class SpellContextMenu
{
public:
    // Replaces `length` characters at `offset` of the text given to actions().
    using Replace = std::function<void(int offset, int length, const QString& text)>;

    static constexpr int kDefaultSuggestions = 5;

    // Actions for the word of `text` at `offset`, parented to `parent`; none
    // when there is no misspelled word there or spelling is off.
    static QList<QAction*> actions(SpellChecker& checker, const QString& text, int offset,
                                   const Replace& replace, QObject* parent,
                                   int maxSuggestions = kDefaultSuggestions);

    // The same for the word at a position of a document; a suggestion
    // replaces the word as one undo step, in the word's own format.
    static QList<QAction*> actions(SpellChecker& checker, QTextDocument* document, int position,
                                   QObject* parent, int maxSuggestions = kDefaultSuggestions);

    // Puts the actions for the word at `position` at the top of `menu`,
    // followed by a separator; false when there were none.
    static bool addToMenu(QMenu* menu, SpellChecker& checker, QTextDocument* document, int position,
                          int maxSuggestions = kDefaultSuggestions);
};

} // namespace rt
