#pragma once

#include <QString>
#include <QStringView>

// The minutes a teacher wrote into a time cell of the lesson table, as the
// time budget reads them: the first number in the text ("5", "5 мин",
// "~5", "до 5"); a range ("3–5", "3-5", "3 — 5") counts its upper end; a
// decimal fraction ("0,5", "2.5") counts to a tenth of a minute. Text
// without any digit ("пять", "по ходу урока") is unreadable; blank text is
// empty. Minutes are kept in tenths so that sums stay exact.
struct LessonMinutes
{
    enum class Kind { Empty, Read, Unreadable };

    // Larger values are taken as this many minutes (a lesson never gets
    // near it, and sums of a few thousand cells cannot overflow).
    static constexpr int kMaxMinutes = 9999;

    Kind kind = Kind::Empty;
    int tenths = 0; // minutes × 10, for Read

    bool isRead() const { return kind == Kind::Read; }

    static LessonMinutes parse(QStringView text);
    // "45", "44,5" (tenths shown only when there are any).
    static QString format(int tenths);

    friend bool operator==(const LessonMinutes&, const LessonMinutes&) = default;
};
