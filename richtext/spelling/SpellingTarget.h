#pragma once

#include <QString>

namespace rt {

// What the spelling dialog checks: a text cut into ranges that it walks in
// order (for a table, its cells row by row; for a flow text, its
// paragraphs). Offsets are in UTF-16 units of rangeText().
class SpellingTarget
{
public:
    struct Position
    {
        int range = 0;
        int offset = 0;
    };

    virtual ~SpellingTarget() = default;

    virtual int rangeCount() const = 0;
    virtual QString rangeText(int range) const = 0;

    // Where the check starts (usually the caret); the walk wraps around to
    // the beginning and ends where it started.
    virtual Position startPosition() const { return {}; }

    // Shows the word to the user: selects it and scrolls it into view.
    virtual void select(int range, int offset, int length) = 0;

    // Replaces `length` characters at `offset` in the character format of
    // the replaced text, as one undo step (or as part of the open batch).
    // False when that text may not be changed (protected): nothing changes.
    virtual bool replace(int range, int offset, int length, const QString& text) = 0;

    // Replacements between these two calls form one undo step ("Заменить все").
    virtual void beginBatch() {}
    virtual void endBatch() {}
};

} // namespace rt
