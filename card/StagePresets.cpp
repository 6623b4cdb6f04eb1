/*
 * Pairs each lesson type of the title page list with a stage file, parses such files into stages,
 * and spreads stage minutes over a lesson's length. Each stage line is "name | minutes | goal".
 * `readFile` checks the file on disk and hands the bytes to `read`. `read` rejects the whole file
 * on the first bad line, recording a message through `fail`. `scaledMinutes` uses largest
 * remainders with a one-minute floor for every non-zero stage.
 */
#include "StagePresets.h"

#include "TitlePageLists.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// The files in the order of the "Тип урока" list.
constexpr const char* kFiles[StagePresets::kTypeCount] = {
    "NewKnowledge.txt", "SkillsForming.txt", "KnowledgeApplication.txt", "Generalisation.txt",
    "Revision.txt",     "Control.txt",       "Correction.txt",           "Integrated.txt",
    "Combined.txt",     "Excursion.txt",     "Laboratory.txt",           "Project.txt"};

// For example, "  Урок   ОТКРЫТИЯ " and "урок открытия" compare equal.
QString comparable(const QString& text)
{
    return text.simplified().toCaseFolded();
}

bool hasControlCharacters(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        // A tab is allowed inside a line; any other control character rejects the file.
        return c.category() == QChar::Other_Control && c != QLatin1Char('\t');
    });
}

} // namespace

const QList<StagePresets::LessonType>& StagePresets::types()
{
    // Built once. If the title page list has fewer than `kTypeCount` items, the list is shorter.
    static const QList<LessonType> list = [] {
        QList<LessonType> out;
        const QStringList items = TitlePageLists::lessonTypes();
        for (int i = 0; i < kTypeCount && i < items.size(); ++i)
            out.append({items.at(i), QString::fromLatin1(kFiles[i])});
        return out;
    }();
    return list;
}

int StagePresets::typeOf(const QString& fieldText)
{
    const QString wanted = comparable(fieldText);
    // Empty or blank text matches no type.
    if (wanted.isEmpty())
        return -1;
    const QList<LessonType>& all = types();
    for (int i = 0; i < all.size(); ++i) {
        if (comparable(all.at(i).item) == wanted)
            return i;
    }
    return -1;
}

QString StagePresets::typeName(int type)
{
    return types().at(type).item.simplified();
}

bool StagePresets::fail(const QString& message)
{
    m_error = message;
    return false;
}

bool StagePresets::readFile(const QString& path, QList<Stage>& stages)
{
    const QFileInfo info(path);
    if (!info.exists())
        return fail(QStringLiteral("файл не найден"));
    if (!info.isFile())
        return fail(QStringLiteral("это не файл"));
    // The size is checked before reading and reported in whole kilobytes rounded up; for example,
    // 1025 bytes is shown as 2.
    if (info.size() > kMaxFileSize)
        return fail(QStringLiteral("файл слишком большой (%1 КБ, допустимо не больше %2 КБ)")
                        .arg((info.size() + 1023) / 1024)
                        .arg(kMaxFileSize / 1024));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("файл не открывается: %1").arg(file.errorString()));
    // Reading one byte past the limit lets `read` catch a file that grew after the size check.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(QStringLiteral("файл не читается: %1").arg(file.errorString()));
    return read(bytes, stages);
}

