/*
 * Tests the spelling dialog and the spelling context menu against a small dictionary that is
 * written afresh for each test. Each dialog test wraps a QTextEdit, a QTextDocument or a
 * ListTarget in a target and queues one scripted handler on FakeDialogs. It then calls
 * SpellingDialog::run and checks which words were shown, the resulting text, the messages and the
 * undo history. The script plays the user: it receives the dialog and clicks buttons found by
 * object name. Context menu tests first wait for the checker to load, then build actions for a
 * document position and trigger them directly.
 */
#include "SpellFixtures.h"
#include "richtext/spelling/SpellChecker.h"
#include "richtext/widgets/SpellContextMenu.h"
#include "richtext/widgets/SpellingDialog.h"
#include "richtext/widgets/TextDocumentSpellingTarget.h"
#include "tests/common/FakeDialogs.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

#include <memory>

using rt::SpellChecker;
using rt::SpellingDialog;
using rt::SpellingTarget;
using namespace spellfixtures;

namespace {

// A target of separate texts, the first of which may refuse changes, like a
// protected table header.
class ListTarget : public SpellingTarget
{
public:
    // One string per range; replace edits these in place, so the tests read the final texts back
    // from here.
    QStringList texts;
    // When set, every replace on range 0 returns false and leaves the text as it was.
    bool firstProtected = false;
    // Each select call is recorded as (range, offset) with the length dropped, so a test can check
    // where the dialog pointed the user.
    QList<std::pair<int, int>> selections;

    // The count follows the list, so an empty list gives zero ranges, which
    // emptyTargetIsFinishedAtOnce relies on.
    int rangeCount() const override { return int(texts.size()); }
    QString rangeText(int range) const override { return texts.at(range); }
    void select(int range, int offset, int) override { selections.append({range, offset}); }
    bool replace(int range, int offset, int length, const QString& text) override
    {
        // The refusal is checked before any edit, so a protected range is never changed.
        if (range == 0 && firstProtected)
            return false;
        // Offset and length are relative to the range's own text, not to the whole target.
        texts[range].replace(offset, length, text);
        return true;
    }
};

// Drives the dialog as a user would: before each action notes the word on
// show, then presses the action's button. "replace=X" types X first.
std::function<int(QDialog*)> userScript(const QStringList& actions, QStringList* seen)
{
    // Actions are captured by value and the output list by pointer, so the caller's list must
    // outlive the run call; each test's local list does.
    return [actions, seen](QDialog* dialog) {
        // The script reads the current word through this cast and finds buttons by object name on
        // the plain dialog.
        auto* spelling = qobject_cast<SpellingDialog*>(dialog);
        auto button = [dialog](const char* name) {
            return dialog->findChild<QPushButton*>(QLatin1String(name));
        };
        for (const QString& action : actions) {
            // An empty current word means the walk has ended, so any leftover actions are dropped;
            // the last walk row lists four actions but expects only three words.
            if (spelling->currentWord().isEmpty())
                break;
            // The word is noted before acting, so seen lists the words in the order the dialog
            // showed them.
            seen->append(spelling->currentWord());
            // For "replaceAll=пре" the verb is "replaceAll" and the typed text is "пре".
            const QString verb = action.section(QLatin1Char('='), 0, 0);
            // Text is typed only when '=' is present; a bare "replace" keeps what the dialog
            // filled in, which the first-suggestion row relies on.
            if (action.contains(QLatin1Char('=')))
                dialog->findChild<QLineEdit*>(QStringLiteral("ReplacementEdit"))
                    ->setText(action.section(QLatin1Char('='), 1));
            // An unknown verb clicks nothing, but its word has already been noted.
            if (verb == QLatin1String("skip"))
                button("SkipButton")->click();
            else if (verb == QLatin1String("skipAll"))
                button("SkipAllButton")->click();
            else if (verb == QLatin1String("add"))
                button("AddButton")->click();
            else if (verb == QLatin1String("replace"))
                button("ReplaceButton")->click();
            else if (verb == QLatin1String("replaceAll"))
                button("ReplaceAllButton")->click();
            else if (verb == QLatin1String("close"))
                button("CloseButton")->click();
        }
        // The dialog's own result code is returned, so the run sees whatever the last clicked
        // button set.
        return dialog->result();
    };
}

// True when any recorded message has exactly the finished text; it tells a completed walk from one
// ended by Close.
bool finished(const FakeDialogs& dialogs)
{
    for (const auto& m : dialogs.messages) {
        if (m.text == SpellingDialog::finishedText())
            return true;
    }
    return false;
}

} // namespace

class TestSpellingDialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Made in init and reset in cleanup before the directory, so the checker is gone before its
    // files are removed.
    std::unique_ptr<SpellChecker> m_checker;

    // The user dictionary sits in the temporary directory, so words added in one test never reach
    // the next.
    QString userDictionary() const { return m_dir->filePath(SpellChecker::userDictionaryName()); }
    // The dialog waits for loading itself; the context menu offers nothing
    // until the dictionaries are there.
    bool waitForDictionaries() { return m_checker->waitUntilLoaded(30000); }

private Q_SLOTS:
    // Every test gets fresh dictionaries: "Пропустить все" and "Добавить в
    // словарь" change what the checker accepts.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // If writing the dictionary fails, the test stops here before any checker is made.
        QVERIFY(writeDictionary(m_dir->path(), QStringLiteral("mini"), lessonWords()));
        m_checker = std::make_unique<SpellChecker>();
        // Loading is not awaited here: the dialog waits by itself, while the menu tests call
        // waitForDictionaries.
        m_checker->load(m_dir->path(), userDictionary());
    }
    void cleanup()
    {
        // The checker goes first because it was loaded from files inside the directory.
        m_checker.reset();
        m_dir.reset();
    }

    void walk_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret"); // -1: no editor, the walk starts at the top
        // Actions use the userScript syntax: a verb, optionally followed by "=" and the text to
        // type.
        QTest::addColumn<QStringList>("actions");
        // The words the dialog shows, in order, as the script records them.
        QTest::addColumn<QStringList>("seen");
        QTest::addColumn<QString>("result");
        // Whether the finished message appeared; it is false where the script closes the dialog
        // before the walk ends.
        QTest::addColumn<bool>("done");

        QTest::newRow("replace with the first suggestion")
            << QStringLiteral("Учитель превет класс.") << -1 << QStringList{QStringLiteral("replace")}
            << QStringList{QStringLiteral("превет")} << QStringLiteral("Учитель привет класс.") << true;
        QTest::newRow("replace with typed text")
            << QStringLiteral("урок превед") << -1 << QStringList{QStringLiteral("replace=привет")}
            << QStringList{QStringLiteral("превед")} << QStringLiteral("урок привет") << true;
        // Closing early leaves the text untouched and gives no finished message.
        QTest::newRow("skip, then close") << QStringLiteral("превет мир recieve") << -1
                                          << QStringList{QStringLiteral("skip"), QStringLiteral("close")}
                                          << QStringList{QStringLiteral("превет"), QStringLiteral("recieve")}
                                          << QStringLiteral("превет мир recieve") << false;
        // After Skip All the second "превет" is not shown again, so the next word is "recieve".
        QTest::newRow("skip all passes the other occurrences")
            << QStringLiteral("превет мир\nпревет recieve") << -1
            << QStringList{QStringLiteral("skipAll"), QStringLiteral("skip")}
            << QStringList{QStringLiteral("превет"), QStringLiteral("recieve")}
            << QStringLiteral("превет мир\nпревет recieve") << true;
        // Only the exact spelling is replaced: the capitalised "Превет" stays and is the next word
        // shown, and then the script closes.
        QTest::newRow("replace all: the same spelling only")
            << QStringLiteral("превет мир\nПревет и превет, превет") << -1
            << QStringList{QStringLiteral("replaceAll=привет"), QStringLiteral("close")}
            << QStringList{QStringLiteral("превет"), QStringLiteral("Превет")}
            << QStringLiteral("привет мир\nПревет и привет, привет") << false;
        QTest::newRow("add to dictionary passes the other occurrences")
            << QStringLiteral("Зивоград урок Зивоград recieve") << -1
            << QStringList{QStringLiteral("add"), QStringLiteral("skip")}
            << QStringList{QStringLiteral("Зивоград"), QStringLiteral("recieve")}
            << QStringLiteral("Зивоград урок Зивоград recieve") << true;
        // The typed "превед" is not in the dictionary, yet the walk does not stop on it, so only
        // one word is seen.
        QTest::newRow("a misspelled replacement is not asked about again")
            << QStringLiteral("превет мир") << -1 << QStringList{QStringLiteral("replace=превед")}
            << QStringList{QStringLiteral("превет")} << QStringLiteral("превед мир") << true;
        // Caret 13 is the start of the second line ("превет один." is 12 characters plus the
        // newline). The walk starts at "recieve", then wraps to the top for "превет".
        QTest::newRow("from the caret, round to the top")
            << QStringLiteral("превет один.\nrecieve два.") << 13
            << QStringList{QStringLiteral("skip"), QStringLiteral("skip")}
            << QStringList{QStringLiteral("recieve"), QStringLiteral("превет")}
            << QStringLiteral("превет один.\nrecieve два.") << true;
        // Caret 6 falls inside "recieve" (characters 4 to 10), so the walk checks that word from
        // its start rather than the next one.
        QTest::newRow("caret inside a word checks that word")
            << QStringLiteral("мир recieve") << 6 << QStringList{QStringLiteral("replace")}
            << QStringList{QStringLiteral("recieve")} << QStringLiteral("мир receive") << true;
        // The walk starts at the second "превет" (caret 7). Replace All also changes the first
        // one, before the caret, which shortens the text by 3 per word. After "recieve" the walk
        // wraps, shows the first "пре" once and ends at the second, and the fourth skip finds no
        // word.
        QTest::newRow("replace all before the caret ends the round at the right word")
            << QStringLiteral("превет превет recieve") << 7
            << QStringList{QStringLiteral("replaceAll=пре"), QStringLiteral("skip"), QStringLiteral("skip"),
                           QStringLiteral("skip")}
            << QStringList{QStringLiteral("превет"), QStringLiteral("recieve"), QStringLiteral("пре")}
            << QStringLiteral("пре пре recieve") << true;
    }
    void walk()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QStringList, actions);
        QFETCH(QStringList, seen);
        QFETCH(QString, result);
        QFETCH(bool, done);

        QTextEdit edit;
        edit.setPlainText(text);
        QTextCursor cursor = edit.textCursor();
        // qMax turns the -1 of editor-less rows into position 0, which setPosition accepts.
        cursor.setPosition(qMax(caret, 0));
        edit.setTextCursor(cursor);
        // The editor is passed only for a real caret; with null the walk starts at the top, as the
        // caret column says.
        rt::TextDocumentSpellingTarget target(edit.document(), caret >= 0 ? &edit : nullptr);

        FakeDialogs dialogs;
        QStringList visited;
        dialogs.dialogHandlers.push_back(userScript(actions, &visited));
        SpellingDialog::run(*m_checker, target, dialogs, nullptr);

        // Exactly one dialog must be executed, and it must be the spelling dialog.
        QCOMPARE(dialogs.execClasses, QStringList{QStringLiteral("rt::SpellingDialog")});
        QCOMPARE(visited, seen);
        QCOMPARE(edit.toPlainText(), result);
        QCOMPARE(finished(dialogs), done);
        // No FakeDialogs call beyond the queued handler may happen.
        QCOMPARE(dialogs.unexpectedCalls, 0);
    }

    void showsTheWordInContextWithSuggestions()
    {
        QTextEdit edit;
        // The misspelled word is on the second line, so the context view must show only that
        // paragraph.
        edit.setPlainText(QStringLiteral("мир\nУчитель: превет, класс!"));
        rt::TextDocumentSpellingTarget target(edit.document(), &edit);
        FakeDialogs dialogs;
        dialogs.dialogHandlers.push_back([&edit](QDialog* dialog) {
            const QString context =
                dialog->findChild<QTextEdit*>(QStringLiteral("ContextView"))->toPlainText();
            // QCOMPARE and QVERIFY return from the enclosing function on failure; an immediately
            // called lambda lets them sit inside a handler that returns int.
            [&] { QCOMPARE(context, QStringLiteral("Учитель: превет, класс!")); }();
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("SuggestionList"));
            [&] { QVERIFY(!list->findItems(QStringLiteral("привет"), Qt::MatchExactly).isEmpty()); }();
            [&] {
                QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("ReplacementEdit"))->text(),
                         QStringLiteral("привет"));
            }();
            // The editor shows the word selected.
            [&] { QCOMPARE(edit.textCursor().selectedText(), QStringLiteral("превет")); }();
            // Rejected ends the run without changing the text.
            return int(QDialog::Rejected);
        });
        SpellingDialog::run(*m_checker, target, dialogs, nullptr);
        QCOMPARE(dialogs.execClasses.size(), 1);
    }

    void replacementsUndoInOneStep_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("replace") << QStringLiteral("replace=привет");
        QTest::newRow("replace all") << QStringLiteral("replaceAll=привет");
    }
    void replacementsUndoInOneStep()
    {
        QFETCH(QString, action);
        const QString text = QStringLiteral("превет мир\nи превет, превет");
        QTextDocument doc;
        doc.setPlainText(text);
        // Clearing the stacks after setPlainText means the final isUndoAvailable check sees only
        // the dialog's edits.
        doc.clearUndoRedoStacks();
        rt::TextDocumentSpellingTarget target(&doc);
        FakeDialogs dialogs;
        QStringList seen;
        dialogs.dialogHandlers.push_back(userScript({action, QStringLiteral("close")}, &seen));
        SpellingDialog::run(*m_checker, target, dialogs, nullptr);
        QVERIFY(doc.toPlainText() != text);
        // A single undo must restore the whole text, both for one replacement and for Replace All
        // over three occurrences.
        doc.undo();
        QCOMPARE(doc.toPlainText(), text);
        QVERIFY(!doc.isUndoAvailable());
    }

    void replacementKeepsTheWordsFormat()
    {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        cursor.insertText(QStringLiteral("мир "));
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.insertText(QStringLiteral("превет"), bold);
        rt::TextDocumentSpellingTarget target(&doc);
        FakeDialogs dialogs;
        QStringList seen;
        dialogs.dialogHandlers.push_back(userScript({QStringLiteral("replace=привет")}, &seen));
        SpellingDialog::run(*m_checker, target, dialogs, nullptr);
        QCOMPARE(doc.toPlainText(), QStringLiteral("мир привет"));
        QTextCursor at(&doc);
        // "мир " is 4 characters, so position 5 reports the format of "п", the first letter of the
        // replaced word.
        at.setPosition(5);
        QCOMPARE(at.charFormat().fontWeight(), int(QFont::Bold));
    }

    void addWritesTheUserDictionary()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("Зивоград и урок"));
        rt::TextDocumentSpellingTarget target(&doc);
        FakeDialogs dialogs;
        QStringList seen;
        dialogs.dialogHandlers.push_back(userScript({QStringLiteral("add")}, &seen));
        SpellingDialog::run(*m_checker, target, dialogs, nullptr);
        QFile file(userDictionary());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file must hold exactly the added word followed by a newline.
        QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("Зивоград\n"));
        // Once added, the only misspelled word passes, so the walk completes.
        QVERIFY(finished(dialogs));
    }

    void addThatCannotWriteTellsTheUser()
    {
        QVERIFY(QDir().mkpath(userDictionary())); // a folder: no write can succeed
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("Зивоград и Зивоград"));
        rt::TextDocumentSpellingTarget target(&doc);
        FakeDialogs dialogs;
        QStringList seen;
        dialogs.dialogHandlers.push_back(userScript({QStringLiteral("add"), QStringLiteral("close")}, &seen));
        SpellingDialog::run(*m_checker, target, dialogs, nullptr);
        QCOMPARE(seen, QStringList{QStringLiteral("Зивоград")}); // accepted for the session all the same
        QVERIFY(dialogs.messages.size() >= 1);
        // The first message must be a warning that names the word that could not be saved.
        QCOMPARE(dialogs.messages.at(0).icon, Dialogs::Icon::Warning);
        QVERIFY(dialogs.messages.at(0).text.contains(QStringLiteral("Зивоград")));
    }

    void protectedTextStaysAsItIs()
    {
        ListTarget target;
        target.texts = {QStringLiteral("превет заголовок"), QStringLiteral("превет и превет"),
                        QStringLiteral("урок превет")};
        // Range 0 refuses every replacement, so its words can only be reported or skipped.
        target.firstProtected = true;
        FakeDialogs dialogs;
        QStringList seen;
        // The replacement in range 0 is refused and reported; "заголовок" is then skipped, and
        // Replace All on range 1 changes ranges 1 and 2 without showing those words again.
        dialogs.dialogHandlers.push_back(userScript(
            {QStringLiteral("replace=привет"), QStringLiteral("skip"), QStringLiteral("replaceAll=привет")},
            &seen));
        SpellingDialog::run(*m_checker, target, dialogs, nullptr);
        QCOMPARE(target.texts,
                 QStringList({QStringLiteral("превет заголовок"), QStringLiteral("привет и привет"),
                              QStringLiteral("урок привет")}));
        // The refused replacement was reported, and the walk went on.
        QCOMPARE(seen, QStringList({QStringLiteral("превет"), QStringLiteral("заголовок"),
                                    QStringLiteral("превет")}));
        // The refusal is the first message the dialog sends.
        QVERIFY(dialogs.messages.at(0).text.contains(QStringLiteral("защищён")));
        // Three selections: "превет" at 0 and "заголовок" at 7 in range 0, then the first word of
        // range 1; Replace All selects nothing more.
        const QList<std::pair<int, int>> selections{{0, 0}, {0, 7}, {1, 0}};
        QCOMPARE(target.selections, selections);
        QVERIFY(finished(dialogs));
    }

    void nothingMisspelledNeedsNoDialog()
    {
        QTextDocument doc;
        // A number and a web address must not count as misspellings.
        doc.setPlainText(QStringLiteral("Привет, мир! 12 http://exmaple.com"));
        rt::TextDocumentSpellingTarget target(&doc);
        FakeDialogs dialogs;
        SpellingDialog::run(*m_checker, target, dialogs, nullptr);
        QVERIFY(dialogs.execClasses.isEmpty());
        // The finished message is the only output, and no dialog is shown.
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.at(0).caption, QStringLiteral("Проверка орфографии"));
        QCOMPARE(dialogs.messages.at(0).text, QStringLiteral("Проверка орфографии завершена."));
    }

    void emptyTargetIsFinishedAtOnce()
    {
        ListTarget target;
        FakeDialogs dialogs;
        SpellingDialog::run(*m_checker, target, dialogs, nullptr);
        // With zero ranges no dialog is shown, yet the run still reports that it finished.
        QVERIFY(dialogs.execClasses.isEmpty());
        QVERIFY(finished(dialogs));
    }

    void missingDictionariesAreReportedOnRequestOnly()
    {
        QTemporaryDir empty;
        SpellChecker checker;
        // An empty directory and no user dictionary leave the checker without dictionaries.
        checker.load(empty.path(), QString());
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("превет"));
        rt::TextDocumentSpellingTarget target(&doc);
        FakeDialogs dialogs;
        SpellingDialog::run(checker, target, dialogs, nullptr);
        // No dialog opens; a single warning with the unavailable text is shown, and the document
        // stays as it was.
        QVERIFY(dialogs.execClasses.isEmpty());
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.at(0).icon, Dialogs::Icon::Warning);
        QCOMPARE(dialogs.messages.at(0).text, SpellingDialog::unavailableText());
        QCOMPARE(doc.toPlainText(), QStringLiteral("превет"));
    }

    void contextMenuOffersSuggestionsAndAdd()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("мир\nурок превет, класс"));
        doc.clearUndoRedoStacks();
        QVERIFY(waitForDictionaries());
        // "урок " is 5 characters, so position 7 in the second block falls inside "превет".
        const int inWord = doc.findBlockByNumber(1).position() + 7;
        QObject owner;
        const QList<QAction*> actions = rt::SpellContextMenu::actions(*m_checker, &doc, inWord, &owner, 3);
        // Suggestions come first and the add action comes last.
        QVERIFY(actions.size() >= 2 && actions.size() <= 4);
        QCOMPARE(actions.constFirst()->text(), QStringLiteral("привет"));
        QCOMPARE(actions.constLast()->text(), QStringLiteral("Добавить в словарь"));
        // Triggering a suggestion replaces the word as one undo step, which the undo below checks.
        actions.constFirst()->trigger();
        QCOMPARE(doc.toPlainText(), QStringLiteral("мир\nурок привет, класс"));
        doc.undo();
        QCOMPARE(doc.toPlainText(), QStringLiteral("мир\nурок превет, класс"));

        // After the document changed, a stale suggestion does nothing.
        const QList<QAction*> again = rt::SpellContextMenu::actions(*m_checker, &doc, inWord, &owner, 3);
        // Inserting at the top shifts the word by 6, so the stale suggestion must leave the
        // document alone.
        QTextCursor(&doc).insertText(QStringLiteral("новый "));
        again.constFirst()->trigger();
        QCOMPARE(doc.toPlainText(), QStringLiteral("новый мир\nурок превет, класс"));

        // The add action still works after the change: the checker accepts the word at once, and
        // the word is written to the user dictionary.
        again.constLast()->trigger(); // "Добавить в словарь"
        QVERIFY(m_checker->isCorrect(QStringLiteral("превет")));
        QFile file(userDictionary());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()), QStringLiteral("превет\n"));
    }

    void contextMenuStaysOutOfTheWay_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("position");
        QTest::newRow("correct word") << QStringLiteral("урок мир") << 2;
        // Position 6 lies between the two spaces after the comma.
        QTest::newRow("between words") << QStringLiteral("урок,  мир") << 6;
        QTest::newRow("number") << QStringLiteral("урок 12345") << 7;
        // Position 14 falls inside the address.
        QTest::newRow("address") << QStringLiteral("см. http://exmaple.com") << 14;
    }
    void contextMenuStaysOutOfTheWay()
    {
        QFETCH(QString, text);
        QFETCH(int, position);
        QVERIFY(waitForDictionaries());
        QTextDocument doc;
        doc.setPlainText(text);
        QMenu menu;
        menu.addAction(QStringLiteral("Вырезать"));
        // Nothing is added and false is returned, so the menu keeps only its own action.
        QVERIFY(!rt::SpellContextMenu::addToMenu(&menu, *m_checker, &doc, position));
        QCOMPARE(menu.actions().size(), 1);
    }

    void contextMenuPutsSpellingFirst()
    {
        QTextDocument doc;
        doc.setPlainText(QStringLiteral("превет"));
        QVERIFY(waitForDictionaries());
        QMenu menu;
        QAction* cut = menu.addAction(QStringLiteral("Вырезать"));
        // Spelling actions go in front of the existing ones: the suggestion first, then add, a
        // separator, and the original action last.
        QVERIFY(rt::SpellContextMenu::addToMenu(&menu, *m_checker, &doc, 0));
        const QList<QAction*> all = menu.actions();
        QCOMPARE(all.constFirst()->text(), QStringLiteral("привет"));
        QCOMPARE(all.constLast(), cut);
        QVERIFY(all.at(all.size() - 2)->isSeparator());
        QCOMPARE(all.at(all.size() - 3)->text(), QStringLiteral("Добавить в словарь"));

        QTemporaryDir empty;
        // Even after loading finishes, a checker without dictionaries adds nothing to the menu.
        SpellChecker off;
        off.load(empty.path(), QString());
        QVERIFY(off.waitUntilLoaded(30000));
        QMenu plain;
        QVERIFY(!rt::SpellContextMenu::addToMenu(&plain, off, &doc, 0));
    }
};

QTEST_MAIN(TestSpellingDialog)
#include "tst_spellingdialog.moc"
