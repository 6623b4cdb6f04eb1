#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace rt {

// The loaded Hunspell dictionaries and the user's own words.
//
// A word is spelled right when any dictionary accepts it or it is one of the
// user's words. Each dictionary is asked in its own encoding; a word that
// cannot be written in that encoding is simply not in it.
//
// Thread-safe: libhunspell keeps process-wide tables that its objects create,
// use and free without locking, so every call into the library, from any
// engine, runs under one process-wide lock.
class SpellEngine
{
public:
    SpellEngine();
    ~SpellEngine();
    SpellEngine(const SpellEngine&) = delete;
    SpellEngine& operator=(const SpellEngine&) = delete;

    // Loads every dictionary pair (name.aff + name.dic) of `folder`, the
    // program's own words (programWordsName() in `folder`) and the words of
    // the user dictionary file; what cannot be read is skipped and listed in
    // problems(). A missing word file is no problem. Call once, before the
    // engine is shared.
    void load(const QString& folder, const QString& userDictionary);

    // The program's own word list: the words of its table template, title
    // template, title page lists and shipped phrases that the dictionaries
    // lack. Same form as the user dictionary; the program never writes it.
    static QString programWordsName() { return QStringLiteral("programdic.lst"); }

    bool hasDictionaries() const { return !m_dicts.empty(); }
    QStringList dictionaryNames() const; // "en_US", "ru_RU": sorted by name
    QStringList problems() const { return m_problems; }

    bool isValid(const QString& word) const;
    // Suggestions of every dictionary that knows the word's letters, merged in
    // dictionary order without repeats, at most `max`.
    QStringList suggest(const QString& word, int max) const;

    // Accepts a word from now on (in memory only).
    void addUserWord(const QString& word);

    // The user dictionary file: one word per line, UTF-8 (lines in
    // Windows-1251 and CR LF line ends are read too).
    static QStringList readUserDictionary(const QString& path, QString* error = nullptr);
    // Appends one line holding `word` to the file, creating it when missing.
    // The file is only ever appended to, with one write, so that a failure
    // or another running copy cannot cost the words already there.
    static bool appendToUserDictionary(const QString& path, const QString& word, QString* error);

private:
    struct Dictionary;

    bool acceptsLocked(const QString& word) const;

    std::vector<std::unique_ptr<Dictionary>> m_dicts;
    QSet<QString> m_userWords;
    QStringList m_problems;
};

} // namespace rt
