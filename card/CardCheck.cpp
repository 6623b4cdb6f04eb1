/*
 * Checks a lesson card and gathers findings: gaps on the title page, then missing stage names and
 * times, the total time and group coverage in the lesson table, then misspelled words across both.
 * run() calls the three checks in that order and each appends to one list, so title findings come
 * first and spelling findings last. A finding points back to its place, either a title-page widget
 * or a table row and column, and a spelling finding also carries the word's offset and length in
 * that text. The title page is read through its data snapshot and widgets found by object name,
 * and the table through LessonFigures.
 */
#include "CardCheck.h"

#include "LessonFigures.h"
#include "TitlePage.h"
#include "formats/TitlePageData.h"
#include "richtext/spelling/SpellChecker.h"
#include "richtext/spelling/SpellWords.h"
#include "richtext/widgets/TableEditor.h"

#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

using Group = TitlePageData::Group;

// "образовательные цели", ... as a finding names a group.
QString groupWords(int group)
{
    // Indexed by group number; at() throws std::out_of_range for a number outside the four groups.
    static const std::array<QString, TitlePageData::GroupCount> words = {
        QStringLiteral("образовательные цели"), QStringLiteral("развивающие цели"),
        QStringLiteral("воспитательные цели"), QStringLiteral("формы работы на уроке")};
    return words.at(std::size_t(group));
}

QString capitalised(const QString& text)
{
    // Only the first character is upper-cased; empty text comes back as it is.
    return text.isEmpty() ? text : text.at(0).toUpper() + text.mid(1);
}

// "раз" or "раза" after a number.
QString times(int n)
{
    // Numbers ending in 2 to 4 take «раза» unless their last two digits are 12 to 14: 3 and 22
    // give «раза», while 12, 13 and 5 give «раз».
    const int tens = n % 100;
    const int ones = n % 10;
    return ones >= 2 && ones <= 4 && (tens < 12 || tens > 14) ? QStringLiteral("раза")
                                                              : QStringLiteral("раз");
}

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// A title finding carries the widget to focus and leaves row and column at their defaults.
CardFinding titleFinding(const QString& text, QWidget* field)
{
    CardFinding f;
    f.part = CardFinding::Part::TitlePage;
    f.text = text;
    f.field = field;
    return f;
}

CardFinding tableFinding(const QString& text, int row, int col)
{
    CardFinding f;
    f.part = CardFinding::Part::Table;
    f.text = text;
    f.row = row;
    f.col = col;
    return f;
}

// One place of text the spelling looks at.
struct SpellPlace
{
    // where is the place text shown in a finding; a title place has a field and row and column -1,
    // a table place has a row and column and no field.
    QString where;
    QString text;
    QWidget* field = nullptr;
    int row = -1;
    int col = -1;
};

} // namespace

// Group columns are checked first, so they take the group's name even over a fixed heading; other
// columns 0 to 6 get the fixed headings, and anything else gets its 1-based number, e.g. column 20
// gives "21".
QString CardCheck::columnName(int col)
{
    static const std::array<QString, 7> names = {QStringLiteral("№"),
                                                 QStringLiteral("Этап урока"),
                                                 QStringLiteral("Время, мин"),
                                                 QStringLiteral("Цель этапа"),
                                                 QStringLiteral("Деятельность учителя"),
                                                 QStringLiteral("Деятельность обучающихся"),
                                                 QStringLiteral("Формы работы / средства")};
    if (col >= LessonFigures::groupColumn(0) && col < LessonFigures::groupColumn(LessonFigures::kGroupCount))
        return LessonFigures::groupName(col - LessonFigures::groupColumn(0));
    return col >= 0 && col < int(names.size()) ? names.at(std::size_t(col)) : QString::number(col + 1);
}

QList<CardFinding> CardCheck::run() const
{
    QList<CardFinding> out;
    checkTitlePage(out);
    checkTable(out);
    checkSpelling(out);
    return out;
}

