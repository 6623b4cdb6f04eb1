/*
 * Runs spell checking on a worker thread that builds a SpellEngine and then answers queued words,
 * while the user-interface thread keeps a per-word cache and never blocks for live checks.
 * verdict() collects unknown words in an outbox, and a queued flushQueue() moves them into the
 * shared deque and wakes the worker. The worker checks them in batches and posts the results back,
 * where applyResults() caches them and emits wordsChecked(). A Shared block, replaced by every
 * load(), holds the queue, the stop flag, the load state, the engine and a revision counter. A
 * generation number drops posts that belong to an earlier load, and accepting a word bumps the
 * revision so that older answers are checked again when they arrive.
 */
#include "richtext/spelling/SpellChecker.h"

#include "platform/AppPaths.h"
#include "richtext/spelling/SpellEngine.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace rt {

namespace {

// At most this many words are taken off the queue under one lock, so a long queue is checked in
// chunks, with the queue and the timer looked at again between chunks.
constexpr int kBatchSize = 256;
// While words remain queued, answers pile up until this much time has passed since the last post;
// a queue that runs dry posts at once.
constexpr qint64 kPostInterval = 40; // ms

using Results = QList<std::pair<QString, bool>>;

// What the user-interface thread and the checking thread share.
struct Shared
{
    // Guards queue, stop, state and engine; revision is atomic and is read without it.
    std::mutex mutex;
    std::condition_variable wake;   // words queued, or stop
    std::condition_variable loaded; // loading finished
    std::deque<QString> queue;
    bool stop = false;
    // Written once by the worker after loading; state() and waitUntilLoaded() read it under the
    // mutex.
    SpellChecker::State state = SpellChecker::State::Loading;
    std::shared_ptr<SpellEngine> engine; // set once loaded
    // Bumped whenever words are accepted: answers computed before that may
    // call an accepted word wrong.
    std::atomic<int> revision{0};
};

} // namespace

struct SpellChecker::Private
{
    std::shared_ptr<Shared> shared;
    QThread* thread = nullptr;
    // Raised by each load(); a worker's posts carry the value it started with and are ignored once
    // it no longer matches.
    int generation = 0;
    QString userDictionary;
    bool loadCalled = false;

    // Touched only on the object's thread, by applyResults(), isCorrect() and acceptWord();
    // emptied by load().
    QHash<QString, bool> cache; // word as written -> correct
    // Words queued or awaiting an answer, so repeated verdict() calls queue a word once;
    // applyResults() takes them out.
    QSet<QString> inFlight;
    // Words gathered since the last flush, not yet visible to the worker.
    QStringList outbox;
    bool flushScheduled = false;

    // Null before load() and while loading; the lock is needed because the worker sets the
    // pointer.
    std::shared_ptr<SpellEngine> engine() const
    {
        if (!shared)
            return nullptr;
        std::lock_guard lock(shared->mutex);
        return shared->engine;
    }
};

SpellChecker::SpellChecker(QObject* parent) : QObject(parent), d(std::make_unique<Private>()) {}

SpellChecker::~SpellChecker()
{
    stopWorker();
}

void SpellChecker::stopWorker()
{
    if (!d->thread)
        return;
    {
        std::lock_guard lock(d->shared->mutex);
        // Set under the mutex so the worker cannot test its wait predicate and then sleep through
        // the change.
        d->shared->stop = true;
    }
    d->shared->wake.notify_all();
    // If the worker is still inside engine->load(), this waits for loading to end, because stop is
    // only looked at afterwards.
    d->thread->wait();
    delete d->thread;
    d->thread = nullptr;
}

