/*
 * Exercises SpellHighlighter on QTextDocument instances checked by a SpellChecker that loads a
 * small dictionary written by writeDictionary into a temporary folder. Each test builds a
 * document, attaches a highlighter, waits until isWaiting turns false, and then compares the words
 * markedWords reports with the expected misspellings. initTestCase must run first because it loads
 * the shared m_checker. The tests that reuse that checker carry its answers from one test to the
 * next. Tests about loading, dictionary changes or delayed answers build their own checker. The
 * caret tests drive either a QTextEdit or setCaretPosition, which keeps the word under the caret
 * unmarked.
 */
#include "SpellFixtures.h"
#include "richtext/spelling/SpellChecker.h"
#include "richtext/widgets/SpellHighlighter.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <memory>

using rt::SpellChecker;
using rt::SpellHighlighter;
using namespace spellfixtures;

namespace {

// Types text the way a keyboard does, Cyrillic included (QTest::keyClicks
// knows Latin-1 only).
void type(QWidget* widget, const QString& text)
{
    // Each character is sent as its own click with Qt::Key_unknown and the character as the event
    // text, so the editor inserts it as typed input and the caret ends up after it. For example,
    // "урок превет" becomes eleven clicks, the space included.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

// m_dir is declared before m_checker, so the checker is destroyed before the temporary folder
// holding its dictionary is removed.
class TestSpellHighlighter : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared checker, loaded once in initTestCase and kept for the whole run.
    std::unique_ptr<SpellChecker> m_checker;

    // Only starts loading, on the same folder with a user dictionary inside it. Callers either
    // wait for it or, like unknownWordsWaitForTheChecker, rely on the load still running.
    std::unique_ptr<SpellChecker> freshChecker()
    {
        auto checker = std::make_unique<SpellChecker>();
        checker->load(m_dir.path(), m_dir.filePath(SpellChecker::userDictionaryName()));
        return checker;
    }

private Q_SLOTS:
    // Writes the mini dictionary and then blocks up to 30 seconds for loading. Every test using
    // m_checker assumes the state is Ready.
    void initTestCase()
    {
        QVERIFY(writeDictionary(m_dir.path(), QStringLiteral("mini"), lessonWords()));
        m_checker = freshChecker();
        QVERIFY(m_checker->waitUntilLoaded(30000));
        QCOMPARE(m_checker->state(), SpellChecker::State::Ready);
    }

    // Each row pairs a text with the marked words expected, in document order and with duplicates
    // kept. The "several blocks" row expects превет twice, one for each occurrence across the two
    // blocks.
    void marksMisspelledWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("russian") << QStringLiteral("Учитель превет класс.")
                                 << QStringList{QStringLiteral("превет")};
        QTest::newRow("english") << QStringLiteral("учитель и recieve work")
                                 << QStringList{QStringLiteral("recieve")};
        QTest::newRow("several blocks") << QStringLiteral("превет\nурок превет, мир")
                                        << QStringList{QStringLiteral("превет"), QStringLiteral("превет")};
        QTest::newRow("hyphenated") << QStringLiteral("кто-то и кто-тто")
                                    << QStringList{QStringLiteral("кто-тто")};
        // The combining acute accent is expected to stay inside the marked word rather than split
        // it.
        QTest::newRow("stress mark inside")
            << QStringLiteral("урок ме\u0301сто") << QStringList{QStringLiteral("ме\u0301сто")};
        // The URL contains превет twice, yet no marks are expected: addresses, 5-й, x2 and the
        // e-mail address must all be skipped.
        QTest::newRow("addresses and numbers")
            << QStringLiteral("http://превет.ru/превет урок 5-й x2 ivanov@pochta.ru") << QStringList();
        QTest::newRow("all correct") << QStringLiteral("Привет, мир!") << QStringList();
    }
    void marksMisspelledWords()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, marked);
        QTextDocument doc;
        doc.setPlainText(text);
        // QTRY_VERIFY keeps running the event loop, so verdicts the checker delivers later can
        // arrive before the compare.
        auto* highlighter = new SpellHighlighter(&doc, m_checker.get());
        QTRY_VERIFY(!highlighter->isWaiting());
        QCOMPARE(markedWords(&doc), marked);
    }

    // The checker has only just begun loading, so the first rehighlight cannot have a verdict.
    // превет must stay unmarked and isWaiting must be true until the event loop delivers the
    // answer.
    void unknownWordsWaitForTheChecker()
    {
        const std::unique_ptr<SpellChecker> checker = freshChecker();
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("урок превет"));
        auto* highlighter = new SpellHighlighter(&doc, checker.get());
        highlighter->rehighlight(); // no verdict yet: nothing may be marked
        QVERIFY(highlighter->isWaiting());
        QVERIFY(markedWords(&doc).isEmpty());
        QTRY_COMPARE(markedWords(&doc), QStringList{QStringLiteral("превет")});
        QVERIFY(!highlighter->isWaiting());
    }

    // The first highlighter leaves превед answered in the shared checker. The second document then
    // has nothing pending, so isWaiting is already false right after the synchronous rehighlight.
    void documentsShareVerdicts()
    {
        QTextDocument first;
        first.setPlainText(QStringLiteral("превед мир"));
        auto* h1 = new SpellHighlighter(&first, m_checker.get());
        QTRY_VERIFY(!h1->isWaiting());
        // The second document is marked in its first pass, with no round trip.
        QTextDocument second;
        second.setPlainText(QStringLiteral("мир превед"));
        auto* h2 = new SpellHighlighter(&second, m_checker.get());
        h2->rehighlight();
        QVERIFY(!h2->isWaiting());
        QCOMPARE(markedWords(&second), QStringList{QStringLiteral("превед")});
    }

    // Marks must stay a display layer: the bold run, the undo stack and the modified flag remain
    // as they were.
    void documentItselfStaysUntouched()
    {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText(QStringLiteral("урок превет"), bold);
        // Cleared before attaching, so any undo step or modified flag seen later could only come
        // from highlighting.
        doc.clearUndoRedoStacks();
        doc.setModified(false);
        auto* highlighter = new SpellHighlighter(&doc, m_checker.get());
        QTRY_VERIFY(!highlighter->isWaiting());
        QCOMPARE(markedWords(&doc), QStringList{QStringLiteral("превет")});
        QVERIFY(!doc.isUndoAvailable());
        QVERIFY(!doc.isModified());
        QTextCursor at(&doc);
        // Position 7 lies inside превет: урок is 0–3, the space is 4 and превет is 5–10. Its
        // stored format still has no underline even though the word is marked.
        at.setPosition(7);
        QCOMPARE(at.charFormat().fontWeight(), int(QFont::Bold));
        QCOMPARE(at.charFormat().underlineStyle(), QTextCharFormat::NoUnderline);
    }

    void marksFollowEdits()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("урок"));
        auto* highlighter = new SpellHighlighter(&doc, m_checker.get());
        QTRY_VERIFY(!highlighter->isWaiting());
        QTextCursor cursor(&doc);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral(" превет и тдва"));
        QTRY_COMPARE(markedWords(&doc), QStringList({QStringLiteral("превет"), QStringLiteral("тдва")}));
        // Selecting 5 to 11 covers exactly превет after "урок ". Replacing it with привет must
        // drop that mark, while тдва keeps its own.
        cursor.setPosition(5);
        cursor.setPosition(11, QTextCursor::KeepAnchor);
        cursor.insertText(QStringLiteral("привет"));
        QTRY_COMPARE(markedWords(&doc), QStringList{QStringLiteral("тдва")});
    }

    // followCaret ties the highlighter to the editor's cursor. The word the caret is in, or has
    // just ended, stays unmarked until the caret leaves it by a space or by Home.
    void wordBeingTypedStaysUnmarkedInAnEditor()
    {
        QTextEdit edit;
        auto* highlighter = new SpellHighlighter(edit.document(), m_checker.get());
        highlighter->followCaret(&edit);
        edit.show();
        type(&edit, QStringLiteral("урок превет"));
        QTRY_VERIFY(!highlighter->isWaiting());
        QVERIFY(markedWords(edit.document()).isEmpty()); // the caret is still in it
        QTest::keyClick(&edit, Qt::Key_Space);
        QTRY_COMPARE(markedWords(edit.document()), QStringList{QStringLiteral("превет")});
        // recieve is typed after the space, so the caret sits at its end and it stays unmarked
        // while превет keeps its mark.
        type(&edit, QStringLiteral("recieve"));
        QTRY_VERIFY(!highlighter->isWaiting());
        QCOMPARE(markedWords(edit.document()), QStringList{QStringLiteral("превет")});
        QTest::keyClick(&edit, Qt::Key_Home); // the caret leaves the word
        QTRY_COMPARE(markedWords(edit.document()),
                     QStringList({QStringLiteral("превет"), QStringLiteral("recieve")}));
    }

    // setCaretPosition is called after each inserted character to follow the typing.
    void wordBeingTypedStaysUnmarkedThroughTheCaretHook()
    {
        // An editor that is not a QTextEdit reports its caret itself.
        QTextDocument doc;
        auto* highlighter = new SpellHighlighter(&doc, m_checker.get());
        QTextCursor cursor(&doc);
        for (QChar c : QStringLiteral("мир превет")) {
            cursor.insertText(QString(c));
            highlighter->setCaretPosition(cursor.position());
        }
        QTRY_VERIFY(!highlighter->isWaiting());
        QVERIFY(markedWords(&doc).isEmpty());
        // -1 means there is no caret in this document, so the held-back word is expected to be
        // marked at once, without QTRY.
        highlighter->setCaretPosition(-1); // editing moved to another document
        QCOMPARE(markedWords(&doc), QStringList{QStringLiteral("превет")});
    }

    // Uses its own checker and user dictionary, so adding a word leaves the shared setup alone.
    void acceptedWordsLoseTheirMarks()
    {
        QTemporaryDir dir;
        QVERIFY(writeDictionary(dir.path(), QStringLiteral("mini"), lessonWords()));
        SpellChecker checker;
        checker.load(dir.path(), dir.filePath(QStringLiteral("customdic.lst")));
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("Превед урок\nпревед и ПРЕВЕД, recieve"));
        auto* highlighter = new SpellHighlighter(&doc, &checker);
        QTRY_VERIFY(!highlighter->isWaiting());
        // Four marks: Превед, превед, ПРЕВЕД and recieve.
        QCOMPARE(markedWords(&doc).size(), 4);
        // Adding the lower-case form must clear all three case variants, and ignoreAll then clears
        // recieve.
        QVERIFY(checker.addToDictionary(QStringLiteral("превед")));
        QTRY_COMPARE(markedWords(&doc), QStringList{QStringLiteral("recieve")});
        checker.ignoreAll(QStringLiteral("recieve"));
        QTRY_VERIFY(markedWords(&doc).isEmpty());
    }

    // The highlighter asks before load is even called. With an empty folder the checker ends
    // Unavailable, and the pending questions must still be answered so that isWaiting falls and
    // nothing is marked.
    void nothingIsMarkedWhileSpellingIsOff()
    {
        QTemporaryDir empty;
        SpellChecker checker;
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("превет recieve"));
        auto* highlighter = new SpellHighlighter(&doc, &checker);
        checker.load(empty.path(), QString()); // words asked meanwhile get their answer too
        QTRY_COMPARE(checker.state(), SpellChecker::State::Unavailable);
        QTRY_VERIFY(!highlighter->isWaiting());
        QVERIFY(markedWords(&doc).isEmpty());
    }

    // The second dictionary holds only превет, so after the reload превет is correct and урок is
    // marked. Questions still pending from the first load must not leave their answers behind.
    void loadingAgainRechecksEverything()
    {
        QTemporaryDir first;
        QVERIFY(writeDictionary(first.path(), QStringLiteral("mini"), lessonWords()));
        QTemporaryDir second;
        QVERIFY(writeDictionary(second.path(), QStringLiteral("mini"), {QStringLiteral("превет")}));
        SpellChecker checker;
        checker.load(first.path(), QString());
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("превет урок"));
        auto* highlighter = new SpellHighlighter(&doc, &checker);
        highlighter->rehighlight(); // questions in flight when the load is replaced
        checker.load(second.path(), QString());
        QTRY_VERIFY(!highlighter->isWaiting());
        QCOMPARE(markedWords(&doc), QStringList{QStringLiteral("урок")});
    }

    // setEnabled takes effect synchronously: there is no QTRY after either switch, the count drops
    // to zero and then returns to one.
    void disablingRemovesMarks()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("превет"));
        auto* highlighter = new SpellHighlighter(&doc, m_checker.get());
        QTRY_COMPARE(markedWords(&doc).size(), 1);
        highlighter->setEnabled(false);
        QVERIFY(markedWords(&doc).isEmpty());
        highlighter->setEnabled(true);
        QCOMPARE(markedWords(&doc).size(), 1);
    }
};

// QTEST_MAIN provides the application object that the shown QTextEdit in the caret test needs.
QTEST_MAIN(TestSpellHighlighter)
#include "tst_spellhighlighter.moc"
