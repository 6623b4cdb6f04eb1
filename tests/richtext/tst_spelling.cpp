/*
 * Tests SpellChecker and SpellWords, both against the installed dictionaries and against small
 * dictionaries written into temporary folders. initTestCase creates a TestEnv, puts a user
 * dictionary in mixed encodings into its data folder and loads the shared m_checker from there.
 * The word, splitting, suggestion and live-verdict tests reuse that checker, so it has to be Ready
 * first. Every other test builds its own checker on a temporary folder, loads it with loadAndWait,
 * and then checks verdicts, the user dictionary's bytes, or how a broken folder leaves the
 * checker. verdict and cachedVerdict exercise the asynchronous answers; isCorrect waits for the
 * real one.
 */
#include "SpellFixtures.h"
#include "platform/TextCodec.h"
#include "richtext/spelling/SpellChecker.h"
#include "richtext/spelling/SpellEngine.h"
#include "richtext/spelling/SpellWords.h"
#include "tests/common/TestEnv.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using rt::SpellChecker;
using rt::SpellWord;
using rt::SpellWords;
using namespace spellfixtures;

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// equal to an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Starts loading and blocks up to 60 seconds. The result only says whether loading ended in time,
// not whether any dictionary loaded, so callers check state or dictionaryNames themselves.
bool loadAndWait(SpellChecker& checker, const QString& folder, const QString& userDictionary)
{
    checker.load(folder, userDictionary);
    return checker.waitUntilLoaded(60000);
}

} // namespace

// m_env is created before m_checker, and cleanupTestCase releases them in the reverse order.
class TestSpelling : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<SpellChecker> m_checker; // the installed dictionaries