void SpellChecker::load(const QString& folder, const QString& userDictionary)
{
    // Posts that the old worker has already queued are ignored through the generation raised next.
    stopWorker();
    ++d->generation;
    d->cache.clear();
    d->inFlight.clear();
    d->outbox.clear();
    d->userDictionary = userDictionary;
    d->loadCalled = true;
    // A fresh block, so queued words, the state and the revision of the previous load do not carry
    // over.
    d->shared = std::make_shared<Shared>();

    const std::shared_ptr<Shared> shared = d->shared;
    const int generation = d->generation;
    // The worker holds its own copies of the block and the generation and never reads d; the
    // lambdas it posts read d only on the object's thread.
    d->thread = QThread::create([this, shared, generation, folder, userDictionary] {
        auto engine = std::make_shared<SpellEngine>();
        engine->load(folder, userDictionary);
        // Without dictionaries the loop below still answers every word, calling each one correct.
        const State state = engine->hasDictionaries() ? State::Ready : State::Unavailable;
        {
            std::lock_guard lock(shared->mutex);
            shared->engine = engine;
            shared->state = state;
        }
        shared->loaded.notify_all();
        QMetaObject::invokeMethod(
            this,
            [this, generation, state] {
                if (generation == d->generation)
                    Q_EMIT stateChanged(state);
            },
            Qt::QueuedConnection);

        // Answers go back in batches: at once when the queue runs dry (a
        // keystroke), otherwise every kPostInterval, so that a large text
        // costs the user-interface thread few rounds.
        Results pending;
        int pendingRevision = 0;
        QElapsedTimer sincePost;
        sincePost.start();
        for (;;) {
            std::vector<QString> batch;
            bool more = false;
            {
                std::unique_lock lock(shared->mutex);
                // Sleeps until flushQueue() adds words or stopWorker() sets stop; stop wins even
                // when words are still queued.
                shared->wake.wait(lock, [&] { return shared->stop || !shared->queue.empty(); });
                if (shared->stop)
                    return;
                while (!shared->queue.empty() && int(batch.size()) < kBatchSize) {
                    batch.push_back(std::move(shared->queue.front()));
                    shared->queue.pop_front();
                }
            }
            // Read before the first answer of a post is computed, so a word accepted at any later
            // point leaves this value behind and the whole post is checked again.
            if (pending.isEmpty())
                pendingRevision = shared->revision.load();
            for (const QString& word : batch)
                pending.append({word, state != State::Ready || engine->isValid(word)});
            {
                std::lock_guard lock(shared->mutex);
                // Looked at again because flushQueue() may have added words while this batch was
                // checked.
                more = !shared->queue.empty();
            }
            // Example: a keystroke queues one word, the queue is then empty, and the answer goes
            // out at once; a long text keeps more true and posts only after kPostInterval.
            if (more && sincePost.elapsed() < kPostInterval)
                continue;
            QMetaObject::invokeMethod(
                this,
                [this, generation, revision = pendingRevision, results = std::move(pending)] {
                    if (generation != d->generation)
                        return;
                    if (revision == d->shared->revision.load()) {
                        applyResults(results);
                        return;
                    }
                    // Words were accepted meanwhile: ask again about the misspelled ones.
                    Results fresh = results;
                    const std::shared_ptr<SpellEngine> engine = d->engine();
                    for (auto& r : fresh) {
                        // Only answers of "wrong" can change, because accepting words only widens
                        // what the engine accepts.
                        if (!r.second && engine)
                            r.second = engine->isValid(r.first);
                    }
                    applyResults(fresh);
                },
                Qt::QueuedConnection);
            pending = Results();
            // Restarted at each post so that the interval counts from the last one.
            sincePost.restart();
        }
    });
    d->thread->setObjectName(QStringLiteral("SpellChecker"));
    d->thread->start(QThread::LowPriority);
}

void SpellChecker::loadFromDataDir()
{
    load(AppPaths::dataDir(), AppPaths::dataFile(userDictionaryName()));
}

SpellChecker::State SpellChecker::state() const
{
    // Before any load() there is no Shared block to read.
    if (!d->loadCalled)
        return State::Idle;
    std::lock_guard lock(d->shared->mutex);
    return d->shared->state;
}

bool SpellChecker::waitUntilLoaded(int msecs)
{
    if (!d->loadCalled)
        return true;
    std::unique_lock lock(d->shared->mutex);
    const auto done = [this] { return d->shared->state != State::Loading; };
    // A negative msecs waits without limit; zero returns at once, saying whether loading is done.
    if (msecs < 0) {
        d->shared->loaded.wait(lock, done);
        return true;
    }
    return d->shared->loaded.wait_for(lock, std::chrono::milliseconds(msecs), done);
}

QStringList SpellChecker::dictionaryNames() const
{
    const std::shared_ptr<SpellEngine> engine = d->engine();
    return engine ? engine->dictionaryNames() : QStringList();
}

QStringList SpellChecker::problems() const
{
    const std::shared_ptr<SpellEngine> engine = d->engine();
    return engine ? engine->problems() : QStringList();
}

QString SpellChecker::userDictionaryPath() const
{
    return d->userDictionary;
}