void CardCheck::checkTitlePage(QList<CardFinding>& out) const
{
    // Widgets are found by object name among the title page's children; a name that is not found
    // gives a null field.
    const TitlePageData d = m_titlePage.data();
    const auto field = [this](const char* name) {
        return m_titlePage.findChild<QWidget*>(QLatin1String(name));
    };

    // A subject that still equals the prompt text counts as not chosen, the same as a blank one.
    if (isBlank(d.subject) || d.subject == TitlePageData::SubjectPrompt)
        out << titleFinding(QStringLiteral("Не выбран предмет: на титульном листе будет напечатано "
                                           "«название_предмета»."),
                            field("ComboBox1"));
    if (isBlank(d.schoolClass) || d.schoolClass == TitlePageData::ClassPrompt)
        out << titleFinding(QStringLiteral("Не выбран класс: на титульном листе будет напечатано «№№»."),
                            field("ComboBox2"));
    if (isBlank(d.topic))
        out << titleFinding(QStringLiteral("Не указана тема урока."), field("Edit1"));
    if (isBlank(d.lessonType) || d.lessonType == TitlePageData::LessonTypePrompt)
        out << titleFinding(
            QStringLiteral("Не выбран тип урока: строки «Тип урока» на титульном листе не будет."),
            field("ComboBox6"));

    for (int g = 0; g < TitlePageData::GroupCount; ++g) {
        const Group group = Group(g);
        const int shown = d.counts[std::size_t(g)];
        // The forms-of-work group may stay empty; only the three purpose groups need at least one
        // filled row.
        const bool purposes = group != TitlePageData::FormsOfWork;
        if (purposes && d.filledRows(group).isEmpty()) {
            // Points at the first row field when rows are shown, and at the group's add button
            // when none are.
            QWidget* target = shown > 0 ? static_cast<QWidget*>(m_titlePage.rowField(group, 0))
                                        : static_cast<QWidget*>(m_titlePage.addButton(group));
            out << titleFinding(QStringLiteral("Не указаны %1.").arg(groupWords(g)), target);
            // An empty purpose group gets one finding, and its blank rows are not listed again.
            continue;
        }
        // Each blank row that is shown gets its own finding with a 1-based row number; forms of
        // work only reach this loop.
        for (int i = 0; i < shown; ++i) {
            if (TitlePageData::isBlankRow(d.rows[std::size_t(g)][std::size_t(i)]))
                out << titleFinding(
                    QStringLiteral("%1: строка %2 не заполнена.").arg(capitalised(groupWords(g))).arg(i + 1),
                    m_titlePage.rowField(group, i));
        }
    }

    if (d.other && isBlank(d.otherText))
        out << titleFinding(
            QStringLiteral("Отмечено «Другое (дополнительное)» оборудование, но не указано, какое."),
            field("Edit3"));
}

void CardCheck::checkTable(QList<CardFinding>& out) const
{
    // Stages, times and group coverage all come from one LessonFigures pass using the card's
    // lesson length.
    const LessonFigures f = LessonFigures::of(m_table, m_length);
    if (f.stages.isEmpty()) {
        out << tableFinding(QStringLiteral("В таблице нет ни одного этапа."), -1, -1);
        // With no stages the remaining table checks have no row to point at.
        return;
    }
    for (const LessonFigures::Stage& s : f.stages) {
        if (isBlank(LessonFigures::cellText(m_table, s.row, LessonFigures::kNameColumn)))
            out << tableFinding(QStringLiteral("Этап %1: не указано название.").arg(s.label), s.row,
                                LessonFigures::kNameColumn);
        // An empty time and an unreadable time are separate findings; the unreadable one quotes
        // the text as it was read.
        if (s.time == LessonMinutes::Kind::Empty)
            out << tableFinding(QStringLiteral("Этап %1: не указано время.").arg(s.label), s.row,
                                LessonFigures::kTimeColumn);
        else if (s.time == LessonMinutes::Kind::Unreadable)
            out << tableFinding(QStringLiteral("Этап %1: время «%2» не прочитано как число минут.")
                                    .arg(s.label, s.unreadable),
                                s.row, LessonFigures::kTimeColumn);
    }
    // The total is only compared with the length when at least one stage time was read, so a table
    // without readable times gets only the per-stage findings.
    const bool anyTime = std::any_of(f.stages.begin(), f.stages.end(), [](const LessonFigures::Stage& s) {
        return s.time == LessonMinutes::Kind::Read;
    });
    const int over = f.overTenths();
    // Minutes are counted in tenths, so the tolerance is scaled by 10; over is signed, and its
    // sign picks the word «больше» or «меньше».
    if (anyTime && std::abs(over) > kToleranceMinutes * 10) {
        const int firstRow = f.stages.constFirst().row;
        out << tableFinding(
            QStringLiteral("На этапы отведено %1 мин — на %2 мин %3 длительности урока (%4 мин).")
                .arg(LessonMinutes::format(f.totalTenths), LessonMinutes::format(std::abs(over)),
                     over > 0 ? QStringLiteral("больше") : QStringLiteral("меньше"))
                .arg(f.lengthMinutes),
            firstRow, LessonFigures::kTimeColumn);
    }
    // Each group that no stage covers is reported once, pointing at the first stage's row in that
    // group's column.
    for (int g = 0; g < LessonFigures::kGroupCount; ++g) {
        if (!f.covers(g))
            out << tableFinding(QStringLiteral("Не запланированы %1 УУД (столбец «%2»).")
                                    .arg(LessonFigures::groupName(g).toLower(), LessonFigures::groupName(g)),
                                f.stages.constFirst().row, LessonFigures::groupColumn(g));
    }
}

