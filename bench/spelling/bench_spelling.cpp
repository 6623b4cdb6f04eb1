// Spelling figures: dictionary loading, live spelling of a large lesson table
// (one QTextDocument per cell, as the table editor keeps them) and the cost a
// keystroke pays for highlighting.

#include "bench/common/LessonTableGenerator.h"
#include "richtext/spelling/SpellChecker.h"
#include "richtext/spelling/SpellWords.h"
#include "richtext/widgets/SpellHighlighter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <vector>

namespace {

// Dictionaries come from the staged data root fixed at build time; both the loading figures and
// the wide-vocabulary texts depend on what is there.
const QString kDataDir = QStringLiteral(SOVAREL_STAGED_ROOT) + QStringLiteral("/ЗИВ Веленор/");

// Counts only the CPU time of the calling thread, in ms, so time spent waiting in the event loop
// or work done on other threads is left out; 2 s and 500000 ns give 2000.5.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

void report(const char* name, double value, const char* unit)
{
    // A left-aligned 58-character name column and a 10-wide value with two decimals; flushed at
    // once so figures appear while later runs go on.
    std::printf("%-58s %10.2f %s\n", name, value, unit);
    std::fflush(stdout);
}

// The texts of the table's main cells, one string per paragraph.
std::vector<QStringList> cellTexts(const rt::Document& doc)
{
    // Only top-level table blocks are visited, and covered cells of merged areas are skipped, so
    // each merged cell counts once; non-text items and non-paragraph blocks add nothing.
    std::vector<QStringList> cells;
    for (const rt::Block& block : doc.body) {
        if (!block.isTable())
            continue;
        for (const rt::Cell& cell : block.table().cells) {
            if (cell.covered)
                continue;
            QStringList paragraphs;
            for (const rt::Block& b : cell.body) {
                if (!b.isParagraph())
                    continue;
                QString text;
                for (const rt::Item& item : b.paragraph().items) {
                    if (const auto* t = std::get_if<rt::TextItem>(&item))
                        text += t->text;
                }
                paragraphs.append(text);
            }
            cells.push_back(paragraphs);
        }
    }
    return cells;
}

// The same table with a wide vocabulary: every word replaced by one of the
// dictionary's own words, one in twenty misspelled, so that the cache helps
// little and the checker really works.
std::vector<QStringList> variedTexts(const std::vector<QStringList>& cells)
{
    QStringList vocabulary;
    // The first line is skipped; each following line is cut at '/' and trimmed, and only words
    // longer than three characters that start lower-case are kept, up to 60000.
    QFile dic(kDataDir + QStringLiteral("ru_RU.dic"));
    if (dic.open(QIODevice::ReadOnly)) {
        dic.readLine();
        while (!dic.atEnd() && vocabulary.size() < 60000) {
            const QString word = QString::fromUtf8(dic.readLine()).section(QLatin1Char('/'), 0, 0).trimmed();
            if (word.size() > 3 && word.at(0).isLower())
                vocabulary.append(word);
        }
    }
    // Without the dictionary file the texts come back unchanged, so the cold-cache run then
    // measures the same words as the first run.
    if (vocabulary.isEmpty())
        return cells;
    // The fixed seed 7 makes every run draw the same words and the same misspellings.
    std::mt19937 rng(7);
    std::vector<QStringList> out;
    for (const QStringList& cell : cells) {
        QStringList paragraphs;
        for (const QString& p : cell) {
            QString text = p;
            const QList<rt::SpellWord> words = rt::SpellWords::split(p);
            // Words are replaced from last to first so that a replacement of a different length
            // cannot shift the start offsets of the words still to be replaced.
            for (auto it = words.crbegin(); it != words.crend(); ++it) {
                QString w = vocabulary.at(int(rng() % vocabulary.size()));
                // About one word in twenty gets its second and third letters swapped; keeping only
                // words longer than three characters makes both indices valid.
                if (rng() % 20 == 0)
                    std::swap(w[1], w[2]);
                text.replace(it->start, it->length, w);
            }
            paragraphs.append(text);
        }
        out.push_back(paragraphs);
    }
    return out;
}

// Figures of one live-spelling run: the word counts come from splitting the texts, the times cover
// only the highlighting phase, and marked counts spell-underlined format ranges left in the
// layouts.
struct LiveRun
{
    int documents = 0;
    int words = 0;
    int distinct = 0;
    double wallMs = 0;
    double uiCpuMs = 0;
    int marked = 0;
};

LiveRun liveSpelling(rt::SpellChecker& checker, const std::vector<QStringList>& cells)
{
    LiveRun run;
    std::vector<std::unique_ptr<QTextDocument>> docs;
    QSet<QString> distinct;
    for (const QStringList& cell : cells) {
        auto doc = std::make_unique<QTextDocument>();
        // Each cell becomes its own document, with one block per paragraph.
        doc->setPlainText(cell.join(QLatin1Char('\n')));
        doc->documentLayout(); // the table editor lays its cells out anyway
        // Words and distinct words are counted before the clock starts, so splitting the text is
        // not part of the timed figures.
        for (const QString& p : cell) {
            for (const rt::SpellWord& w : rt::SpellWords::split(p)) {
                ++run.words;
                distinct.insert(w.text);
            }
        }
        docs.push_back(std::move(doc));
    }
    run.documents = int(docs.size());
    run.distinct = int(distinct.size());

    std::vector<rt::SpellHighlighter*> highlighters;
    QElapsedTimer wall;
    const double cpu0 = threadCpuMs();
    wall.start();
    // The highlighters are created inside the timed section, so both their construction and the
    // checking they start are measured.
    for (auto& doc : docs)
        highlighters.push_back(new rt::SpellHighlighter(doc.get(), &checker));
    auto allDone = [&] {
        for (rt::SpellHighlighter* h : highlighters) {
            if (h->isWaiting())
                return false;
        }
        return true;
    };
    // Spins the event loop in waits of at most 5 ms until no highlighter reports waiting, so the
    // wall time includes event-loop latency.
    while (!allDone())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 5);
    run.wallMs = double(wall.nsecsElapsed()) / 1e6;
    // The gap between wall time and this figure is time the thread was not running, such as
    // waiting for work done elsewhere.
    run.uiCpuMs = threadCpuMs() - cpu0;
    for (auto& doc : docs) {
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            // Counts each format range the highlighter left with the spell-check underline style.
            for (const auto& r : b.layout()->formats())
                run.marked += r.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline ? 1 : 0;
        }
    }
    return run;
}

