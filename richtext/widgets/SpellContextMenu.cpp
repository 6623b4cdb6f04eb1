/*
 * Builds the spelling actions for a context menu. The text overload checks that the checker is
 * ready and that the word at the offset is misspelled. It then makes one bold action per
 * suggestion, each calling the given Replace, plus a disabled placeholder when there are none and
 * an add-to-dictionary action. The document overload feeds it a block's text and a Replace that
 * edits the document only if that block is unchanged. addToMenu puts the result ahead of the
 * menu's existing actions.
 */
#include "richtext/widgets/SpellContextMenu.h"

#include "richtext/spelling/SpellChecker.h"
#include "richtext/spelling/SpellWords.h"
#include "richtext/widgets/TextDocumentSpellingTarget.h"

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>

namespace rt {

QList<QAction*> SpellContextMenu::actions(SpellChecker& checker, const QString& text, int offset,
                                          const Replace& replace, QObject* parent, int maxSuggestions)
{
    QList<QAction*> list;
    if (checker.state() != SpellChecker::State::Ready)
        return list;
    const SpellWord word = SpellWords::wordAt(text, offset);
    // A zero length means there is no word at that offset; a correct word gives no actions either.
    if (word.length == 0 || checker.isCorrect(word.text))
        return list;

    const QStringList suggestions = checker.suggestions(word.text, maxSuggestions);
    for (const QString& suggestion : suggestions) {
        auto* action = new QAction(suggestion, parent);
        QFont bold = action->font();
        bold.setBold(true);
        action->setFont(bold);
        // The word and the suggestion are copied into the lambda, so a later click replaces at the
        // offsets the word had when the menu was built.
        QObject::connect(action, &QAction::triggered, action,
                         [replace, word, suggestion] { replace(word.start, word.length, suggestion); });
        list.append(action);
    }
    if (suggestions.isEmpty()) {
        auto* none = new QAction(QStringLiteral("(нет вариантов)"), parent);
        none->setEnabled(false);
        list.append(none);
    }
    auto* add = new QAction(QStringLiteral("Добавить в словарь"), parent);
    add->setObjectName(QStringLiteral("SpellAddToDictionary"));
    // The guard makes a click that comes after the checker is destroyed do nothing.
    QPointer<SpellChecker> guard(&checker);
    const QString written = word.text;
    QObject::connect(add, &QAction::triggered, add, [guard, written] {
        if (guard)
            guard->addToDictionary(written);
    });
    list.append(add);
    return list;
}

QList<QAction*> SpellContextMenu::actions(SpellChecker& checker, QTextDocument* document, int position,
                                          QObject* parent, int maxSuggestions)
{
    if (!document)
        return {};
    const QTextBlock block = document->findBlock(position);
    if (!block.isValid())
        return {};
    const QString text = block.text();
    QPointer<QTextDocument> doc(document);
    const int blockNumber = block.blockNumber();
    const int blockStart = block.position();
    auto replace = [doc, blockNumber, blockStart, text](int offset, int length, const QString& replacement) {
        // The document may have changed while the menu was open.
        if (!doc)
            return;
        const QTextBlock now = doc->findBlockByNumber(blockNumber);
        // A moved or edited block would make the captured offsets wrong, so the replacement is
        // dropped.
        if (now.position() != blockStart || now.text() != text)
            return;
        TextDocumentSpellingTarget(doc).replace(blockNumber, offset, length, replacement);
    };
    // Offsets are relative to the block: position 57 in a block starting at 50 looks at offset 7.
    return actions(checker, text, position - blockStart, replace, parent, maxSuggestions);
}

bool SpellContextMenu::addToMenu(QMenu* menu, SpellChecker& checker, QTextDocument* document, int position,
                                 int maxSuggestions)
{
    const QList<QAction*> list = actions(checker, document, position, menu, maxSuggestions);
    if (list.isEmpty())
        return false;
    // value(0) is null for an empty menu; the actions are then appended and no separator is added.
    QAction* first = menu->actions().value(0);
    menu->insertActions(first, list);
    if (first)
        menu->insertSeparator(first);
    return true;
}

} // namespace rt