void CardCheck::checkSpelling(QList<CardFinding>& out) const
{
    // Without a spell checker there are no spelling findings at all, not even the one about
    // missing dictionaries.
    if (!m_spell)
        return;
    QList<SpellPlace> places;
    const TitlePageData d = m_titlePage.data();
    const auto field = [this](const char* name) {
        return m_titlePage.findChild<QWidget*>(QLatin1String(name));
    };
    const auto title = [&](const QString& where, const QString& text, QWidget* w) {
        // Blank texts are left out, so they produce no places.
        if (!isBlank(text))
            places.append({QStringLiteral("титульная страница, «%1»").arg(where), text, w});
    };
    // Subject and lesson type are skipped while they still show their prompt text.
    if (d.subject != TitlePageData::SubjectPrompt)
        title(QStringLiteral("Название предмета"), d.subject, field("ComboBox1"));
    title(QStringLiteral("Тема урока"), d.topic, field("Edit1"));
    if (d.lessonType != TitlePageData::LessonTypePrompt)
        title(QStringLiteral("Тип урока"), d.lessonType, field("ComboBox6"));
    for (int g = 0; g < TitlePageData::GroupCount; ++g) {
        for (int i = 0; i < d.counts[std::size_t(g)]; ++i) {
            const QString& text = d.rows[std::size_t(g)][std::size_t(i)];
            if (!TitlePageData::isBlankRow(text))
                title(QStringLiteral("%1, строка %2").arg(capitalised(groupWords(g))).arg(i + 1), text,
                      m_titlePage.rowField(Group(g), i));
        }
    }
    title(QStringLiteral("Межпредметные связи"), d.crossLinks, field("Edit4"));
    title(QStringLiteral("Дидактические средства"), d.didacticMeans, field("Edit2"));
    if (d.other)
        title(QStringLiteral("Другое (дополнительное)"), d.otherText, field("Edit3"));

    // The cells the teacher writes: every body cell but the stage numbers.
    QString stageLabel;
    // stageLabel carries the current stage number down through rows whose number cell is merged,
    // and it becomes "?" when the number cell is empty, so after the first row it is never empty
    // again.
    for (int r = LessonFigures::kFirstBodyRow; r < m_table.rowCount(); ++r) {
        if (m_table.isMainCell(r, LessonFigures::kNumberColumn) || stageLabel.isEmpty()) {
            stageLabel = LessonFigures::cellText(m_table, r, LessonFigures::kNumberColumn).trimmed();
            if (stageLabel.isEmpty())
                stageLabel = QStringLiteral("?");
        }
        // Column 0 holds the stage number and is skipped; only the cell where a merged area starts
        // is read, so each merged cell is checked once.
        for (int c = 1; c < m_table.columnCount(); ++c) {
            if (!LessonFigures::startsAt(m_table, r, c))
                continue;
            const QString text = LessonFigures::cellText(m_table, r, c);
            if (!isBlank(text)) {
                SpellPlace p{QStringLiteral("этап %1, «%2»").arg(stageLabel, columnName(c)), text, nullptr, r,
                             c};
                places.append(p);
            }
        }
    }

    // Places are collected first; waitUntilLoaded then blocks until loading has finished, whatever
    // its outcome.
    m_spell->waitUntilLoaded();
    if (m_spell->state() == rt::SpellChecker::State::Unavailable) {
        CardFinding f;
        f.part = CardFinding::Part::Spelling;
        f.text = QStringLiteral("Орфография не проверена: словари не найдены.");
        out << f;
        return;
    }

    // Each misspelled word once, where it first occurs, with how often it
    // occurs further on.
    QHash<QString, qsizetype> seen; // word -> index in `out`
    // repeats counts every later occurrence of a word, including occurrences in the same text.
    QHash<QString, int> repeats;
    int listed = 0;
    int more = 0;
    for (const SpellPlace& p : std::as_const(places)) {
        for (const rt::SpellWord& w : rt::SpellWords::split(p.text)) {
            if (m_spell->isCorrect(w.text))
                continue;
            if (seen.contains(w.text)) {
                ++repeats[w.text];
                continue;
            }
            // Past kMaxSpellingFindings a new word is marked seen with index -1, so its later
            // occurrences are not counted as new words, and it only adds to the closing count.
            if (listed == kMaxSpellingFindings) {
                seen.insert(w.text, -1);
                ++more;
                continue;
            }
            CardFinding f;
            f.part = CardFinding::Part::Spelling;
            f.text = QStringLiteral("«%1» — %2").arg(w.text, p.where);
            f.field = p.field;
            f.row = p.row;
            f.col = p.col;
            f.from = w.start;
            f.length = w.length;
            // The index is taken before appending, so it equals the finding's position in out once
            // appended.
            seen.insert(w.text, out.size());
            out << f;
            ++listed;
        }
    }
    // The repeat count is appended to the finding's text: a word seen three times gets « (и ещё 2
    // раза)»; words beyond the limit have index -1 and get nothing.
    for (auto it = repeats.cbegin(); it != repeats.cend(); ++it) {
        const qsizetype at = seen.value(it.key(), -1);
        if (at >= 0)
            out[at].text += QStringLiteral(" (и ещё %1 %2)").arg(it.value()).arg(times(it.value()));
    }
    // Words left out by the limit are counted in one last finding that has no place.
    if (more > 0) {
        CardFinding f;
        f.part = CardFinding::Part::Spelling;
        f.text = QStringLiteral("И ещё слов с ошибками: %1.").arg(more);
        out << f;
    }
}