private Q_SLOTS:
    // The user dictionary must exist before loadFromDataDir runs, because the checker reads it
    // while loading.
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>();
        QVERIFY(m_env->isValid());
        // As an older installation leaves it: a Windows-1251 line, CR LF line
        // ends, then a UTF-8 line, and a stress-marked word.
        const QByteArray userWords = TextCodec::toWindows1251(QStringLiteral("Зивград")) + "\r\n" +
                                     QStringLiteral("Веленор").toUtf8() + "\r\n" +
                                     QStringLiteral("Сова\u0301рель").toUtf8() + "\r\n";
        // Stored as three lines: Windows-1251, UTF-8, and UTF-8 with a stress mark. The user-word
        // rows of words_data expect all three to be accepted.
        QVERIFY(writeFile(m_env->dataDir() + SpellChecker::userDictionaryName(), userWords));
        m_checker = std::make_unique<SpellChecker>();
        m_checker->loadFromDataDir();
        QVERIFY(m_checker->waitUntilLoaded(60000));
        QCOMPARE(m_checker->state(), SpellChecker::State::Ready);
        // Exactly en_US and ru_RU, in this order; the Russian and English rows below depend on
        // both.
        QCOMPARE(m_checker->dictionaryNames(),
                 QStringList({QStringLiteral("en_US"), QStringLiteral("ru_RU")}));
        // On failure, prints every reported problem, one per line.
        QVERIFY2(m_checker->problems().isEmpty(), qPrintable(m_checker->problems().join(QLatin1Char('\n'))));
    }

    // Drops the checker before the environment whose data folder it loaded from.
    void cleanupTestCase()
    {
        m_checker.reset();
        m_env.reset();
    }

    // Rows cover case handling, where capitalised and upper case are accepted but a proper name in
    // lower case is rejected. They also cover ё and е in both directions, stress marks and soft
    // hyphens being ignored, and hyphen variants.
    void words_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("correct");
        QTest::newRow("russian") << QStringLiteral("учитель") << true;
        QTest::newRow("russian inflected") << QStringLiteral("обучающимся") << true;
        QTest::newRow("russian misspelled") << QStringLiteral("учитилем") << false;
        QTest::newRow("russian misspelled 2") << QStringLiteral("превет") << false;
        QTest::newRow("english") << QStringLiteral("students") << true;
        QTest::newRow("english misspelled") << QStringLiteral("recieve") << false;
        QTest::newRow("english apostrophe") << QStringLiteral("don't") << true;
        QTest::newRow("english typographic apostrophe") << QStringLiteral("don\u2019t") << true;
        QTest::newRow("capitalised") << QStringLiteral("Учитель") << true;
        QTest::newRow("upper case") << QStringLiteral("УЧИТЕЛЬ") << true;
        QTest::newRow("proper name") << QStringLiteral("Москва") << true;
        QTest::newRow("proper name in lower case") << QStringLiteral("москва") << false;
        QTest::newRow("yo") << QStringLiteral("ёж") << true;
        QTest::newRow("ye for yo") << QStringLiteral("еж") << true;
        QTest::newRow("yo capital") << QStringLiteral("Ёлка") << true;
        QTest::newRow("ye for yo in a verb") << QStringLiteral("ежиться") << true;
        QTest::newRow("stress mark") << QStringLiteral("ме\u0301сто") << true;
        QTest::newRow("stress mark on a misspelling") << QStringLiteral("ме\u0301стто") << false;
        QTest::newRow("hyphenated") << QStringLiteral("кто-то") << true;
        QTest::newRow("hyphenated adverb") << QStringLiteral("по-русски") << true;
        QTest::newRow("non-breaking hyphen") << QStringLiteral("кто\u2011то") << true;
        QTest::newRow("hyphenated misspelled") << QStringLiteral("кто-тто") << false;
        QTest::newRow("soft hyphen") << QStringLiteral("учи\u00ADтель") << true;
        // е followed by a combining diaeresis is expected to match ёж as if it were the single
        // letter ё.
        QTest::newRow("decomposed yo") << QStringLiteral("е\u0308ж") << true;
        QTest::newRow("user word, Windows-1251 line") << QStringLiteral("Зивград") << true;
        QTest::newRow("user word, UTF-8 line") << QStringLiteral("Веленор") << true;
        QTest::newRow("user word in upper case") << QStringLiteral("ВЕЛЕНОР") << true;
        QTest::newRow("user word stored with a stress mark") << QStringLiteral("Соварель") << true;
        // Digit-bearing tokens and single letters count as correct, in line with splitsText
        // leaving them out.
        QTest::newRow("digits") << QStringLiteral("5-й") << true;
        QTest::newRow("word with digits") << QStringLiteral("x2") << true;
        QTest::newRow("single letter") << QStringLiteral("ж") << true;
    }
    void words()
    {
        QFETCH(QString, word);
        QFETCH(bool, correct);
        QCOMPARE(m_checker->isCorrect(word), correct);
    }

    // The expected lists show what the splitter drops: single letters, numbers, words with digits,
    // URLs, www and e-mail addresses, and the trailing apostrophe of students'.
    void splitsText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("plain") << QStringLiteral("Учитель предлагает задание.")
                               << QStringList{QStringLiteral("Учитель"), QStringLiteral("предлагает"),
                                              QStringLiteral("задание")};
        QTest::newRow("hyphens and apostrophes")
            << QStringLiteral("Кто-то сказал: don't stop, students' work")
            << QStringList{QStringLiteral("Кто-то"), QStringLiteral("сказал"),   QStringLiteral("don't"),
                           QStringLiteral("stop"),   QStringLiteral("students"), QStringLiteral("work")};
        // A spaced dash separates words rather than joining them as a hyphen does.
        QTest::newRow("dash is not a hyphen")
            << QStringLiteral("урок - игра") << QStringList{QStringLiteral("урок"), QStringLiteral("игра")};
        QTest::newRow("numbers, single letters")
            << QStringLiteral("В 5-й класс, задание 2а и x2 на 10 мин")
            << QStringList{QStringLiteral("класс"), QStringLiteral("задание"), QStringLiteral("на"),
                           QStringLiteral("мин")};
        QTest::newRow("addresses")
            << QStringLiteral(
                   "Сайт http://exmaple.com/превет, www.shkola.ru/урок и почта ivanov@mail.ru готовы")
            << QStringList{QStringLiteral("Сайт"), QStringLiteral("почта"), QStringLiteral("готовы")};
        // Guillemets and brackets are trimmed off, while the upper-case ФГОС is kept as a word.
        QTest::newRow("quotes and brackets")
            << QStringLiteral("«Цель» урока (ФГОС)")
            << QStringList{QStringLiteral("Цель"), QStringLiteral("урока"), QStringLiteral("ФГОС")};
        QTest::newRow("stress mark stays in the word")
            << QStringLiteral("ме\u0301сто") << QStringList{QStringLiteral("ме\u0301сто")};
        QTest::newRow("empty") << QString() << QStringList();
    }
    // start and length must cut exactly w.text out of the input, so the offsets count UTF-16 units
    // of the original QString.
    void splitsText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QStringList found;
        for (const SpellWord& w : SpellWords::split(text)) {
            QCOMPARE(text.mid(w.start, w.length), w.text);
            found.append(w.text);
        }
        QCOMPARE(found, words);
    }

    // один spans 0–3. Offset 4 is the space right after it and still selects один. Offset 8 is
    // inside кто-то, which spans 5–10.
    void wordAtCaret()
    {
        const QString text = QStringLiteral("один кто-то два");
        QCOMPARE(SpellWords::wordAt(text, 0).text, QStringLiteral("один"));
        QCOMPARE(SpellWords::wordAt(text, 4).text, QStringLiteral("один")); // caret just after it
        QCOMPARE(SpellWords::wordAt(text, 8).text, QStringLiteral("кто-то"));
        // In "а 12 б", offset 3 lies inside 12, which is no word, so the length is 0.
        QCOMPARE(SpellWords::wordAt(QStringLiteral("а 12 б"), 3).length, 0);
    }

    void suggestions_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expected");
        QTest::newRow("russian") << QStringLiteral("превет") << QStringLiteral("привет");
        QTest::newRow("english") << QStringLiteral("recieve") << QStringLiteral("receive");
        QTest::newRow("capitalised") << QStringLiteral("Превет") << QStringLiteral("Привет");
    }
    // Besides containing the expected correction, the list must hold at most 6 entries, with no
    // duplicates, not the query itself, and only words whose first letter is in the query's
    // script.
    void suggestions()
    {
        QFETCH(QString, word);
        QFETCH(QString, expected);
        const QStringList list = m_checker->suggestions(word, 6);
        QVERIFY2(list.contains(expected), qPrintable(list.join(QLatin1Char(' '))));
        QVERIFY(list.size() <= 6);
        QCOMPARE(QSet<QString>(list.begin(), list.end()).size(), list.size());
        QVERIFY(!list.contains(word));
        // A Cyrillic word gets no Latin suggestions and the other way round.
        const bool cyrillic = word.at(0).script() == QChar::Script_Cyrillic;
        for (const QString& s : list)
            QCOMPARE(s.at(0).script() == QChar::Script_Cyrillic, cyrillic);
    }

    // verdict answers Unknown for a word not yet seen. cachedVerdict only reads stored answers, so
    // QTRY polls it until both are set. Both words must be new to the shared checker for the first
    // two compares to hold.
    void liveVerdictsArriveLater()
    {
        QSignalSpy checked(m_checker.get(), &SpellChecker::wordsChecked);
        const QString wrong = QStringLiteral("ошибачный");
        const QString right = QStringLiteral("правильный");
        QCOMPARE(m_checker->verdict(wrong), SpellChecker::Verdict::Unknown);
        QCOMPARE(m_checker->verdict(right), SpellChecker::Verdict::Unknown);
        QTRY_VERIFY(m_checker->cachedVerdict(wrong) != SpellChecker::Verdict::Unknown &&
                    m_checker->cachedVerdict(right) != SpellChecker::Verdict::Unknown);
        QCOMPARE(m_checker->cachedVerdict(wrong), SpellChecker::Verdict::Misspelled);
        QCOMPARE(m_checker->cachedVerdict(right), SpellChecker::Verdict::Correct);
        QStringList reported;
        // wordsChecked carries a list of words as its first argument. Both words must appear
        // across all of its emissions.
        for (const QList<QVariant>& args : checked)
            reported += args.at(0).toStringList();
        QVERIFY(reported.contains(wrong) && reported.contains(right));
        // Asked again: answered from the cache at once.
        QCOMPARE(m_checker->verdict(wrong), SpellChecker::Verdict::Misspelled);
    }

    // While loading, verdict must answer Unknown and never Correct. isCorrect waits for loading to
    // end and returns the real answer. stateChanged must fire exactly once, carrying Ready.
    void checksBeforeLoadingEndAreDeferred()
    {
        SpellChecker checker;
        QSignalSpy ready(&checker, &SpellChecker::stateChanged);
        checker.load(m_env->dataDir(), m_env->dataDir() + SpellChecker::userDictionaryName());
        // Never a wrong "correct" while the dictionaries are still loading.
        QCOMPARE(checker.verdict(QStringLiteral("превет")), SpellChecker::Verdict::Unknown);
        QVERIFY(!checker.isCorrect(QStringLiteral("превет"))); // waits for loading
        QTRY_COMPARE(checker.cachedVerdict(QStringLiteral("превет")), SpellChecker::Verdict::Misspelled);
        QTRY_COMPARE(ready.size(), 1);
        QCOMPARE(ready.at(0).at(0).value<SpellChecker::State>(), SpellChecker::State::Ready);
    }

    // before is the file's prior content and after the bytes expected once the word is added. The
    // word is written as UTF-8, the line ending of a CR LF file is kept, a missing final newline
    // is added first, and a BOM is preserved.
    void addsWordToUserDictionary_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray word = QStringLiteral("Зивоград").toUtf8();
        const QByteArray old1251 = TextCodec::toWindows1251(QStringLiteral("Веленор"));
        // With exists false, no file is written beforehand, so the addition has to create it.
        QTest::newRow("missing file") << false << QByteArray() << word + "\n";
        QTest::newRow("empty file") << true << QByteArray() << word + "\n";
        QTest::newRow("LF lines") << true << QByteArray("one\ntwo\n") << "one\ntwo\n" + word + "\n";
        QTest::newRow("CR LF lines") << true << old1251 + "\r\n" << old1251 + "\r\n" + word + "\r\n";
        QTest::newRow("unfinished last line") << true << QByteArray("one\ntwo") << "one\ntwo\n" + word + "\n";
        QTest::newRow("UTF-8 with BOM")
            << true << QByteArray("\xEF\xBB\xBFone\n") << "\xEF\xBB\xBFone\n" + word + "\n";
    }
    // The inner scope destroys the checker before the file is read. A second checker then reads
    // the file back and must accept both the new word and the old ones.
    void addsWordToUserDictionary()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QTemporaryDir dir;
        QVERIFY(writeDictionary(dir.path(), QStringLiteral("mini"), lessonWords()));
        const QString userDic = dir.filePath(QStringLiteral("customdic.lst"));
        if (exists)
            QVERIFY(writeFile(userDic, before));

        const QString word = QStringLiteral("Зивоград");
        {
            SpellChecker checker;
            QVERIFY(loadAndWait(checker, dir.path(), userDic));
            QVERIFY(!checker.isCorrect(word));
            QSignalSpy checked(&checker, &SpellChecker::wordsChecked);
            QString error;
            QVERIFY2(checker.addToDictionary(word, &error), qPrintable(error));
            // Accepted at once, in every cached form.
            QCOMPARE(checker.cachedVerdict(word), SpellChecker::Verdict::Correct);
            QVERIFY(checker.isCorrect(QStringLiteral("ЗИВОГРАД")));
            // Exactly one wordsChecked emission, listing the added word.
            QCOMPARE(checked.size(), 1);
            QVERIFY(checked.at(0).at(0).toStringList().contains(word));
        }
        QCOMPARE(readAll(userDic), after);

        // Still there after the next start.
        SpellChecker again;
        QVERIFY(loadAndWait(again, dir.path(), userDic));
        QVERIFY(again.isCorrect(word));
        QVERIFY(again.isCorrect(QStringLiteral("учитель"))); // the old words too
    }

    // A folder at the file's path makes every write fail, whatever the permissions are.
    void addedWordIsAcceptedEvenWhenTheFileCannotBeWritten()
    {
        QTemporaryDir dir;
        QVERIFY(writeDictionary(dir.path(), QStringLiteral("mini"), lessonWords()));
        // A folder where the file should be: no write can succeed, even as root.
        const QString userDic = dir.filePath(QStringLiteral("customdic.lst"));
        QVERIFY(QDir().mkpath(userDic));
        SpellChecker checker;
        QVERIFY(loadAndWait(checker, dir.path(), userDic));
        QString error;
        // addToDictionary reports the failure and gives an error text, yet the word is still
        // accepted for this session.
        QVERIFY(!checker.addToDictionary(QStringLiteral("превед"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(checker.isCorrect(QStringLiteral("превед")));
    }

    // ignoreAll accepts the word in memory only: the file keeps its one line, and a new checker
    // rejects the word again.
    void ignoreAllLastsForTheSessionOnly()
    {
        QTemporaryDir dir;
        QVERIFY(writeDictionary(dir.path(), QStringLiteral("mini"), lessonWords()));
        const QString userDic = dir.filePath(QStringLiteral("customdic.lst"));
        QVERIFY(writeFile(userDic, "мир\n"));
        {
            SpellChecker checker;
            QVERIFY(loadAndWait(checker, dir.path(), userDic));
            QVERIFY(!checker.isCorrect(QStringLiteral("превед")));
            checker.ignoreAll(QStringLiteral("превед"));
            QVERIFY(checker.isCorrect(QStringLiteral("превед")));
        }
        QCOMPARE(readAll(userDic), QByteArray("мир\n"));
        SpellChecker again;
        QVERIFY(loadAndWait(again, dir.path(), userDic));
        QVERIFY(!again.isCorrect(QStringLiteral("превед")));
    }

    // TestEnv(false) gives an environment with no dictionaries. With none loaded, spelling is off:
    // the state is Unavailable, problems are listed, превет is answered Correct so nothing would
    // be marked, and there are no suggestions.
    void missingDictionariesTurnSpellingOff()
    {
        TestEnv empty(false);
        SpellChecker checker;
        checker.loadFromDataDir();
        QVERIFY(checker.waitUntilLoaded(60000));
        QCOMPARE(checker.state(), SpellChecker::State::Unavailable);
        QVERIFY(!checker.problems().isEmpty());
        QCOMPARE(checker.verdict(QStringLiteral("превет")), SpellChecker::Verdict::Correct);
        QVERIFY(checker.isCorrect(QStringLiteral("превет")));
        QVERIFY(checker.suggestions(QStringLiteral("превет")).isEmpty());
    }

    // Each row pairs an encoding name in the form the dictionary files declare (hunspellName) with
    // the matching Qt codec name (qtName), and passes both to writeDictionary.
    void dictionaryEncodings_data()
    {
        QTest::addColumn<QByteArray>("hunspellName");
        QTest::addColumn<QByteArray>("qtName");
        QTest::newRow("KOI8-R") << QByteArray("KOI8-R") << QByteArray("KOI8-R");
        QTest::newRow("Windows-1251") << QByteArray("microsoft-cp1251") << QByteArray("windows-1251");
        QTest::newRow("ISO 8859-5") << QByteArray("ISO8859-5") << QByteArray("ISO-8859-5");
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << QByteArray("UTF-8");
    }
    void dictionaryEncodings()
    {
        QFETCH(QByteArray, hunspellName);
        QFETCH(QByteArray, qtName);
        QTemporaryDir dir;
        QVERIFY(writeDictionary(dir.path(), QStringLiteral("ru_8bit"), lessonWords(),
                                hunspellName.constData(), qtName.constData()));
        SpellChecker checker;
        QVERIFY(loadAndWait(checker, dir.path(), QString()));
        QCOMPARE(checker.state(), SpellChecker::State::Ready);
        QVERIFY(checker.isCorrect(QStringLiteral("учитель")));
        QVERIFY(checker.isCorrect(QStringLiteral("Учитель")));
        QVERIFY(!checker.isCorrect(QStringLiteral("учитилем")));
        // Letters the encoding lacks: simply not in this dictionary.
        QVERIFY(!checker.isCorrect(QStringLiteral("λόγος")));
        QVERIFY(!checker.isCorrect(QStringLiteral("учитель\u4E2D")));
        QVERIFY(checker.suggestions(QStringLiteral("превет")).contains(QStringLiteral("привет")));
    }

    // The dictionary spells these words with е only. ё in lower, capitalised or upper case must
    // fall back to е, while a misspelling containing ё stays wrong.
    void yoFallsBackToYe()
    {
        QTemporaryDir dir;
        QVERIFY(writeDictionary(dir.path(), QStringLiteral("ye"),
                                {QStringLiteral("елка"), QStringLiteral("еж")}));
        SpellChecker checker;
        QVERIFY(loadAndWait(checker, dir.path(), QString()));
        QVERIFY(checker.isCorrect(QStringLiteral("ёлка")));
        QVERIFY(checker.isCorrect(QStringLiteral("Ёлка")));
        QVERIFY(checker.isCorrect(QStringLiteral("ЁЖ")));
        QVERIFY(!checker.isCorrect(QStringLiteral("ёлкка")));
    }

    // Two dictionaries are loaded, and a word counts as correct if either one accepts it. They are
    // listed a_ru then b_en.
    void anyDictionaryMayAccept()
    {
        QTemporaryDir dir;
        QVERIFY(writeDictionary(dir.path(), QStringLiteral("a_ru"), {QStringLiteral("урок")}));
        QVERIFY(writeDictionary(dir.path(), QStringLiteral("b_en"), {QStringLiteral("lesson")}, "ISO8859-1",
                                "ISO-8859-1"));
        SpellChecker checker;
        QVERIFY(loadAndWait(checker, dir.path(), QString()));
        QCOMPARE(checker.dictionaryNames(), QStringList({QStringLiteral("a_ru"), QStringLiteral("b_en")}));
        QVERIFY(checker.isCorrect(QStringLiteral("урок"))); // not representable in the Latin-1 one
        QVERIFY(checker.isCorrect(QStringLiteral("lesson")));
        QVERIFY(!checker.isCorrect(QStringLiteral("lessn")));
    }

    // setup names a broken layout that hostileFolders builds, and loaded lists the dictionaries
    // expected to survive it. In mixed, userFolder and userNoise, the good dictionary must load
    // despite the broken neighbour or user file.
    void hostileFolders_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("loaded");
        QTest::newRow("missing folder") << QStringLiteral("missing") << QStringList();
        QTest::newRow("empty folder") << QStringLiteral("empty") << QStringList();
        QTest::newRow("affix file alone") << QStringLiteral("affOnly") << QStringList();
        QTest::newRow("dictionary is a folder") << QStringLiteral("dicFolder") << QStringList();
        QTest::newRow("dangling link") << QStringLiteral("danglingLink") << QStringList();
        QTest::newRow("not a dictionary") << QStringLiteral("garbageDic") << QStringList();
        QTest::newRow("binary affix file")
            << QStringLiteral("binaryAff") << QStringList{QStringLiteral("noise")};
        QTest::newRow("a pipe") << QStringLiteral("fifo") << QStringList();
        QTest::newRow("unreadable file") << QStringLiteral("unreadable") << QStringList();
        QTest::newRow("one good, one broken")
            << QStringLiteral("mixed") << QStringList{QStringLiteral("good")};
        QTest::newRow("user dictionary is a folder")
            << QStringLiteral("userFolder") << QStringList{QStringLiteral("good")};
        QTest::newRow("user dictionary of noise")
            << QStringLiteral("userNoise") << QStringList{QStringLiteral("good")};
    }
    void hostileFolders()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, loaded);
        QTemporaryDir tmp;
        // Not const, because the missing case points it at a path that is never created.
        QString folder = tmp.filePath(QStringLiteral("dics"));
        QDir().mkpath(folder);
        const QString userDic = folder + QStringLiteral("/customdic.lst");
        // Builds a path directly inside folder, so it must be used only after folder is final.
        const auto path = [&](const char* name) -> QString {
            return folder + QLatin1Char('/') + QLatin1String(name);
        };

        if (setup == QLatin1String("missing")) {
            folder = tmp.filePath(QStringLiteral("nowhere"));
        } else if (setup == QLatin1String("affOnly")) {
            QVERIFY(writeFile(path("xx.aff"), "SET UTF-8\n"));
        } else if (setup == QLatin1String("dicFolder")) {
            QVERIFY(writeFile(path("xx.aff"), "SET UTF-8\n"));
            QVERIFY(QDir().mkpath(path("xx.dic")));
        } else if (setup == QLatin1String("danglingLink")) {
            QVERIFY(writeFile(path("xx.aff"), "SET UTF-8\n"));
            QVERIFY(QFile::link(path("gone.dic"), path("xx.dic")));
        } else if (setup == QLatin1String("garbageDic")) {
            QVERIFY(writeFile(path("xx.aff"), "SET UTF-8\n"));
            QVERIFY(writeFile(path("xx.dic"), "hello world\nfoo\n"));
        } else if (setup == QLatin1String("binaryAff")) {
            // 4096 bytes of arithmetic noise instead of affix text, next to a plain word file. The
            // test only expects a dictionary named noise to load and to keep answering.
            QByteArray noise;
            for (int i = 0; i < 4096; ++i)
                noise.append(char((i * 7919 + 13) % 256));
            QVERIFY(writeFile(path("noise.aff"), noise));
            QVERIFY(writeFile(path("noise.dic"), "2\nurok\nklass\n"));
        } else if (setup == QLatin1String("fifo")) {
#ifdef Q_OS_UNIX
            QVERIFY(writeFile(path("xx.aff"), "SET UTF-8\n"));
            // Both the word file and the user dictionary are named pipes, and opening a pipe for
            // reading blocks until a writer appears. Loading must still finish within
            // loadAndWait's limit.
            QCOMPARE(::mkfifo(QFile::encodeName(path("xx.dic")).constData(), 0600), 0);
            QCOMPARE(::mkfifo(QFile::encodeName(userDic).constData(), 0600), 0);
#else
            QSKIP("pipes in the file system are a Unix matter");
#endif
        } else if (setup == QLatin1String("unreadable")) {
#ifdef Q_OS_UNIX
            // Root reads files regardless of their permission bits, so this case cannot be set up.
            if (::geteuid() == 0)
                QSKIP("root reads every file");
#endif
            QVERIFY(writeDictionary(folder, QStringLiteral("xx"), lessonWords()));
            // Leaves only the owner write bit, so the word file cannot be read.
            QVERIFY(QFile::setPermissions(path("xx.dic"), QFileDevice::WriteOwner));
        } else if (setup == QLatin1String("mixed")) {
            QVERIFY(writeDictionary(folder, QStringLiteral("good"), lessonWords()));
            QVERIFY(writeFile(path("bad.aff"), "SET UTF-8\n"));
            // 1000 bytes of 0xFF, which is never valid UTF-8 even though the affix file declares
            // UTF-8.
            QVERIFY(writeFile(path("bad.dic"), QByteArray(1000, '\xFF')));
        } else if (setup == QLatin1String("userFolder")) {
            QVERIFY(writeDictionary(folder, QStringLiteral("good"), lessonWords()));
            QVERIFY(QDir().mkpath(userDic));
        } else if (setup == QLatin1String("userNoise")) {
            QVERIFY(writeDictionary(folder, QStringLiteral("good"), lessonWords()));
            // 300000 bytes of x with every seventh byte replaced by i % 256, so zero and control
            // bytes appear as well.
            QByteArray noise(300000, 'x');
            for (int i = 0; i < noise.size(); i += 7)
                noise[i] = char(i % 256);
            QVERIFY(writeFile(userDic, noise));
        }

        SpellChecker checker;
        // Whatever the layout, loading must end within the time limit.
        QVERIFY(loadAndWait(checker, folder, userDic));
        QCOMPARE(checker.dictionaryNames(), loaded);
        QCOMPARE(checker.state(),
                 loaded.isEmpty() ? SpellChecker::State::Unavailable : SpellChecker::State::Ready);
        // Nothing loaded means Unavailable, and then even a misspelling is answered as correct.
        if (loaded.isEmpty()) {
            QVERIFY(!checker.problems().isEmpty());
            QVERIFY(checker.isCorrect(QStringLiteral("превет")));
        } else if (loaded.contains(QStringLiteral("good"))) {
            QVERIFY(checker.isCorrect(QStringLiteral("учитель")));
            QVERIFY(!checker.isCorrect(QStringLiteral("учитилем")));
        } else {
            // The verdicts from the noise dictionary are not predictable, so the results are
            // discarded; the calls only have to return.
            checker.isCorrect(QStringLiteral("urok")); // answers, whatever the noise made of it
            checker.suggestions(QStringLiteral("urk"));
        }
    }
};

// No widgets are needed here; QTEST_GUILESS_MAIN still gives the event loop that the QTRY checks
// and queued verdicts run on.
QTEST_GUILESS_MAIN(TestSpelling)
#include "tst_spelling.moc"