SpellChecker::Verdict SpellChecker::cachedVerdict(const QString& word) const
{
    const State s = state();
    // Spelling is off, so every word counts as correct whatever the cache holds.
    if (s == State::Idle || s == State::Unavailable)
        return Verdict::Correct;
    const auto it = d->cache.constFind(word);
    if (it == d->cache.constEnd())
        return Verdict::Unknown;
    return it.value() ? Verdict::Correct : Verdict::Misspelled;
}

SpellChecker::Verdict SpellChecker::verdict(const QString& word)
{
    const Verdict known = cachedVerdict(word);
    if (known != Verdict::Unknown)
        return known;
    // Unknown words already in flight are not queued a second time.
    if (!d->inFlight.contains(word)) {
        d->inFlight.insert(word);
        d->outbox.append(word);
        // Words asked for in one pass over the text go to the checker together.
        if (!d->flushScheduled) {
            d->flushScheduled = true;
            QMetaObject::invokeMethod(this, &SpellChecker::flushQueue, Qt::QueuedConnection);
        }
    }
    return Verdict::Unknown;
}

void SpellChecker::flushQueue()
{
    // Cleared first, so a verdict() made after this point schedules another flush.
    d->flushScheduled = false;
    // Nothing to send, or load() was never called and there is no worker.
    if (d->outbox.isEmpty() || !d->shared)
        return;
    {
        std::lock_guard lock(d->shared->mutex);
        for (QString& w : d->outbox)
            d->shared->queue.push_back(std::move(w));
    }
    d->outbox.clear();
    d->shared->wake.notify_one();
}

void SpellChecker::applyResults(const Results& results)
{
    QStringList words;
    words.reserve(results.size());
    for (const auto& [word, correct] : results) {
        // A later answer for a word replaces an earlier one.
        d->cache.insert(word, correct);
        d->inFlight.remove(word);
        words.append(word);
    }
    Q_EMIT wordsChecked(words);
}

bool SpellChecker::isCorrect(const QString& word)
{
    // Uses the cache whatever the state, unlike cachedVerdict().
    const auto it = d->cache.constFind(word);
    if (it != d->cache.constEnd())
        return it.value();
    waitUntilLoaded();
    const std::shared_ptr<SpellEngine> engine = d->engine();
    // Before load() or without dictionaries the word is called correct and not cached.
    if (!engine || !engine->hasDictionaries())
        return true;
    const bool correct = engine->isValid(word);
    d->cache.insert(word, correct);
    return correct;
}

QStringList SpellChecker::suggestions(const QString& word, int max)
{
    waitUntilLoaded();
    const std::shared_ptr<SpellEngine> engine = d->engine();
    return engine ? engine->suggest(word, max) : QStringList();
}

bool SpellChecker::addToDictionary(const QString& word, QString* error)
{
    QString why;
    bool written = false;
    // Without a file the word is still accepted for this run; only the return value and error
    // report the failure.
    if (d->userDictionary.isEmpty())
        why = QStringLiteral("не задан файл словаря");
    else
        written = SpellEngine::appendToUserDictionary(d->userDictionary, word, &why);
    if (error)
        *error = written ? QString() : why;
    acceptWord(word);
    return written;
}

void SpellChecker::ignoreAll(const QString& word)
{
    acceptWord(word);
}

void SpellChecker::acceptWord(const QString& word)
{
    // Waits so that a word accepted during loading reaches the loaded engine; before load() the
    // engine is null and nothing is accepted.
    waitUntilLoaded();
    const std::shared_ptr<SpellEngine> engine = d->engine();
    if (!engine)
        return;
    engine->addUserWord(word);
    // Raised only after the engine knows the word, so every post whose answers may predate it
    // carries a smaller revision.
    ++d->shared->revision;

    // The word, and its other forms that were cached as wrong ("ВЕЛЕНОР"
    // after "Веленор"), are right now.
    QStringList changed;
    // Checks every cached "wrong" answer again, since the engine may now accept forms other than
    // the exact word.
    for (auto it = d->cache.begin(); it != d->cache.end(); ++it) {
        if (!it.value() && engine->isValid(it.key())) {
            it.value() = true;
            changed.append(it.key());
        }
    }
    // Caches the exact word as correct even if the engine rejects it as written, and lists it
    // once.
    if (!d->cache.value(word, false)) {
        d->cache.insert(word, true);
        if (!changed.contains(word))
            changed.append(word);
    }
    // Emitted even when nothing changed, with an empty list then.
    Q_EMIT wordsChecked(changed);
}

} // namespace rt
