#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>
#include <vector>

class QTextDocument;

namespace rt {

// One undo and redo history over many text documents and commands of
// their owner. The documents keep their own undo steps (so typing merges as
// Qt merges it); the history records which document made each step, in
// order, next to the owner's commands, and replays them in that order.
// Groups make several steps one. A document's step is sealed as soon as
// anything else is recorded, so that later typing in it becomes a new step.
// A clean mark remembers the point at which the owner's content was saved:
// undoing or redoing back to it makes the history clean again.
class UndoHistory : public QObject
{
    Q_OBJECT

public:
    // A change the owner has already made; undo and redo put it back and
    // forth.
    class Command
    {
    public:
        virtual ~Command() = default;
        virtual void undo() = 0;
        virtual void redo() = 0;
    };

    explicit UndoHistory(QObject* parent = nullptr);
    ~UndoHistory() override;

    // Records the undo steps of `doc` from now on.
    void watch(QTextDocument* doc);
    // Records an executed command.
    void push(std::unique_ptr<Command> command);

    void beginGroup();
    void endGroup();
    int groupDepth() const { return int(m_open.size()); }

    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }
    void undo();
    void redo();
    // Forgets every step, the documents' own ones too.
    void clear();
    // The next edit of any document starts a step of its own.
    void seal();
    bool isReplaying() const { return m_replaying; }

    // Marks the history as it stands as the saved state (and seals the last
    // step, so that typing after it starts a new one).
    void setClean();
    // Whether the content is where the last setClean() left it: false after
    // any step is recorded, undone or redone away from it, and for good once
    // the mark's step is dropped (a new step after undoing past it, or a
    // clear() while not clean).
    bool isClean() const;

    // The document and position of the last document step replayed by the
    // latest undo or redo (null when it replayed none).
    QTextDocument* lastReplayedDocument() const { return m_lastReplayed; }
    int lastReplayedPosition() const { return m_lastReplayedPos; }

Q_SIGNALS:
    void undoAvailable(bool available);
    void redoAvailable(bool available);
    void cleanChanged(bool clean);

private:
    struct Entry;
    using EntryPtr = std::unique_ptr<Entry>;

    void record(EntryPtr entry);
    void replay(Entry& entry, bool undo);
    void step(std::vector<EntryPtr>& from, std::vector<EntryPtr>& to, bool backwards);
    void dropRedo();
    void announce(bool couldUndo, bool couldRedo, bool wasClean);
    // A new top-level step goes on the undo stack: a clean mark above it
    // (undone steps about to be dropped) can never be reached again.
    void pushStep(EntryPtr entry);
    void onDocumentStep(QTextDocument* doc);

    std::vector<EntryPtr> m_undo;
    std::vector<EntryPtr> m_redo;
    std::vector<EntryPtr> m_open; // groups being recorded, innermost last
    QSet<QTextDocument*> m_watched;
    QPointer<QTextDocument> m_lastDoc; // its last step may still grow by merging
    QPointer<QTextDocument> m_lastReplayed;
    int m_lastReplayedPos = -1;
    bool m_replaying = false;
    int m_cleanIndex = 0; // undo stack depth of the saved state; -1: unreachable
};

} // namespace rt
