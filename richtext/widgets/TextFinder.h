#pragma once

#include <QString>

namespace rt {

class EditorTarget;

// Find and replace over the documents of an editor target, in their order
// (the cells of a table row by row, or the one flow document). Matches in
// documents the target keeps unchanged, or holding protected text, are
// found but never replaced.
class TextFinder
{
public:
    struct Options
    {
        bool matchCase = false;
        bool wholeWord = false;

        friend bool operator==(const Options&, const Options&) = default;
    };

    enum class Found {
        Yes,
        AfterWrap, // found only after passing the end and starting over
        No,
    };

    enum class Replaced {
        Yes,
        Refused, // the selected match is protected or in a cell kept unchanged
        NoMatch, // the selection was not a match: nothing replaced
    };

    struct ReplaceAllResult
    {
        int replaced = 0;
        int refused = 0;
    };

    explicit TextFinder(EditorTarget& target) : m_target(target) {}

    // Selects the next match after the current selection, going on from the
    // start when the end is reached. Matches the editor will not show (a cell
    // that may not be edited) are passed over.
    Found findNext(const QString& text, const Options& options);
    // Replaces the selection when it is a match that may be changed (one
    // undo step). The caller then looks for the next one.
    Replaced replaceSelection(const QString& text, const QString& with, const Options& options);
    // Replaces every match that may be changed; one undo step.
    ReplaceAllResult replaceAll(const QString& text, const QString& with, const Options& options);

private:
    EditorTarget& m_target;
};

} // namespace rt