bool StagePresets::read(const QByteArray& bytes, QList<Stage>& stages)
{
    // The error is cleared here, so a successful parse leaves no old message.
    m_error.clear();
    if (bytes.size() > kMaxFileSize)
        return fail(
            QStringLiteral("файл слишком большой (допустимо не больше %1 КБ)").arg(kMaxFileSize / 1024));
    // A NUL byte marks the data as binary.
    if (bytes.contains('\0'))
        return fail(QStringLiteral("это не текстовый файл"));
    const QString text = TextCodec::decode(bytes);
    // Accepts 1–6 digits with an optional "мин" or "мин.", in any case: "15 мин." gives 15, while
    // "15 minutes" fails.
    static const QRegularExpression minutesPattern(QStringLiteral("^(\\d{1,6})\\s*(мин\\.?)?$"),
                                                   QRegularExpression::CaseInsensitiveOption);
    QList<Stage> out;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        // Handles CRLF line ends.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // Blank and "#" lines are skipped but still counted, so reported numbers are file line
        // numbers.
        const int lineNo = n + 1;
        if (hasControlCharacters(line))
            return fail(QStringLiteral("строка %1: в строке есть управляющие символы").arg(lineNo));
        const qsizetype first = line.indexOf(QLatin1Char('|'));
        const qsizetype second = first < 0 ? -1 : line.indexOf(QLatin1Char('|'), first + 1);
        if (first < 0)
            return fail(
                QStringLiteral("строка %1: нет разделителя «|» между названием этапа, временем и целью")
                    .arg(lineNo));
        Stage s;
        s.name = line.left(first).simplified();
        // For "Опрос | 5 мин | Проверить | повторить", the name is "Опрос", the minutes text is "5
        // мин" and the goal is "Проверить | повторить". With one "|", the goal is empty.
        const QString minutes =
            (second < 0 ? line.mid(first + 1) : line.mid(first + 1, second - first - 1)).simplified();
        // The goal is the rest of the line, so it may hold "|" itself.
        s.goal = second < 0 ? QString() : line.mid(second + 1).simplified();
        if (s.name.isEmpty())
            return fail(QStringLiteral("строка %1: нет названия этапа").arg(lineNo));
        if (s.name.size() > kMaxNameLength)
            return fail(QStringLiteral("строка %1: название этапа длиннее %2 знаков")
                            .arg(lineNo)
                            .arg(kMaxNameLength));
        if (s.goal.size() > kMaxGoalLength)
            return fail(
                QStringLiteral("строка %1: цель этапа длиннее %2 знаков").arg(lineNo).arg(kMaxGoalLength));
        const QRegularExpressionMatch m = minutesPattern.match(minutes);
        if (!m.hasMatch()) {
            // At most 30 characters of the bad time are quoted.
            QString shown = minutes.left(30);
            return fail(minutes.isEmpty()
                            ? QStringLiteral("строка %1: не указано время этапа").arg(lineNo)
                            : QStringLiteral("строка %1: время этапа «%2» — не целое число минут")
                                  .arg(lineNo)
                                  .arg(shown));
        }
        s.minutes = m.captured(1).toInt();
        if (s.minutes > kMaxMinutes)
            return fail(QStringLiteral("строка %1: у этапа %2 мин, допустимо не больше %3")
                            .arg(lineNo)
                            .arg(s.minutes)
                            .arg(kMaxMinutes));
        // Checked before appending, so exactly `kMaxStages` stages are accepted and one more
        // fails.
        if (out.size() == kMaxStages)
            return fail(QStringLiteral("в файле больше %1 этапов").arg(kMaxStages));
        out.append(s);
    }
    if (out.isEmpty())
        return fail(QStringLiteral("в файле нет ни одного этапа"));
    // Scaling needs a positive sum, so all-zero minutes are refused here.
    if (std::all_of(out.begin(), out.end(), [](const Stage& s) { return s.minutes == 0; }))
        return fail(QStringLiteral("у всех этапов время 0 мин — нечего распределять по уроку"));
    // The caller's list changes only on success.
    stages = out;
    return true;
}

QList<int> StagePresets::scaledMinutes(const QList<Stage>& stages, int lengthMinutes)
{
    const int n = int(stages.size());
    QList<int> out(n, 0);
    const int sum = std::accumulate(stages.begin(), stages.end(), 0,
                                    [](int acc, const Stage& s) { return acc + s.minutes; });
    // Empty input, a zero sum or a non-positive length gives all zeros.
    if (n == 0 || sum <= 0 || lengthMinutes <= 0)
        return out;
    QList<double> remainder(n, 0);
    for (int i = 0; i < n; ++i) {
        // Example: minutes 10, 20 and 15 (sum 45) with a length of 40 give exact shares of 8.889,
        // 17.778 and 13.333. These floor to 8, 17 and 13 (sum 38). The two leftover minutes go to
        // the largest remainders, giving 9, 18 and 13.
        const double exact = double(stages.at(i).minutes) * lengthMinutes / sum;
        out[i] = int(std::floor(exact));
        remainder[i] = exact - out[i];
        // A non-zero stage never scales to 0. Its remainder turns negative, so it is the first to
        // give back a minute.
        if (stages.at(i).minutes > 0 && out[i] == 0) {
            out[i] = 1;
            remainder[i] = exact - 1; // already over its share
        }
    }
    int left = lengthMinutes - std::accumulate(out.begin(), out.end(), 0);
    // Minutes left over go to the largest remainders; minutes taken too many
    // (by the one-minute floor) come from the stages furthest over their
    // share that can spare one.
    while (left != 0) {
        int pick = -1;
        for (int i = 0; i < n; ++i) {
            if (stages.at(i).minutes == 0)
                continue;
            // When taking minutes away, a stage already at 1 is left alone.
            if (left < 0 && out[i] <= 1)
                continue;
            if (pick < 0 || (left > 0 ? remainder[i] > remainder[pick] : remainder[i] < remainder[pick]))
                pick = i;
        }
        // Example: three 1-minute stages in a 2-minute lesson are each floored up to 1 (sum 3).
        // None can spare a minute, so the last stage drops to 0, giving 1, 1, 0.
        if (pick < 0) {
            // More stages with minutes than the lesson has minutes: the last
            // ones give up their only minute.
            for (int i = n - 1; i >= 0 && left < 0; --i) {
                if (out[i] > 0) {
                    --out[i];
                    ++left;
                }
            }
            break;
        }
        const int step = left > 0 ? 1 : -1;
        out[pick] += step;
        // Adjusting the remainder stops the same stage from being picked again unless it is still
        // the best choice.
        remainder[pick] -= step;
        left -= step;
    }
    return out;
}
