/*
 * Wraps Hunspell dictionaries read from a folder, plus a set of user words kept in memory, behind
 * checks and suggestions made in each dictionary's own encoding. load() screens each .aff/.dic
 * pair with checkFile() and builds a Dictionary holding the Hunspell object, its codec and the
 * lower-cased TRY letters. It then feeds the program word list and the user dictionary through
 * addUserWord(). isValid() and suggest() normalise the word through SpellWords and skip
 * dictionaries whose letters don't fit it. Creating, using and destroying Hunspell objects here
 * all happens under the one process-wide hunspellLock(), while readUserDictionary() and
 * appendToUserDictionary() only touch the word file.
 */
#include "richtext/spelling/SpellEngine.h"

#include "platform/TextCodec.h"
#include "richtext/spelling/SpellWords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringDecoder>
#include <QStringEncoder>

#include <hunspell/hunspell.hxx>

#include <optional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace rt {

namespace {

// libhunspell shares a reference-counted character table between all its
// objects without locking; one lock serialises every use of the library.
QMutex& hunspellLock()
{
    // A function-local static, built on first use, so it exists before any engine is created or
    // destroyed.
    static QMutex lock;
    return lock;
}

// Larger files are refused before the library reads them.
constexpr qint64 kMaxDictionaryBytes = qint64(256) * 1024 * 1024;
// Only this many bytes of a user word file are read; the rest is dropped.
constexpr qint64 kMaxUserDictionaryBytes = qint64(16) * 1024 * 1024;
constexpr int kMaxUserWordLength = 100; // longer words are not words Hunspell checks

QByteArray libraryPath(const QString& path)
{
#ifdef Q_OS_WIN
    // Hunspell opens a UTF-8 path through the wide API only with this prefix.
    return QByteArray("\\\\?\\") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toUtf8();
#else
    // Elsewhere the path is passed in the file system's own 8-bit encoding.
    return QFile::encodeName(path);
#endif
}

QString readProblem(const QString& path, const QString& why)
{
    // Problem lines name only the file, not its folder, e.g. "ru_RU.aff: " followed by the reason.
    return QFileInfo(path).fileName() + QStringLiteral(": ") + why;
}

// A dictionary file is only handed to the library when it can be read and
// looks like one: hostile or broken files must not reach the parser.
std::optional<QString> checkFile(const QString& path, bool isDic)
{
    // Pipes and devices could block the reader for ever.
    if (!QFileInfo(path).isFile())
        return readProblem(path, QStringLiteral("не обычный файл"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return readProblem(path, QStringLiteral("не удаётся прочитать файл (%1)").arg(file.errorString()));
    if (file.size() > kMaxDictionaryBytes)
        return readProblem(path, QStringLiteral("файл слишком велик"));
    if (isDic) {
        // Only the first line of a .dic is examined: after any byte order mark it must begin with
        // a non-negative word count.
        QByteArray first = file.readLine(256).trimmed();
        if (first.startsWith("\xEF\xBB\xBF"))
            first = first.mid(3).trimmed();
        bool ok = false;
        // The count may be followed by a space or a tab, e.g. "52000\tx" gives 52000 and passes,
        // while "hello" leaves ok false.
        const int count = first.split(' ').value(0).split('\t').value(0).toInt(&ok);
        if (!ok || count < 0)
            return readProblem(path, QStringLiteral("не словарь Hunspell"));
    }
    return std::nullopt;
}

// The letters a dictionary suggests from (its TRY line), as raw bytes.
QByteArray tryLine(const QString& affPath)
{
    QFile file(affPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    while (!file.atEnd()) {
        // Reads lines in pieces of at most 64 KiB, so a very long line does not have to be read in
        // one go.
        const QByteArray line = file.readLine(64 * 1024);
        // "TRY" must be followed by a space or tab, so a longer key starting with those letters
        // does not match.
        if (line.startsWith("TRY") && line.size() > 3 && (line.at(3) == ' ' || line.at(3) == '\t'))
            return line.mid(4).trimmed();
    }
    // Without a TRY line the alphabet stays empty and the letter filters let every word through.
    return {};
}

QString withoutYo(const QString& word)
{
    QString out = word;
    out.replace(QChar(0x0451), QChar(0x0435)); // ё -> е
    out.replace(QChar(0x0401), QChar(0x0415)); // Ё -> Е
    return out;
}

} // namespace

struct SpellEngine::Dictionary
{
    // UTF-8 and Windows-1251 have their own paths; every other encoding goes through the Qt
    // converters in encoder and decoder.
    enum class Kind { Utf8, Windows1251, Other };

    QString name;
    std::unique_ptr<Hunspell> hunspell;
    Kind kind = Kind::Utf8;
    // Set only for Kind::Other, by setEncoding().
    std::optional<QStringEncoder> encoder;
    std::optional<QStringDecoder> decoder;
    QString alphabet; // lower-case letters of the TRY line; empty: not known

    // Nothing when the word cannot be written in the dictionary's encoding.
    std::optional<std::string> encode(const QString& word)
    {
        switch (kind) {
        case Kind::Utf8:
            return word.toUtf8().toStdString();
        case Kind::Windows1251:
            if (!TextCodec::fitsWindows1251(word))
                return std::nullopt;
            return TextCodec::toWindows1251(word).toStdString();
        case Kind::Other: {
            // The round trip shows whether every character survived, e.g. a Cyrillic word sent
            // through a Latin-only codec comes back changed and is refused.
            const QByteArray bytes = (*encoder)(word);
            const QString back = (*decoder)(bytes);
            if (back != word)
                return std::nullopt;
            return bytes.toStdString();
        }
        }
        return std::nullopt;
    }

    QString decode(const std::string& text)
    {
        const QByteArray bytes = QByteArray::fromStdString(text);
        switch (kind) {
        case Kind::Utf8:
            return QString::fromUtf8(bytes);
        case Kind::Windows1251:
            return TextCodec::fromWindows1251(bytes);
        case Kind::Other:
            return (*decoder)(bytes);
        }
        return {};
    }

    // Whether the dictionary can hold the word at all: it shares a letter
    // with it (an English dictionary is not asked about Russian words).
    bool sharesLettersWith(const QString& word) const
    {
        // Without a TRY line nothing can be ruled out.
        if (alphabet.isEmpty())
            return true;
        for (QChar c : word) {
            // One shared letter is enough: with a Latin alphabet, a word mixing one Latin letter
            // into Cyrillic passes, and an all-Cyrillic word does not.
            if (c.isLetter() && alphabet.contains(c.toLower()))
                return true;
        }
        return false;
    }

    // Whether suggestions from this dictionary can fit the word: at least half
    // of its letters are letters the dictionary suggests with.
    bool knowsLettersOf(const QString& word) const
    {
        if (alphabet.isEmpty())
            return true;
        int letters = 0;
        int known = 0;
        for (QChar c : word) {
            if (!c.isLetter())
                continue;
            ++letters;
            if (alphabet.contains(c.toLower()))
                ++known;
        }
        // Example: with a Latin alphabet, a four-letter word with one Cyrillic letter has 3 of 4
        // known and 6 >= 4 passes; a word with no letters gives 0 >= 0 and passes too.
        return known * 2 >= letters;
    }

    bool setEncoding(const std::string& hunspellName)
    {
        // The encoding reported by Hunspell is compared without case and without surrounding
        // spaces.
        const QByteArray name = QByteArray::fromStdString(hunspellName).trimmed().toUpper();
        if (name == "UTF-8" || name == "UTF8") {
            kind = Kind::Utf8;
            return true;
        }
        if (name == "MICROSOFT-CP1251" || name == "CP1251" || name == "WINDOWS-1251") {
            kind = Kind::Windows1251;
            return true;
        }
        QByteArray codec = name;
        if (codec.startsWith("ISO8859-"))
            codec.insert(3, '-'); // Hunspell's "ISO8859-5" is "ISO-8859-5" elsewhere
        // Stateless, so each word is converted on its own, with nothing carried over from the
        // previous call.
        encoder.emplace(codec.constData(), QStringConverter::Flag::Stateless);
        decoder.emplace(codec.constData(), QStringConverter::Flag::Stateless);
        kind = Kind::Other;
        // False for a codec Qt does not know; load() then drops the dictionary.
        return encoder->isValid() && decoder->isValid();
    }
};

SpellEngine::SpellEngine() = default;

SpellEngine::~SpellEngine()
{
    // The Hunspell objects are destroyed under the library lock, like every other use of the
    // library.
    QMutexLocker lock(&hunspellLock());
    m_dicts.clear();
}

void SpellEngine::load(const QString& folder, const QString& userDictionary)
{
    const QDir dir(folder);
    // A missing folder is recorded, but the user word file is still read below.
    if (folder.isEmpty() || !dir.exists()) {
        m_problems.append(QStringLiteral("папка словарей не найдена: %1").arg(folder));
    } else {
        const QFileInfoList affixFiles =
            dir.entryInfoList({QStringLiteral("*.aff")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& aff : affixFiles) {
            const QString base = aff.completeBaseName();
            const QStringList dicNames = dir.entryList({base + QStringLiteral(".dic")}, QDir::Files);
            if (dicNames.isEmpty()) {
                m_problems.append(readProblem(aff.filePath(), QStringLiteral("нет файла .dic")));
                continue;
            }
            const QString dicPath = dir.filePath(dicNames.constFirst());
            if (auto problem = checkFile(aff.filePath(), false)) {
                m_problems.append(*problem);
                continue;
            }
            if (auto problem = checkFile(dicPath, true)) {
                m_problems.append(*problem);
                continue;
            }
            // Plain file reading, done before the library lock is taken.
            const QByteArray trySet = tryLine(aff.filePath());

            // Declared before the dictionary, so a dictionary dropped below
            // is freed while the lock is still held.
            QMutexLocker lock(&hunspellLock());
            auto dict = std::make_unique<Dictionary>();
            dict->name = base;
            // Both path byte arrays are temporaries of this full expression, so they live until
            // the constructor returns.
            dict->hunspell = std::make_unique<Hunspell>(libraryPath(aff.filePath()).constData(),
                                                        libraryPath(dicPath).constData());
            if (!dict->setEncoding(dict->hunspell->get_dict_encoding())) {
                m_problems.append(readProblem(
                    aff.filePath(), QStringLiteral("неизвестная кодировка %1")
                                        .arg(QString::fromStdString(dict->hunspell->get_dict_encoding()))));
                continue;
            }
            // The TRY bytes are in the dictionary's encoding, so they can only be decoded once
            // that encoding is known.
            dict->alphabet = dict->decode(trySet.toStdString()).toLower();
            m_dicts.push_back(std::move(dict));
        }
        // Only reported when there is no .aff file at all; failed pairs already have their own
        // lines.
        if (affixFiles.isEmpty())
            m_problems.append(QStringLiteral("в папке нет словарей Hunspell: %1").arg(folder));
    }

    // With an empty folder the program list is skipped rather than looked up relative to the
    // working directory.
    const QString programWords = folder.isEmpty() ? QString() : dir.filePath(programWordsName());
    // Program words first, then the user's; an empty path or a missing file gives no words and no
    // problem.
    for (const QString& list : {programWords, userDictionary}) {
        QString error;
        const QStringList words = readUserDictionary(list, &error);
        if (!error.isEmpty())
            m_problems.append(readProblem(list, error));
        for (const QString& w : words)
            addUserWord(w);
    }
}

QStringList SpellEngine::dictionaryNames() const
{
    QStringList names;
    for (const auto& d : m_dicts)
        names.append(d->name);
    return names;
}

bool SpellEngine::acceptsLocked(const QString& word) const
{
    // A user word matches as written or in lower case, e.g. a stored "abc" accepts "Abc" and
    // "ABC", but a stored "Abc" does not accept "abc".
    if (m_userWords.contains(word) || m_userWords.contains(word.toLower()))
        return true;
    for (const auto& d : m_dicts) {
        if (!d->sharesLettersWith(word))
            continue;
        const std::optional<std::string> bytes = d->encode(word);
        // A word its encoding cannot hold is not in that dictionary, and the next one is tried.
        if (bytes && d->hunspell->spell(*bytes))
            return true;
    }
    return false;
}

bool SpellEngine::isValid(const QString& word) const
{
    const QString w = SpellWords::normalized(word);
    // Words that SpellWords calls uncheckable always count as correct, without taking the lock.
    if (!SpellWords::isCheckable(w))
        return true;
    QMutexLocker lock(&hunspellLock());
    if (acceptsLocked(w))
        return true;
    // Russian allows "е" for "ё"; a dictionary that lacks a "ё" form still
    // knows the word spelled with "е".
    if (w.contains(QChar(0x0451)) || w.contains(QChar(0x0401)))
        return acceptsLocked(withoutYo(w));
    return false;
}

QStringList SpellEngine::suggest(const QString& word, int max) const
{
    QStringList out;
    const QString w = SpellWords::normalized(word);
    // An empty word or a max of zero or less gets no suggestions and never touches the library.
    if (w.isEmpty() || max <= 0)
        return out;
    QMutexLocker lock(&hunspellLock());
    for (const auto& d : m_dicts) {
        if (!d->knowsLettersOf(w))
            continue;
        const std::optional<std::string> bytes = d->encode(w);
        if (!bytes)
            continue;
        for (const std::string& s : d->hunspell->suggest(*bytes)) {
            const QString text = d->decode(s);
            // Drops empty results, the word itself and repeats across dictionaries, e.g. two
            // dictionaries both offering "color" give it once.
            if (!text.isEmpty() && text != w && !out.contains(text))
                out.append(text);
            // Stops as soon as max is reached, so later dictionaries may add nothing.
            if (out.size() >= max)
                return out;
        }
    }
    return out;
}

void SpellEngine::addUserWord(const QString& word)
{
    const QString w = SpellWords::normalized(word).trimmed();
    if (w.isEmpty())
        return;
    QMutexLocker lock(&hunspellLock());
    // acceptsLocked() looks here first, so the word counts as correct even where no dictionary can
    // encode it.
    m_userWords.insert(w);
    for (const auto& d : m_dicts) {
        // Each dictionary that can write the word in its encoding learns it as well.
        if (const std::optional<std::string> bytes = d->encode(w))
            d->hunspell->add(*bytes);
    }
}

QStringList SpellEngine::readUserDictionary(const QString& path, QString* error)
{
    QStringList words;
    QFile file(path);
    // An unnamed or missing file is no error: the list is empty and error is left as it was.
    if (path.isEmpty() || !file.exists())
        return words;
    if (!QFileInfo(path).isFile()) {
        if (error)
            *error = QStringLiteral("не обычный файл");
        return words;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return words;
    }
    QByteArray data = file.read(kMaxUserDictionaryBytes);
    if (!file.atEnd()) {
        // Keep whole lines only.
        const qsizetype lastBreak = data.lastIndexOf('\n');
        // A cut inside a line keeps everything up to the last line break; a cut with no break at
        // all keeps nothing.
        data.truncate(lastBreak < 0 ? 0 : lastBreak);
    }

    QStringList lines;
    // With a byte order mark the whole file is decoded at once, so UTF-16 text is not split on
    // single bytes inside its two-byte characters.
    if (data.startsWith("\xEF\xBB\xBF") || data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        lines = TextCodec::decode(data).split(QLatin1Char('\n'));
    } else {
        // Decoded line by line: a file written in Windows-1251 and later
        // appended to in UTF-8 reads right in both parts.
        for (const QByteArray& line : data.split('\n'))
            lines.append(TextCodec::decode(line));
    }
    for (const QString& line : lines) {
        // trimmed() removes the CR of CR LF line ends; empty lines and words over
        // kMaxUserWordLength are skipped.
        const QString word = SpellWords::normalized(line.trimmed());
        if (!word.isEmpty() && word.size() <= kMaxUserWordLength)
            words.append(word);
    }
    return words;
}

bool SpellEngine::appendToUserDictionary(const QString& path, const QString& word, QString* error)
{
    const QString w = SpellWords::normalized(word).trimmed();
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // A line break inside the word would split it over two lines of the file.
    if (w.isEmpty() || w.size() > kMaxUserWordLength || w.contains(QLatin1Char('\n')) ||
        w.contains(QLatin1Char('\r')))
        return fail(QStringLiteral("недопустимое слово"));
    if (path.isEmpty())
        return fail(QStringLiteral("не задан файл словаря"));
    const QFileInfo info(path);
    // A missing file is allowed: opening it with Append creates it.
    if (info.exists() && !info.isFile())
        return fail(QStringLiteral("не обычный файл"));

    // Keep the file's own form: its line ends, its byte order mark's encoding,
    // and start on a fresh line when the last one is unfinished.
    QByteArray eol("\n");
    bool needsBreak = false;
    enum class Form { Utf8, Utf16LE, Utf16BE } form = Form::Utf8;
    {
        QFile existing(path);
        // An empty or missing file keeps the defaults: UTF-8, LF and no leading break.
        if (existing.exists() && existing.open(QIODevice::ReadOnly) && existing.size() > 0) {
            const QByteArray head = existing.read(4096);
            if (head.startsWith("\xFF\xFE"))
                form = Form::Utf16LE;
            else if (head.startsWith("\xFE\xFF"))
                form = Form::Utf16BE;
            // Line ends are judged from the first 4096 bytes only.
            const bool crlf = form == Form::Utf8
                                  ? head.contains("\r\n")
                                  : head.contains(form == Form::Utf16LE ? QByteArray("\r\0\n\0", 4)
                                                                        : QByteArray("\0\r\0\n", 4));
            if (crlf)
                eol = "\r\n";
            const int unit = form == Form::Utf8 ? 1 : 2;
            // Reads the last code unit, one byte or two; e.g. a UTF-8 file ending in "abc" without
            // a newline gets a break before the new word.
            existing.seek(existing.size() - unit);
            const QByteArray tail = existing.read(unit);
            const QByteArray lineEnd = form == Form::Utf8      ? QByteArray("\n")
                                       : form == Form::Utf16LE ? QByteArray("\n\0", 2)
                                                               : QByteArray("\0\n", 2);
            needsBreak = tail != lineEnd;
        }
    }
    // Example: a CR LF file that ends mid-line receives CR LF, the word, then CR LF.
    const QString text = (needsBreak ? QString::fromLatin1(eol) : QString()) + w + QString::fromLatin1(eol);
    QByteArray line;
    switch (form) {
    case Form::Utf8:
        line = text.toUtf8();
        break;
    case Form::Utf16LE:
        // No byte order mark is written, since UTF-16 is only chosen for a file that starts with
        // one.
        line = QStringEncoder(QStringConverter::Utf16LE)(text);
        break;
    case Form::Utf16BE:
        line = QStringEncoder(QStringConverter::Utf16BE)(text);
        break;
    }

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return fail(file.errorString());
    // The whole line goes out in one write; a short write or a failed flush reports the file's
    // error text.
    if (file.write(line) != line.size() || !file.flush())
        return fail(file.errorString());
#ifdef Q_OS_UNIX
    ::fsync(file.handle());
#endif
    return true;
}

} // namespace rt
