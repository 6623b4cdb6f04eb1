/*
 * Keeps one undo history across several text documents and custom commands. Each watched document
 * reports its own undo steps. These are recorded as entries that point back at the document, while
 * the document itself keeps the actual change; commands are owned by their entries. New entries go
 * into the innermost open group if there is one, otherwise onto the undo stack. Undo and redo move
 * the last entry between the two stacks and replay it. m_cleanIndex is the undo-stack size at
 * which the content counts as saved.
 */
#include "richtext/widgets/UndoHistory.h"

#include <QTextCursor>
#include <QTextDocument>

namespace rt {

// A document step, a command, or a group of entries.
struct UndoHistory::Entry
{
    // A document entry holds no change itself: replay asks the document to undo or redo its latest
    // step, so entries stay in the order the document reported them.
    QPointer<QTextDocument> doc;
    std::unique_ptr<Command> command;
    std::vector<EntryPtr> children;
    // A group has neither a document nor a command; replay only walks its children.
    bool isGroup = false;
};

UndoHistory::UndoHistory(QObject* parent) : QObject(parent) {}

UndoHistory::~UndoHistory()
{
    // Entries may own documents (removed cells): stop listening first.
    for (QTextDocument* doc : std::as_const(m_watched))
        disconnect(doc, nullptr, this, nullptr);
    m_watched.clear();
    m_open.clear();
    m_redo.clear();
    m_undo.clear();
}

void UndoHistory::watch(QTextDocument* doc)
{
    if (!doc || m_watched.contains(doc))
        return;
    m_watched.insert(doc);
    connect(doc, &QTextDocument::undoCommandAdded, this, [this, doc] { onDocumentStep(doc); });
    // A destroyed document leaves the set, so clear() and the destructor never reach it.
    connect(doc, &QObject::destroyed, this, [this, doc] { m_watched.remove(doc); });
}

void UndoHistory::onDocumentStep(QTextDocument* doc)
{
    // Steps a document reports while an entry is being replayed are not recorded again.
    if (m_replaying)
        return;
    auto e = std::make_unique<Entry>();
    e->doc = doc;
    record(std::move(e));
}

void UndoHistory::push(std::unique_ptr<Command> command)
{
    if (!command)
        return;
    auto e = std::make_unique<Entry>();
    e->command = std::move(command);
    record(std::move(e));
}

void UndoHistory::record(EntryPtr entry)
{
    if (m_lastDoc && m_lastDoc != entry->doc)
        m_lastDoc->setModified(false); // seals its last step
    m_lastDoc = entry->doc;
    if (!m_open.empty()) {
        m_open.back()->children.push_back(std::move(entry));
        return;
    }
    pushStep(std::move(entry));
}

void UndoHistory::pushStep(EntryPtr entry)
{
    const bool couldUndo = canUndo(), couldRedo = canRedo(), wasClean = isClean();
    dropRedo();
    // A clean point beyond the current size lay in the redo entries just dropped and can never be
    // reached again. For example, with clean at 3, two undos leave 1 entry, and a new step makes
    // the history unclean for good.
    if (m_cleanIndex > int(m_undo.size()))
        m_cleanIndex = -1;
    m_undo.push_back(std::move(entry));
    announce(couldUndo, couldRedo, wasClean);
}

void UndoHistory::beginGroup()
{
    seal();
    auto g = std::make_unique<Entry>();
    g->isGroup = true;
    m_open.push_back(std::move(g));
}

void UndoHistory::endGroup()
{
    if (m_open.empty())
        return;
    seal();
    EntryPtr g = std::move(m_open.back());
    m_open.pop_back();
    // An empty group is discarded and never becomes an undo step.
    if (g->children.empty())
        return;
    // A nested group becomes a single child of the group around it.
    if (!m_open.empty()) {
        m_open.back()->children.push_back(std::move(g));
        return;
    }
    pushStep(std::move(g));
}

void UndoHistory::seal()
{
    if (m_lastDoc)
        m_lastDoc->setModified(false);
    m_lastDoc = nullptr;
}

void UndoHistory::dropRedo()
{
    // The documents' own redo steps of dropped entries go too.
    std::vector<Entry*> stack;
    for (const EntryPtr& e : m_redo)
        stack.push_back(e.get());
    while (!stack.empty()) {
        Entry* e = stack.back();
        stack.pop_back();
        if (e->doc)
            e->doc->clearUndoRedoStacks(QTextDocument::RedoStack);
        for (const EntryPtr& c : e->children)
            stack.push_back(c.get());
    }
    m_redo.clear();
}

void UndoHistory::replay(Entry& entry, bool undo)
{
    if (entry.doc) {
        QTextCursor c(entry.doc);
        if (undo)
            entry.doc->undo(&c);
        else
            entry.doc->redo(&c);
        entry.doc->setModified(false);
        m_lastReplayed = entry.doc;
        // After the document's undo or redo the cursor sits where the change was; that position is
        // kept for later use.
        m_lastReplayedPos = c.position();
    } else if (entry.command) {
        if (undo)
            entry.command->undo();
        else
            entry.command->redo();
    }
    // Children are undone from last to first and redone from first to last, so changes that build
    // on one another unwind in order.
    if (undo) {
        for (auto it = entry.children.rbegin(); it != entry.children.rend(); ++it)
            replay(**it, true);
    } else {
        for (auto& child : entry.children)
            replay(*child, false);
    }
}

void UndoHistory::undo()
{
    step(m_undo, m_redo, true);
}

void UndoHistory::redo()
{
    step(m_redo, m_undo, false);
}

void UndoHistory::step(std::vector<EntryPtr>& from, std::vector<EntryPtr>& to, bool backwards)
{
    // An open group is closed first so that nothing half-recorded is lost.
    while (!m_open.empty())
        endGroup();
    seal();
    m_lastReplayed = nullptr;
    m_lastReplayedPos = -1;
    if (from.empty())
        return;
    const bool couldUndo = canUndo(), couldRedo = canRedo(), wasClean = isClean();
    EntryPtr e = std::move(from.back());
    from.pop_back();
    m_replaying = true;
    replay(*e, backwards);
    m_replaying = false;
    to.push_back(std::move(e));
    announce(couldUndo, couldRedo, wasClean);
}

void UndoHistory::clear()
{
    const bool couldUndo = canUndo(), couldRedo = canRedo(), wasClean = isClean();
    seal();
    m_open.clear();
    m_undo.clear();
    m_redo.clear();
    // The documents' own stacks are emptied too, keeping them in step with the now empty entry
    // stacks.
    for (QTextDocument* doc : std::as_const(m_watched))
        doc->clearUndoRedoStacks();
    m_lastReplayed = nullptr;
    // The content stays what it is: saved if it was, unsaved for good if not.
    m_cleanIndex = wasClean ? 0 : -1;
    announce(couldUndo, couldRedo, wasClean);
}

void UndoHistory::setClean()
{
    const bool wasClean = isClean();
    seal();
    // Clean now means the current number of undo entries.
    m_cleanIndex = int(m_undo.size());
    announce(canUndo(), canRedo(), wasClean);
}

bool UndoHistory::isClean() const
{
    return m_cleanIndex == int(m_undo.size());
}

void UndoHistory::announce(bool couldUndo, bool couldRedo, bool wasClean)
{
    // Each signal fires only when its value differs from the one captured before the operation.
    if (couldUndo != canUndo())
        Q_EMIT undoAvailable(canUndo());
    if (couldRedo != canRedo())
        Q_EMIT redoAvailable(canRedo());
    if (wasClean != isClean())
        Q_EMIT cleanChanged(isClean());
}

} // namespace rt
