#pragma once

#include <QObject>
#include <QStringList>

#include <memory>

namespace rt {

// Spell checking for the whole program: the Hunspell dictionaries of a folder
// plus the user's dictionary file, loaded and checked off the user-interface
// thread.
//
// Live spelling asks verdict(), which never blocks: an unknown word is sent to
// the background checker and its answer arrives later through wordsChecked().
// Answers are cached for every document. Commands the user starts (the
// spelling dialog, the context menu) use the blocking calls, which wait for
// loading to finish. Missing dictionaries turn spelling off: every word is
// then correct, and only an explicit check tells the user.
//
// All public functions are for the thread the checker lives on.
class SpellChecker : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Idle,        // load() not called yet
        Loading,     // dictionaries are being read in the background
        Ready,       // at least one dictionary loaded
        Unavailable, // no dictionary could be loaded: spelling is off
    };
    Q_ENUM(State)
    enum class Verdict { Unknown, Correct, Misspelled };

    // The user dictionary's file name in the data directory.
    static QString userDictionaryName() { return QStringLiteral("customdic.lst"); }

    explicit SpellChecker(QObject* parent = nullptr);
    ~SpellChecker() override;

    // Starts loading every dictionary pair (*.aff + *.dic) of `folder` and the
    // words of `userDictionary` in the background, and returns at once.
    // Loading again drops what was loaded and cached.
    void load(const QString& folder, const QString& userDictionary);
    // The program's own dictionaries: the data directory and its "customdic.lst".
    void loadFromDataDir();

    State state() const;
    // Waits until loading has finished (or `msecs` passed); true when it has.
    bool waitUntilLoaded(int msecs = -1);
    QStringList dictionaryNames() const;
    // What could not be loaded, one line each, for the user or a log.
    QStringList problems() const;
    QString userDictionaryPath() const;

    // Live spelling: the cached verdict on a word; an unknown word is queued
    // for the background checker. Never blocks. Correct while spelling is off.
    Verdict verdict(const QString& word);
    // The cached verdict without queueing anything.
    Verdict cachedVerdict(const QString& word) const;

    // Blocking checks for commands: they wait for loading first.
    bool isCorrect(const QString& word);
    QStringList suggestions(const QString& word, int max = 10);

    // Appends the word to the user dictionary file and accepts it at once
    // (also when the file cannot be written: then false and `error` say so).
    bool addToDictionary(const QString& word, QString* error = nullptr);
    // Accepts the word until the program ends, without writing it anywhere.
    void ignoreAll(const QString& word);

Q_SIGNALS:
    void stateChanged(rt::SpellChecker::State state);
    // Verdicts on these words arrived or changed; cachedVerdict() has them.
    void wordsChecked(const QStringList& words);

private:
    struct Private;

    void stopWorker();
    void flushQueue();
    void applyResults(const QList<std::pair<QString, bool>>& results);
    void acceptWord(const QString& word);

    std::unique_ptr<Private> d;
};

} // namespace rt