void reportLive(const char* title, const LiveRun& run)
{
    std::printf("%s: %d cell documents, %d words, %d distinct, %d marked\n", title, run.documents, run.words,
                run.distinct, run.marked);
    report("  live spelling complete (wall)", run.wallMs, "ms");
    report("  of which user-interface thread busy (CPU)", run.uiCpuMs, "ms");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The user dictionary path lies in a temporary directory that is removed when main returns, so
    // runs never share added words.
    QTemporaryDir userDir;
    const QString userDictionary = userDir.filePath(QStringLiteral("customdic.lst"));

    // Loading: what the user-interface thread pays, and how long until ready,
    // with the longest stall of a 1 ms timer meanwhile.
    rt::SpellChecker checker;
    QElapsedTimer timer;
    timer.start();
    // Only this call is timed here; the loop below waits for the loading still going on after
    // load() returns.
    checker.load(kDataDir, userDictionary);
    const double callMs = double(timer.nsecsElapsed()) / 1e6;
    QElapsedTimer gap;
    gap.start();
    qint64 longestGap = 0;
    QTimer tick;
    // On each 1 ms tick the interval since the previous tick is recorded if it is the longest yet,
    // which shows how long loading kept the event loop from running.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = qMax(longestGap, gap.nsecsElapsed());
        gap.restart();
    });
    tick.start(1);
    while (checker.state() == rt::SpellChecker::State::Loading)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 5);
    tick.stop();
    const double readyMs = double(timer.nsecsElapsed()) / 1e6;
    // Any state other than Ready once loading ends counts as no dictionaries found, and the
    // program exits with 1.
    if (checker.state() != rt::SpellChecker::State::Ready) {
        std::fprintf(stderr, "no dictionaries in %s\n", qPrintable(kDataDir));
        return 1;
    }
    std::printf("dictionaries: %s\n", qPrintable(checker.dictionaryNames().join(QStringLiteral(", "))));
    report("load: user-interface thread time of load()", callMs, "ms");
    report("load: longest 1 ms timer gap while loading (machine load)", double(longestGap) / 1e6, "ms");
    report("load: until ready (background)", readyMs, "ms");

    const std::vector<QStringList> card = cellTexts(benchgen::makeLessonTable());
    reportLive("benchmark card", liveSpelling(checker, card));

    // A second, fresh checker starts with a cold cache, so the varied texts are checked from
    // scratch; waitUntilLoaded keeps loading out of the timed run.
    rt::SpellChecker coldChecker;
    coldChecker.load(kDataDir, userDictionary);
    coldChecker.waitUntilLoaded();
    reportLive("benchmark card, wide vocabulary (cold cache)", liveSpelling(coldChecker, variedTexts(card)));

    // A keystroke: highlighting one block of a cell with a warm cache, and a
    // typed character with and without a highlighter on the document.
    QTextDocument cell;
    // Uses the middle cell of the card; the highlighter runs on the first, warm checker and is
    // waited on before any timing.
    cell.setPlainText(card.at(card.size() / 2).join(QLatin1Char('\n')));
    auto* highlighter = new rt::SpellHighlighter(&cell, &checker);
    while (highlighter->isWaiting())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QTextBlock block = cell.begin();
    const int rounds = 2000;
    timer.restart();
    // The same first block is highlighted again 2000 times; the reported average is ns / 1e3 /
    // rounds, in microseconds.
    for (int i = 0; i < rounds; ++i)
        highlighter->rehighlightBlock(block);
    report("keystroke: highlight of one block, warm cache", double(timer.nsecsElapsed()) / 1e3 / rounds,
           "us");

    // Each round inserts and deletes one character at the end of the first block, which is two
    // edits, so the average divides by 2 × rounds; the document ends up as it was.
    auto typing = [&](QTextDocument& doc) {
        QTextCursor cursor(&doc);
        cursor.movePosition(QTextCursor::EndOfBlock);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < rounds; ++i) {
            cursor.insertText(QStringLiteral("а"));
            cursor.deletePreviousChar();
        }
        return double(t.nsecsElapsed()) / 1e3 / (2 * rounds);
    };
    // The plain copy has a layout but no highlighter, so the difference between the two figures is
    // what highlighting adds to a keystroke.
    QTextDocument plain;
    plain.setPlainText(cell.toPlainText());
    plain.documentLayout();
    const double without = typing(plain);
    const double with = typing(cell);
    report("keystroke: edit of a cell without highlighter", without, "us");
    report("keystroke: edit of a cell with highlighter", with, "us");

    timer.restart();
    // The exit code is 1 when the misspelled word gets no suggestions.
    const QStringList suggestions = checker.suggestions(QStringLiteral("учитилем"));
    report("suggestions for one misspelled word (on request)", double(timer.nsecsElapsed()) / 1e6, "ms");
    return suggestions.isEmpty() ? 1 : 0;
}
