/*
 * Counts a lesson table into LessonFigures and phrases the result for the strip. `of` walks the
 * body rows from kFirstBodyRow and opens a stage at each main cell of the number column. It adds
 * the minutes LessonMinutes parses from each time cell that starts on the row, and for each group
 * notes the first row whose cell in that group's column starts there and holds real text. The text
 * methods read only what `of` filled in, so they give something useful only on figures that `of`
 * returned.
 */
#include "LessonFigures.h"

#include "richtext/widgets/TableEditor.h"

#include <QTextDocument>

namespace {

// A null or empty cell document is no text. So is a cell holding only blanks or pictures, so a
// lone picture never marks a group as planned.
bool hasText(const rt::TableEditor& table, int row, int col)
{
    const QTextDocument* doc = table.cellDocument(row, col);
    if (!doc || doc->isEmpty())
        return false;
    const QString text = doc->toPlainText();
    for (QChar c : text) {
        // A picture's placeholder is no text.
        if (!c.isSpace() && c != QChar::ObjectReplacementCharacter)
            return true;
    }
    return false;
}

QString shortened(const QString& text)
{
    QString s = text.simplified();
    // Whitespace is collapsed first. A 30-character text then becomes its first 24 characters plus
    // "…".
    return s.size() > 24 ? s.left(24) + QStringLiteral("…") : s;
}

} // namespace

QString LessonFigures::cellText(const rt::TableEditor& table, int row, int col)
{
    const QTextDocument* doc = table.cellDocument(row, col);
    // A missing cell document reads as an empty string.
    return doc ? doc->toPlainText() : QString();
}

bool LessonFigures::startsAt(const rt::TableEditor& table, int row, int col)
{
    // The cell counts only where its main cell is (row, col) itself, so a span is met on one row
    // and column only.
    const rt::CellPos main = table.GetMainCell(row, col);
    return main.row == row && main.col == col;
}

QString LessonFigures::groupLetter(int group)
{
    static const std::array<QString, kGroupCount> letters = {QStringLiteral("Л"), QStringLiteral("Р"),
                                                             QStringLiteral("П"), QStringLiteral("К")};
    // std::array::at throws std::out_of_range for a group outside 0 to 3.
    return letters.at(std::size_t(group));
}

QString LessonFigures::groupName(int group)
{
    static const std::array<QString, kGroupCount> names = {
        QStringLiteral("Личностные"), QStringLiteral("Регулятивные"), QStringLiteral("Познавательные"),
        QStringLiteral("Коммуникативные")};
    return names.at(std::size_t(group));
}

LessonFigures LessonFigures::of(const rt::TableEditor& table, int lengthMinutes)
{
    LessonFigures f;
    f.lengthMinutes = lengthMinutes;
    // Column 10 (group 3) must exist, so a table with fewer than 11 columns gives no stages, a
    // total of 0 and every group at -1.
    if (!table.hasTable() || table.columnCount() <= groupColumn(kGroupCount - 1))
        return f;
    const int rows = table.rowCount();
    int uncovered = kGroupCount;
    for (int r = kFirstBodyRow; r < rows; ++r) {
        // The first body row always opens a stage. After it, only a row whose number cell is a
        // main cell does; rows covered by a merged number cell join the stage above.
        if (f.stages.isEmpty() || table.isMainCell(r, kNumberColumn)) {
            Stage s;
            s.row = r;
            // The stage row itself is counted by the increment below, so the count starts from 0.
            s.rows = 0;
            s.label = cellText(table, r, kNumberColumn).trimmed();
            if (s.label.isEmpty())
                s.label = QString::number(f.stages.size() + 1);
            f.stages.append(s);
        }
        Stage& stage = f.stages.last();
        ++stage.rows;
        // A time cell merged over three sub-stage rows starts on only one of them, so it is added
        // once.
        if (startsAt(table, r, kTimeColumn)) {
            const QString text = cellText(table, r, kTimeColumn);
            const LessonMinutes m = LessonMinutes::parse(text);
            // "3–5" reads as 50 tenths. It adds to both the stage and the lesson total and marks
            // the stage Read even if an earlier cell was unreadable.
            if (m.isRead()) {
                stage.time = LessonMinutes::Kind::Read;
                stage.tenths += m.tenths;
                f.totalTenths += m.tenths;
            } else if (m.kind == LessonMinutes::Kind::Unreadable) {
                if (stage.time == LessonMinutes::Kind::Empty)
                    stage.time = LessonMinutes::Kind::Unreadable;
                if (stage.unreadable.isEmpty())
                    stage.unreadable = shortened(text);
            }
        }
        // Once all four groups have a row, the column checks are skipped for the remaining rows.
        if (uncovered > 0) {
            for (int g = 0; g < kGroupCount; ++g) {
                const int col = groupColumn(g);
                // The first matching row wins; later rows of the same group are ignored.
                if (f.groupRow[std::size_t(g)] < 0 && startsAt(table, r, col) && hasText(table, r, col)) {
                    f.groupRow[std::size_t(g)] = r;
                    --uncovered;
                }
            }
        }
    }
    return f;
}

QStringList LessonFigures::stagesWithoutTime() const
{
    QStringList out;
    for (const Stage& s : stages) {
        // A stage whose time cells were all unreadable is Unreadable, not Empty, so it is listed
        // by unreadableTimes instead.
        if (s.time == LessonMinutes::Kind::Empty)
            out.append(s.label);
    }
    return out;
}

QStringList LessonFigures::unreadableTimes() const
{
    QStringList out;
    for (const Stage& s : stages) {
        if (!s.unreadable.isEmpty())
            out.append(QStringLiteral("%1 («%2»)").arg(s.label, s.unreadable));
    }
    return out;
}

QString LessonFigures::stageList(const QStringList& labels)
{
    // The singular form is used for exactly one label. Callers pass non-empty lists.
    return (labels.size() == 1 ? QStringLiteral("этап ") : QStringLiteral("этапы ")) +
           labels.join(QStringLiteral(", "));
}

QString LessonFigures::timeText() const
{
    // 385 tenths in a 45-minute lesson read "Время: 38,5 из 45 мин".
    return QStringLiteral("Время: %1 из %2 мин").arg(LessonMinutes::format(totalTenths)).arg(lengthMinutes);
}

QString LessonFigures::withoutTimeText() const
{
    const QStringList missing = stagesWithoutTime();
    return missing.isEmpty() ? QString() : QStringLiteral("без времени: ") + stageList(missing);
}

QString LessonFigures::timeToolTip() const
{
    QStringList lines;
    lines << QStringLiteral("Длительность урока: %1 мин").arg(lengthMinutes);
    // At 20 tenths over, the line reads "на 2 мин". An exact match adds no line.
    const int over = overTenths();
    if (over > 0)
        lines << QStringLiteral("Больше длительности урока на %1 мин").arg(LessonMinutes::format(over));
    else if (over < 0)
        lines << QStringLiteral("Не распределено: %1 мин").arg(LessonMinutes::format(-over));
    const QString missing = withoutTimeText();
    if (!missing.isEmpty())
        lines << missing;
    const QStringList unreadable = unreadableTimes();
    if (!unreadable.isEmpty())
        lines << QStringLiteral("не прочитано как минуты: ") + stageList(unreadable);
    return lines.join(QLatin1Char('\n'));
}
