// New, Open, Save and Save As on the real main window, with scripted dialogs.

#include "CardFixtures.h"
#include "app/AppTestSupport.h"
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "app/Main.h"
#include "app/MainCommands.h"
#include "card/GeneralView.h"
#include "card/LessonTable.h"
#include "card/TitlePage.h"
#include "editors/EditTitle2.h"
#include "editors/TitleTemplateEditor.h"
#include "files/CardCommands.h"
#include "formats/PaperSetting.h"
#include "output/PageSetupDialog.h"
#include "richtext/widgets/FlowEditor.h"
#include "richtext/widgets/PagedView.h"
#include "richtext/widgets/TableEditor.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <csignal>
#include <sys/resource.h>

using namespace apptest;

namespace {

// Window-title prefix. Each caption check joins it with the expected name, so a card called
// урок.svk must show exactly kPrefix + "урок.svk".
const QString kPrefix = QStringLiteral("ЗИВ Веленор 1.0 - ");

// Builds one scripted file-dialog answer for the FakeDialogs queue. An empty path gives nullopt,
// which the test tables below use for a cancelled dialog; a non-empty path gives the chosen name
// with an empty second field.
std::optional<Dialogs::FileAnswer> answer(const QString& path)
{
    // Without this, a cancelled dialog would become a chosen empty name instead of a cancel.
    if (path.isEmpty())
        return std::nullopt;
    return Dialogs::FileAnswer{path, QString()};
}

// What the editors hold, for comparisons.
struct Snapshot
{
    // Snapshot holds copies taken at capture time, so later edits to the window do not change it.
    TitlePageData titlePage;
    rt::Document table;
    rt::Document titleTemplate;
    TPaperSetting paper;
    QString fileName;
    QString caption;
    // The value of card().Saved() when the snapshot was taken.
    bool saved;

    // Reads each editor and the card record in one call, so before and after states are taken the
    // same way.
    static Snapshot of(TForm1& w)
    {
        return {w.titlePage->data(),
                w.lessonTable->RichViewEdit1->toDocument(),
                w.Form13->templateDocument(),
                w.card().SetPaper(),
                w.card().FName(),
                w.windowTitle(),
                w.card().Saved()};
    }
    // Compares only the card's content: title page, lesson table, title template and paper. File
    // name, caption and saved flag are left out on purpose so each test checks them on its own.
    bool cardEquals(const Snapshot& o) const
    {
        return titlePage == o.titlePage && table == o.table && titleTemplate == o.titleTemplate &&
               paper == o.paper;
    }
};

// Fills the editors with a card other than the new one.
void fillCard(TForm1& w, const CardFile& card)
{
    // Each step writes one part of the card, so an edit is visible in every part a Snapshot
    // compares.
    w.titlePage->setData(card.titlePage);
    // A table that fails to load fails the test here, before any command runs.
    QVERIFY(w.lessonTable->loadTemplate(card.table));
    w.Form13->LoadTemplate(card.titleTemplate);
    // Dereferences paperSet, so every fixture card passed in must carry paper settings.
    w.card().InitSetPaper(true, *card.paperSet);
    // Runs after the paper record changes, so the views take their scale from the new record.
    w.card().UpdateScaleRichViewFromRecord();
    // Leaves the card unsaved, so New and Open ask the save question unless a test marks it saved
    // afterwards.
    w.card().markModified();
}

} // namespace

// Each slot drives the real main window through its commands. FakeDialogs answers every file
// dialog, message box and dialog from queues filled beforehand, and records each request for later
// checks.
class TestCardCommands : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function, so each one starts from a fresh environment, dialogs and
    // window.
    void init()
    {
        // The environment comes first because path() and dataDir() resolve inside it.
        m_env = std::make_unique<TestEnv>();
        registerCardExtension();
        m_dialogs = std::make_unique<FakeDialogs>();
        // The window takes the dialogs by reference, so FakeDialogs must exist before it and
        // outlive it.
        m_form = std::make_unique<TForm1>(*m_dialogs);
        // Start-up must not call any dialog that was not scripted. None is scripted here, so the
        // count of unexpected calls must stay zero.
        m_form->FormShow();
        QCOMPARE(m_dialogs->unexpectedCalls, 0);
    }
    // Tears down in reverse order of creation: the window first, because it refers to the dialogs,
    // then the environment its files live in.
    void cleanup()
    {
        m_form.reset();
        m_dialogs.reset();
        m_env.reset();
    }

    void commandsAreWired();
    void saveNames_data();
    void saveNames();
    void saveAsCancelledOnANewCardAddsNoExtensionLater();
    void promptBeforeNewAndOpen_data();
    void promptBeforeNewAndOpen();
    void newCardState();
    void roundTrip();
    void unreadableCardKeepsTheCurrentOne_data();
    void unreadableCardKeepsTheCurrentOne();
    void failedSaveKeepsThePreviousFile();
    void saveIntoAMissingFolderSaysWhy();
    void commandLineArgument();
    void damagedCommandLineArgument();
    void newFromTheGeneralViewTabStartsFromTheDefaults();
    void newWithoutATableTemplateKeepsTheCard_data();
    void newWithoutATableTemplateKeepsTheCard();
    void marginsInMillimetresKeepTheirSize();
    void cardsWrittenInCentimetresReadAsBefore();
    void failedSaveAsKeepsTheFileNameAndCaption();
    void overwriteQuestionNamesTheFileReplaced_data();
    void overwriteQuestionNamesTheFileReplaced();
    void anotherCardClosesTheTemplateEditorFirst();

private:
    TForm1& w() { return *m_form; }
    FakeDialogs& dialogs() { return *m_dialogs; }
    // Gives the absolute path of a name inside the test environment's directory.
    QString path(const QString& name) const { return m_env->path(name); }

    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<TForm1> m_form;
};

// Checks the four file actions: each is enabled, each has its shortcut, and the toolbar button is
// bound to Save. It then triggers Save and Open through the actions and inspects the dialogs they
// open.
void TestCardCommands::commandsAreWired()
{
    MainCommands& c = *w().commands();
    for (QAction* item : {c.action(MainCommands::New), c.action(MainCommands::Open),
                          c.action(MainCommands::Save), c.action(MainCommands::SaveAs)})
        QVERIFY(item->isEnabled());
    QCOMPARE(c.action(MainCommands::New)->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    QCOMPARE(c.action(MainCommands::Open)->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
    QCOMPARE(c.action(MainCommands::Save)->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    // Save As has no key sequence; only New, Open and Save do.
    QVERIFY(c.action(MainCommands::SaveAs)->shortcut().isEmpty());
    // The toolbar button shares the Save action itself, not a copy of it.
    QCOMPARE(w().findChild<QToolButton*>(QStringLiteral("ToolButton3"))->defaultAction(),
             c.action(MainCommands::Save));

    // Save through the menu item, with the Save dialog and its filter.
    dialogs().fileAnswers.push_back(answer(path(QStringLiteral("карта"))));
    // The new card has no file name yet, so Save must ask for one through a save-mode dialog.
    c.action(MainCommands::Save)->trigger();
    QCOMPARE(dialogs().files.size(), 1);
    const Dialogs::FileRequest& request = dialogs().files.constFirst().request;
    QVERIFY(dialogs().files.constFirst().save);
    QCOMPARE(request.filters.size(), 1);
    // The Save filter ends in lower-case "(svk)". The Open filter checked below ends in upper-case
    // "(SVK)".
    QVERIFY(request.filters.constFirst().endsWith(QStringLiteral("(svk) (*.svk)")));
    // The dialog answered "карта" without an extension, and Save wrote карта.svk.
    QVERIFY(QFileInfo::exists(path(QStringLiteral("карта.svk"))));

    // Open through the menu item, with the Open dialog and its filter.
    dialogs().fileAnswers.push_back(std::nullopt);
    // The Open dialog was answered with a cancel, so nothing is read and no message follows.
    c.action(MainCommands::Open)->trigger();
    QCOMPARE(dialogs().files.size(), 2);
    QVERIFY(!dialogs().files.constLast().save);
    QVERIFY(
        dialogs().files.constLast().request.filters.constFirst().endsWith(QStringLiteral("(SVK) (*.svk)")));
    QCOMPARE(dialogs().unexpectedCalls, 0);
}

// Each row runs one Save or Save As and states which file must exist afterwards and the resulting
// caption.
void TestCardCommands::saveNames_data()
{
    // A relative name is resolved with path() before it is set as FName.
    QTest::addColumn<QString>("current"); // FName before, relative; empty: never saved
    QTest::addColumn<bool>("saveAs");
    QTest::addColumn<QString>("chosen");  // the Save dialog's answer; empty: cancelled; "-": no dialog
    QTest::addColumn<QString>("written"); // the file written; empty: none
    QTest::addColumn<QString>("caption"); // the caption after

    // n is the caption an unnamed card shows, used by both rows in which nothing is written.
    const QString n = QStringLiteral("Безимени.svk");
    // A plain Save on a new card appends .svk even when the chosen name already has another
    // extension: урок.txt becomes урок.txt.svk.
    QTest::newRow("new card, урок.txt") << "" << false << "урок.txt"
                                        << "урок.txt.svk"
                                        << "урок.txt.svk";
    QTest::newRow("new card, no extension") << "" << false << "урок"
                                            << "урок.svk"
                                            << "урок.svk";
    QTest::newRow("new card, dialog cancelled") << "" << false << ""
                                                << "" << n;
    // A card opened as Урок.SVK is saved as Урок.SVK.svk, so the extension check treats case as
    // significant.
    QTest::newRow("opened Урок.SVK") << "Урок.SVK" << false << "-"
                                     << "Урок.SVK.svk"
                                     << "Урок.SVK.svk";
    QTest::newRow("opened урок.svk") << "урок.svk" << false << "-"
                                     << "урок.svk"
                                     << "урок.svk";
    // Save As keeps the chosen name exactly as given, without adding .svk.
    QTest::newRow("Save As, урок.txt kept") << "урок.svk" << true << "урок.txt"
                                            << "урок.txt"
                                            << "урок.txt";
    // When Save As is cancelled on a card that already has a file, the card still ends up written
    // to that file and the call reports success.
    QTest::newRow("Save As cancelled, card with a path") << "урок.svk" << true << ""
                                                         << "урок.svk"
                                                         << "урок.svk";
    QTest::newRow("Save As cancelled, new card") << "" << true << ""
                                                 << "" << n;
}

// Sets up the row's starting name, queues the dialog answer if one is expected, runs the command
// and checks the directory, file name, flags and caption.
void TestCardCommands::saveNames()
{
    QFETCH(QString, current);
    QFETCH(bool, saveAs);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QString, caption);

    // Only rows with a current name bind the card to a file. Otherwise it stays unnamed.
    if (!current.isEmpty()) {
        w().card().setFName(path(current));
        w().card().setCaptionName(w().card().FName());
    }
    // Marks the card modified so that Save has something to write.
    w().card().markModified();
    // "-" means no dialog must appear, so nothing is queued. An extra answer would stay unused.
    if (chosen != QLatin1String("-"))
        dialogs().fileAnswers.push_back(answer(chosen.isEmpty() ? QString() : path(chosen)));

    const bool ok = saveAs ? w().cardCommands->saveAs() : w().cardCommands->save();
    // The command reports success exactly when the row expects a file.
    QCOMPARE(ok, !written.isEmpty());
    QCOMPARE(dialogs().files.size(), chosen == QLatin1String("-") ? 0 : 1);
    const QStringList files = QDir(m_env->path(QString())).entryList({QStringLiteral("*")}, QDir::Files);
    // Exactly the expected file is in the directory, and nothing else, so no stray or temporary
    // files may remain.
    QCOMPARE(files, written.isEmpty() ? QStringList() : QStringList{written});
    if (!written.isEmpty()) {
        // Loading with the fixture password proves the file written is a readable card, not just
        // any file.
        QVERIFY(CardFile::load(path(written), cardfix::kPassword));
        QCOMPARE(w().card().FName(), path(written));
        QVERIFY(w().card().Saved());
        // After a successful save, the SaveAsButton flag is cleared.
        QVERIFY(!w().card().SaveAsButton());
    } else {
        QVERIFY(!w().card().Saved());
    }
    QCOMPARE(w().windowTitle(), kPrefix + caption);
    QCOMPARE(dialogs().unexpectedCalls, 0);
}

// Shows that a cancelled Save As leaves the SaveAsButton flag set. The next Save then behaves like
// Save As and keeps the chosen name exactly as given, and only the Save after that appends the
// extension.
void TestCardCommands::saveAsCancelledOnANewCardAddsNoExtensionLater()
{
    dialogs().fileAnswers.push_back(std::nullopt);
    QVERIFY(!w().cardCommands->saveAs());
    // The flag stays set, so the next Save asks for a name again.
    QVERIFY(w().card().SaveAsButton());
    // The next Save asks again and keeps the name as chosen.
    dialogs().fileAnswers.push_back(answer(path(QStringLiteral("урок.txt"))));
    QVERIFY(w().cardCommands->save());
    QVERIFY(QFileInfo::exists(path(QStringLiteral("урок.txt"))));
    // The name урок.txt is now bound to the card, and the flag is cleared.
    QVERIFY(!w().card().SaveAsButton());
    // A plain Save then appends the card extension.
    QVERIFY(w().cardCommands->save());
    QVERIFY(QFileInfo::exists(path(QStringLiteral("урок.txt.svk"))));
    QCOMPARE(w().windowTitle(), kPrefix + QStringLiteral("урок.txt.svk"));
}

// Four rows for each command. Cancel stops the command. No discards the changes and goes on. Yes
// with a name writes the old card and goes on. Yes with a cancelled Save dialog stops.
void TestCardCommands::promptBeforeNewAndOpen_data()
{
    QTest::addColumn<bool>("open");      // Open, else New
    QTest::addColumn<int>("reply");      // to "Сохранить изменения в файле?"
    QTest::addColumn<QString>("saveAs"); // the Save dialog's answer after "Да"; empty: cancelled
    QTest::addColumn<bool>("runs");      // the command goes on
    QTest::addColumn<bool>("written");   // the old card was written

    for (const bool open : {false, true}) {
        const char* c = open ? "Open" : "New";
        QTest::addRow("%s, Cancel", c) << open << int(QMessageBox::Cancel) << QString() << false << false;
        QTest::addRow("%s, No", c) << open << int(QMessageBox::No) << QString() << true << false;
        QTest::addRow("%s, Yes, saved", c)
            << open << int(QMessageBox::Yes) << QStringLiteral("старая") << true << true;
        QTest::addRow("%s, Yes, dialog cancelled", c)
            << open << int(QMessageBox::Yes) << QString() << false << false;
    }
}

// Puts an unsaved card in place, answers the save question as the row says, then checks whether
// the command ran, whether the old card was written and what the window holds afterwards.
void TestCardCommands::promptBeforeNewAndOpen()
{
    QFETCH(bool, open);
    QFETCH(int, reply);
    QFETCH(QString, saveAs);
    QFETCH(bool, runs);
    QFETCH(bool, written);

    // A second card is saved beforehand so that Open has a real file to read when it goes on.
    const CardFile other = cardfix::card(m_env->dataDir());
    const QString otherPath = path(QStringLiteral("другая.svk"));
    QVERIFY(other.save(otherPath, cardfix::kPassword));

    fillCard(w(), cardfix::card(m_env->dataDir(), 5));
    // A topic found in no fixture, so the saved file can be recognised by it.
    w().titlePage->setTopic(QStringLiteral("Несохранённая тема"));
    const Snapshot before = Snapshot::of(w());

    dialogs().messageAnswers.push_back(QMessageBox::StandardButton(reply));
    // The card has no file name, so after "Да" Save asks for one. Its answer must be queued before
    // the Open dialog's answer.
    if (reply == QMessageBox::Yes)
        dialogs().fileAnswers.push_back(answer(saveAs.isEmpty() ? QString() : path(saveAs)));
    // The Open dialog appears only when the command goes on, so its answer is queued only then.
    if (runs && open)
        dialogs().fileAnswers.push_back(answer(otherPath));

    const bool ran = open ? w().cardCommands->open() : w().cardCommands->newCard();
    QCOMPARE(ran, runs);
    // Exactly one question, with all three buttons, whichever reply was given.
    QCOMPARE(dialogs().messages.size(), 1);
    QCOMPARE(dialogs().messages.constFirst().caption, QStringLiteral("Подтверждение сохранения"));
    QCOMPARE(dialogs().messages.constFirst().text, QStringLiteral("Сохранить изменения в файле?"));
    QCOMPARE(dialogs().messages.constFirst().buttons,
             QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCOMPARE(dialogs().unexpectedCalls, 0);

    if (written) {
        // The name was chosen without an extension, so a plain Save wrote it with .svk added.
        const auto saved = CardFile::load(path(saveAs + QStringLiteral(".svk")), cardfix::kPassword);
        QVERIFY(saved);
        QCOMPARE(saved->titlePage.topic, QStringLiteral("Несохранённая тема"));
    }
    const Snapshot after = Snapshot::of(w());
    // A stopped command leaves content and caption as they were, and the card still counts as
    // unsaved.
    if (!runs) {
        QVERIFY(after.cardEquals(before));
        QCOMPARE(after.caption, before.caption);
        QVERIFY(!w().card().Saved());
        return;
    }
    QVERIFY(w().card().Saved());
    if (open) {
        QCOMPARE(after.titlePage, other.titlePage);
        QCOMPARE(w().card().FName(), otherPath);
        QCOMPARE(after.caption, kPrefix + QStringLiteral("другая.svk"));
    } else {
        // New gives an empty topic, no file name and the caption for an unnamed card.
        QCOMPARE(after.titlePage.topic, QString());
        QVERIFY(w().card().FName().isEmpty());
        QCOMPARE(after.caption, kPrefix + QStringLiteral("Безимени.svk"));
    }
}

// Fills the window, binds it to a saved file and switches to another tab. New must then ask
// nothing and reset every part of the card to the new-card defaults.
void TestCardCommands::newCardState()
{
    // The table at start-up already holds a new card, so its row count is the reference for after
    // New.
    const int freshRows = w().lessonTable->RichViewEdit1->toDocument().body.front().table().rows;
    fillCard(w(), cardfix::card(m_env->dataDir(), 7));
    w().card().setFName(path(QStringLiteral("старая.svk")));
    // Marks the card saved, so New has no reason to ask the save question.
    w().card().markSaved();
    // New must switch back to the first tab from here.
    w().SetActivePage(1);

    QVERIFY(w().cardCommands->newCard());
    QVERIFY(dialogs().messages.isEmpty()); // nothing unsaved: no question
    QVERIFY(w().card().FName().isEmpty());
    QVERIFY(w().card().Saved());
    QCOMPARE(w().windowTitle(), kPrefix + QStringLiteral("Безимени.svk"));
    QCOMPARE(w().PageControl1->currentIndex(), 0);
    QCOMPARE(w().titlePage->data().subject, TitlePageData::SubjectPrompt);
    QCOMPARE(w().titlePage->EduPurpose(), 0);
    QCOMPARE(w().lessonTable->RichViewEdit1->toDocument().body.front().table().rows, freshRows);
    // The current stage points at the fresh table's first row.
    QCOMPARE(w().lessonTable->NumStage, 1); // the fresh table's first row
    QCOMPARE(w().card().SetPaper(), TPaperSetting::newCardDefaults());
    // A separate editor loads the default title template from the data directory, to compare
    // against what New loaded.
    TForm13 fresh;
    QVERIFY(fresh.LoadTemplate(m_env->dataDir() + QStringLiteral("Title.tmp")));
    QVERIFY(w().Form13->templateDocument() == fresh.templateDocument());
    // Both file dialogs forget the previous card's name.
    QVERIFY(w().cardCommands->OpenDialog1.fileName.isEmpty());
    QVERIFY(w().cardCommands->SaveDialog1.fileName.isEmpty());
}

// Saves a filled card, replaces it with New, then opens the file again. Every part of the card and
// the window's state must come back.
void TestCardCommands::roundTrip()
{
    fillCard(w(), cardfix::card(m_env->dataDir(), 6));
    const Snapshot filled = Snapshot::of(w());
    // The filled paper must differ from the defaults. Otherwise a reopen that silently reset the
    // paper would still pass.
    QVERIFY(!(filled.paper == TPaperSetting::newCardDefaults()));

    const QString target = path(QStringLiteral("Урок 5.svk"));
    dialogs().fileAnswers.push_back(answer(target));
    // The target already ends in .svk, so Save writes it under exactly this name.
    QVERIFY(w().cardCommands->save());

    QVERIFY(w().cardCommands->newCard());
    // After New the content differs, so the checks after Open really show what was read from the
    // file.
    QVERIFY(!Snapshot::of(w()).cardEquals(filled));

    dialogs().fileAnswers.push_back(answer(target));
    QVERIFY(w().cardCommands->open());
    const Snapshot opened = Snapshot::of(w());
    QCOMPARE(opened.titlePage, filled.titlePage);
    QVERIFY(opened.table == filled.table);
    QVERIFY(opened.titleTemplate == filled.titleTemplate);
    QCOMPARE(opened.paper, filled.paper);
    QCOMPARE(opened.fileName, target);
    QCOMPARE(opened.caption, kPrefix + QStringLiteral("Урок 5.svk"));
    QVERIFY(opened.saved);
    // Opening a card also returns to the first tab.
    QCOMPARE(w().PageControl1->currentIndex(), 0);
    QCOMPARE(dialogs().unexpectedCalls, 0);
}

// Each kind is a different way a card can fail to read. captions lists the message-box captions
// expected, in order; the general read error always comes last.
void TestCardCommands::unreadableCardKeepsTheCurrentOne_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QStringList>("captions"); // of the messages shown, in order

    const QString readError = QStringLiteral("Ошибка при открытии");
    QTest::newRow("missing file") << QByteArray("missing")
                                  << QStringList{QStringLiteral("Отсутствует файл"), readError};
    QTest::newRow("not an archive") << QByteArray("garbage")
                                    << QStringList{QStringLiteral("Ошибка чтения файла"), readError};
    QTest::newRow("truncated") << QByteArray("truncated")
                               << QStringList{QStringLiteral("Ошибка чтения файла"), readError};
    // A wrong password or a card with no table gives only the general read error, without a
    // specific message before it.
    QTest::newRow("wrong password") << QByteArray("password") << QStringList{readError};
    QTest::newRow("no table") << QByteArray("notable") << QStringList{readError};
}

// Creates a bad file of the given kind and tries to open it over a saved, named card. The current
// card, its name and its caption must survive, and it must still save afterwards.
void TestCardCommands::unreadableCardKeepsTheCurrentOne()
{
    QFETCH(QByteArray, kind);
    QFETCH(QStringList, captions);

    const QString bad = path(QStringLiteral("плохая.svk"));
    CardFile good = cardfix::card(m_env->dataDir());
    // For "missing" no branch runs, so the file is never created.
    if (kind == "garbage") {
        QVERIFY(TestEnv::writeFile(bad, QByteArray("это не архив, а просто текст").repeated(10)));
    } else if (kind == "truncated") {
        const QByteArray bytes = good.pack(cardfix::kPassword);
        // Half of a valid packed card, so the data starts correctly but ends early.
        QVERIFY(TestEnv::writeFile(bad, bytes.left(bytes.size() / 2)));
    } else if (kind == "password") {
        QVERIFY(good.save(bad, QStringLiteral("другой пароль")));
    } else if (kind == "notable") {
        // Removes the first body block of the table document, leaving a card without its table.
        good.table.body.erase(good.table.body.begin());
        QVERIFY(good.save(bad, cardfix::kPassword));
    }

    // The current card, unsaved, from a file of its own.
    fillCard(w(), cardfix::card(m_env->dataDir(), 4));
    w().card().setFName(path(QStringLiteral("текущая.svk")));
    w().card().setCaptionName(w().card().FName());
    // Marks the card saved, so Open asks no save question and only error messages are recorded.
    w().card().markSaved();
    const Snapshot before = Snapshot::of(w());

    dialogs().fileAnswers.push_back(answer(bad));
    QVERIFY(!w().cardCommands->open());
    QStringList shown;
    for (const auto& m : dialogs().messages) {
        shown << m.caption;
        // Every message shown for a failed read uses the critical icon.
        QCOMPARE(m.icon, Dialogs::Icon::Critical);
    }
    QCOMPARE(shown, captions);
    // Whatever the kind, the last text is the same read-error sentence.
    QCOMPARE(dialogs().lastMessageText(), QStringLiteral("Ошибка чтения файла. Возможно файл повреждён."));

    const Snapshot after = Snapshot::of(w());
    QVERIFY(after.cardEquals(before));
    QCOMPARE(after.fileName, before.fileName);
    QCOMPARE(after.caption, before.caption);
    QVERIFY(w().card().Saved());
    // The read error leaves no error flag on the current card.
    QVERIFY(!w().card().ErrorFile());
    // The tabs stay visible after a failed open.
    QVERIFY(w().PageControl1->isVisibleTo(&w()));

    // The program goes on: the card still saves to its own file.
    QVERIFY(w().cardCommands->save());
    // The current card still saves to its own file with its title page intact.
    QCOMPARE(CardFile::load(before.fileName, cardfix::kPassword)->titlePage, before.titlePage);
}

// Makes a second save fail partway by capping the file size, then checks that the earlier file is
// byte-for-byte intact, the card stays unsaved and one error message names the file.
void TestCardCommands::failedSaveKeepsThePreviousFile()
{
    const QString target = path(QStringLiteral("Урок.svk"));
    fillCard(w(), cardfix::card(m_env->dataDir()));
    dialogs().fileAnswers.push_back(answer(target));
    QVERIFY(w().cardCommands->save());
    // Keeps the first save's bytes for the final comparison.
    const QByteArray previous = TestEnv::readFile(target);

    // The next write fails: files may not grow beyond the old file's size
    // (a limit that holds for every user, the superuser included).
    QVERIFY(w().lessonTable->loadTemplate(cardfix::card(m_env->dataDir(), 40).table));
    w().titlePage->setTopic(QStringLiteral("Изменённая тема"));
    w().card().markModified();
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Writes that would grow a file past the old file's size in bytes fail from here on.
    small.rlim_cur = rlim_t(previous.size());
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = w().cardCommands->save();
    // Restores the limit and the handler before any check, so a failing check cannot leave the
    // rest of the process capped.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    // On failure, prints the old size and the file's current size.
    QVERIFY2(!written,
             qPrintable(QStringLiteral("%1 -> %2").arg(previous.size()).arg(QFileInfo(target).size())));
    QCOMPARE(TestEnv::readFile(target), previous);
    QVERIFY(!w().card().Saved());
    QCOMPARE(w().windowTitle(), kPrefix + QStringLiteral("Урок.svk"));
    QCOMPARE(dialogs().messages.size(), 1);
    QCOMPARE(dialogs().messages.constFirst().caption, QStringLiteral("Ошибка при сохранении"));
    QVERIFY(dialogs().lastMessageText().startsWith(
        QStringLiteral("Не удалось сохранить технологическую карту в файл «Урок.svk».")));
    QVERIFY(dialogs().lastMessageText().contains(QStringLiteral("Прежний файл, если он был, не изменён.")));
    // Only the original file remains, so the failed write left no partial or temporary file
    // behind.
    QCOMPARE(QDir(m_env->path(QString())).entryList(QDir::Files), QStringList{QStringLiteral("Урок.svk")});
}

// Saving into a folder that does not exist must fail with a message that says the folder is
// missing, and must leave the card unsaved.
void TestCardCommands::saveIntoAMissingFolderSaysWhy()
{
    w().card().markModified();
    w().card().setFName(path(QStringLiteral("нет такой папки/урок.svk")));
    QVERIFY(!w().cardCommands->save());
    QVERIFY(!w().card().Saved());
    QCOMPARE(dialogs().messages.size(), 1);
    QVERIFY2(dialogs().lastMessageText().contains(QStringLiteral("не существует")),
             qPrintable(dialogs().lastMessageText()));
    // The close prompt's "Да" then keeps the window open.
    dialogs().messageAnswers.push_back(QMessageBox::Yes);
    // "Да" to the close question saves first. That save fails, so closing is refused.
    QVERIFY(!w().FormCloseQuery());
}

// Starts a window with two command-line arguments, the first an existing card and the second a
// missing file. The first is opened without any dialog or message.
void TestCardCommands::commandLineArgument()
{
    const CardFile card = cardfix::card(m_env->dataDir());
    const QString first = path(QStringLiteral("Первая.svk"));
    QVERIFY(card.save(first, cardfix::kPassword));
    // The default window is destroyed first, so only this window exists.
    m_form.reset();
    FakeDialogs dialogs;
    TForm1::Options options;
    options.arguments = {first, path(QStringLiteral("вторая, не существует.svk"))};
    TForm1 window(dialogs, options);
    window.FormShow();
    // No message appears even though the second argument names a missing file.
    QCOMPARE(dialogs.messages.size(), 0);
    QCOMPARE(dialogs.files.size(), 0);
    QCOMPARE(window.card().FName(), first);
    QCOMPARE(window.windowTitle(), kPrefix + QStringLiteral("Первая.svk"));
    QCOMPARE(window.titlePage->data(), card.titlePage);
    QVERIFY(window.card().Saved());
    // Opening from the command line leaves isClickOnFile false.
    QVERIFY(!window.card().isClickOnFile());
    // The paper record equals the settings parsed from the card's stored text.
    QCOMPARE(window.card().SetPaper(), PaperSetting::read(*card.paperSet));
}

// Starts with a damaged card as the argument. Start-up must finish, report the read error and
// continue with a new, unnamed card.
void TestCardCommands::damagedCommandLineArgument()
{
    const QString bad = path(QStringLiteral("битая.svk"));
    QVERIFY(TestEnv::writeFile(bad, QByteArray("PK\x03\x04 обрывок")));
    m_form.reset();
    FakeDialogs dialogs;
    // Every error box is answered with Ok, so start-up does not wait on a reply.
    dialogs.defaultMessageAnswer = QMessageBox::Ok;
    TForm1::Options options;
    options.arguments = {bad};
    TForm1 window(dialogs, options);
    window.FormShow();
    QVERIFY(window.formShowDone());
    QCOMPARE(dialogs.lastMessageText(), QStringLiteral("Ошибка чтения файла. Возможно файл повреждён."));
    // The start-up went on with a new card, not bound to the damaged file.
    QVERIFY(window.card().FName().isEmpty());
    QCOMPARE(window.windowTitle(), kPrefix + QStringLiteral("Безимени.svk"));
    // The setting read through stored() must equal "0" after this start.
    QCOMPARE(stored(*m_env, "ShutdownAppNormal"), QStringLiteral("0"));
}

// Changes the page layout on the general-view tab, then runs New. The view, the button and the
// paper record must all return to the new-card defaults and stay there after leaving the tab and
// coming back.
void TestCardCommands::newFromTheGeneralViewTabStartsFromTheDefaults()
{
    rt::PagedView* view = w().generalView->SRichViewEdit1;
    // The user opens the general view and changes the pages there.
    w().PageControl1->setCurrentIndex(2);
    // Load() is false for this card on the general view.
    QVERIFY(!w().card().Load());
    view->setOrientation(QPageLayout::Portrait);
    QVERIFY(view->setMarginsPt(QMarginsF(72, 72, 72, 72)));
    QVERIFY(view->pageNumbersVisible());
    QVERIFY(!w().card().Saved());
    // "Нет" to the save question, because the page changes made the card unsaved.
    dialogs().messageAnswers.push_back(QMessageBox::No);

    w().commands()->action(MainCommands::New)->trigger();
    QCOMPARE(w().card().SetPaper(), TPaperSetting::newCardDefaults());
    QCOMPARE(w().PageControl1->currentIndex(), 0);
    QCOMPARE(view->orientation(), QPageLayout::Landscape);
    // The default left margin is 0.21 cm, which is 0.21 × 72 / 2.54 ≈ 5.95 pt.
    QVERIFY(qAbs(view->pageSetup().marginsPt.left() - 0.21 * 72 / 2.54) < 1e-9);
    // The button shows what prints: no numbers for a new card.
    QVERIFY(!view->pageNumbersVisible());
    // The toolbar button's checked state matches the hidden page numbers.
    QVERIFY(!w().generalView->ToolButton62->isChecked());
    QVERIFY(w().card().Saved());
    // Coming back to the general view keeps the new card's pages.
    w().PageControl1->setCurrentIndex(2);
    // Leaving the general view must not write its layout back into the new card's record.
    w().PageControl1->setCurrentIndex(0);
    QCOMPARE(w().card().SetPaper(), TPaperSetting::newCardDefaults());
    QCOMPARE(dialogs().unexpectedCalls, 0);
}

// Each row makes the table template file unusable in one way.
void TestCardCommands::newWithoutATableTemplateKeepsTheCard_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file
    QTest::newRow("missing") << QByteArray();
    // An XML document cut off after its root tag.
    QTest::newRow("damaged") << QByteArray("<?xml version=\"1.0\"?><sovarel-document version=\"1.0\">");
    // A well-formed document whose body holds only a paragraph and no table.
    QTest::newRow("no table") << QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sovarel-document version=\"1.0\">"
        "<text-styles><text-style/></text-styles><para-styles><para-style/></para-styles>"
        "<body><p><t>text</t></p></body></sovarel-document>");
}

// With the table template gone or unusable, New must refuse after showing an error. It must leave
// content, name, caption, unsaved state, current stage and tab exactly as they were.
void TestCardCommands::newWithoutATableTemplateKeepsTheCard()
{
    QFETCH(QByteArray, content);
    fillCard(w(), cardfix::card(m_env->dataDir(), 4));
    w().card().setFName(path(QStringLiteral("текущая.svk")));
    w().card().setCaptionName(w().card().FName());
    w().PageControl1->setCurrentIndex(1);
    const Snapshot before = Snapshot::of(w());
    const int numStage = w().lessonTable->NumStage;
    const QString templatePath = m_env->dataDir() + QStringLiteral("template.tmp");
    // The template file is expected in the data directory, and removing it must succeed.
    QVERIFY(QFile::remove(templatePath));
    if (!content.isEmpty())
        QVERIFY(TestEnv::writeFile(templatePath, content));

    // "Нет" answers the save question and Ok answers the error that follows, in that order.
    dialogs().messageAnswers = {QMessageBox::No, QMessageBox::Ok};
    QVERIFY(!w().cardCommands->newCard());
    QCOMPARE(dialogs().messages.size(), 2);
    QCOMPARE(dialogs().messages.last().caption, QStringLiteral("Ошибка при создании"));
    const Snapshot after = Snapshot::of(w());
    QVERIFY(after.cardEquals(before));
    QCOMPARE(after.fileName, before.fileName);
    QCOMPARE(after.caption, before.caption);
    QVERIFY(!w().card().Saved());
    // The current stage in the table did not move.
    QCOMPARE(w().lessonTable->NumStage, numStage);
    QCOMPARE(w().PageControl1->currentIndex(), 1);
}

// Sets margins of 20 mm while the units box shows millimetres, saves, and reopens in a window that
// shows centimetres and then again with millimetres. Each reopen must give the same margins in
// points.
void TestCardCommands::marginsInMillimetresKeepTheirSize()
{
    const int unit = 2; // "мм" in the units box
    // Points in one centimetre: 72 / 2.54 ≈ 28.35.
    const double kCm = 72 / 2.54;
    GeneralView* general = w().generalView;
    rt::PagedView* view = general->SRichViewEdit1;
    // Millimetres on the general view, margins of 20 mm set there through
    // the page setup dialog.
    w().PageControl1->setCurrentIndex(2);
    general->ComboBox24->setCurrentIndex(unit);
    // setCurrentIndex alone does not emit activated, which QComboBox sends only for user choices,
    // so the signal is emitted by hand to reach the unit handler.
    Q_EMIT general->ComboBox24->activated(unit);
    // One centimetre in the view's current unit. With millimetres this is 10, so 2 * perCm is 20.
    const double perCm = rt::fromPoints(kCm, view->measureUnit());
    // The handler runs for the next dialog. Any dialog that is not the page setup is rejected.
    dialogs().dialogHandlers.push_back([perCm](QDialog* d) {
        auto* setup = qobject_cast<PageSetupDialog*>(d);
        if (!setup)
            return int(QDialog::Rejected);
        for (QDoubleSpinBox* box :
             {setup->LeftMargin, setup->TopMargin, setup->RightMargin, setup->BottomMargin})
            box->setValue(2 * perCm);
        setup->accept();
        return setup->result();
    });
    w().commands()->action(MainCommands::PageSetup)->trigger();
    // 2 cm is 56.69 pt. The 0.01 tolerance absorbs the rounding of the conversion.
    QVERIFY(qAbs(view->pageSetup().marginsPt.left() - 2 * kCm) < 0.01);
    // Saved; the record and the file hold centimetres.
    const QString file = path(QStringLiteral("поля.svk"));
    dialogs().fileAnswers.push_back(answer(file));
    QVERIFY(w().cardCommands->save());
    // The record stores "2", in centimetres, although the box showed millimetres.
    QCOMPARE(w().card().SetPaper().PMarginLeft, QStringLiteral("2"));
    // The stored text line ends in CRLF.
    QVERIFY(CardFile::load(file, cardfix::kPassword)->paperSet->contains("MarginLeft=2\r\n"));

    // Opened again in a new window (units box on "см"): the same pages.
    m_form.reset();
    FakeDialogs fresh;
    // A new window uses the centimetre units box by default.
    TForm1 window(fresh);
    window.FormShow();
    QVERIFY(window.cardCommands->OpenGivenFile(file));
    window.PageControl1->setCurrentIndex(2);
    const QMarginsF margins = window.generalView->SRichViewEdit1->pageSetup().marginsPt;
    // All four margins are checked, not just the left one.
    for (double m : {margins.left(), margins.top(), margins.right(), margins.bottom()})
        QVERIFY2(qAbs(m - 2 * kCm) < 0.01, qPrintable(QString::number(m)));
    // And opened again in this window with the units box still on "мм":
    // still the same pages.
    window.generalView->ComboBox24->setCurrentIndex(unit);
    Q_EMIT window.generalView->ComboBox24->activated(unit);
    // The same file read again after switching to millimetres must still give 2 cm.
    QVERIFY(window.cardCommands->OpenGivenFile(file));
    window.PageControl1->setCurrentIndex(2);
    QVERIFY(qAbs(window.generalView->SRichViewEdit1->pageSetup().marginsPt.top() - 2 * kCm) < 0.01);
}

// A card whose paper text uses centimetres with decimal commas must open with the same margins
// while the units box shows millimetres. Saved again, it must parse to the same settings.
void TestCardCommands::cardsWrittenInCentimetresReadAsBefore()
{
    // A card written in centimetres, the only unit cards were ever written
    // in unless the units box was changed first.
    CardFile card = cardfix::card(m_env->dataDir());
    // The margins use commas, as in "1,5", and the reader must accept them.
    card.paperSet =
        QByteArray("[paper]\r\norientation=Landscape\r\nformat=A4\r\nMarginLeft=1,5\r\n"
                   "MarginTop=0,75\r\nMarginRight=2\r\nMarginBottom=1\r\nNoVisibleNumberPage=1\r\n");
    const QString file = path(QStringLiteral("старая карта.svk"));
    QVERIFY(card.save(file, cardfix::kPassword));
    // Opened while the units box shows millimetres.
    w().PageControl1->setCurrentIndex(2);
    w().generalView->ComboBox24->setCurrentIndex(2);
    Q_EMIT w().generalView->ComboBox24->activated(2);
    QVERIFY(w().cardCommands->OpenGivenFile(file));
    const QMarginsF m = w().generalView->SRichViewEdit1->pageSetup().marginsPt;
    const double kCm = 72 / 2.54;
    // 1.5 cm ≈ 42.52 pt. The tolerance is tight because the values come straight from the text.
    QVERIFY(qAbs(m.left() - 1.5 * kCm) < 1e-6);
    QVERIFY(qAbs(m.top() - 0.75 * kCm) < 1e-6);
    QVERIFY(qAbs(m.right() - 2 * kCm) < 1e-6);
    QVERIFY(qAbs(m.bottom() - kCm) < 1e-6);
    // Saved again unchanged: the same texts.
    QVERIFY(w().cardCommands->save());
    // Compares the parsed settings rather than the raw bytes, so the line order and number format
    // written may differ.
    QCOMPARE(PaperSetting::read(*CardFile::load(file, cardfix::kPassword)->paperSet),
             PaperSetting::read(*card.paperSet));
}

// A Save As into a missing folder fails. The card's earlier file name, caption and SaveAsButton
// flag stay as they were, so the next Save writes to the earlier file.
void TestCardCommands::failedSaveAsKeepsTheFileNameAndCaption()
{
    const QString first = path(QStringLiteral("первая.svk"));
    dialogs().fileAnswers.push_back(answer(first));
    QVERIFY(w().cardCommands->save());
    w().titlePage->setTopic(QStringLiteral("Другая тема"));
    w().card().markModified();

    dialogs().fileAnswers.push_back(answer(path(QStringLiteral("нет такой папки/вторая.svk"))));
    // Ok answers the error box for the failed write.
    dialogs().messageAnswers.push_back(QMessageBox::Ok);
    QVERIFY(!w().cardCommands->saveAs());
    QCOMPARE(dialogs().messages.size(), 1);
    QCOMPARE(w().card().FName(), first);
    QCOMPARE(w().windowTitle(), kPrefix + QStringLiteral("первая.svk"));
    QVERIFY(!w().card().Saved());
    // The flag stays cleared, so the next Save asks nothing.
    QVERIFY(!w().card().SaveAsButton());
    // The next Save goes to the card's own file again.
    QVERIFY(w().cardCommands->save());
    QCOMPARE(CardFile::load(first, cardfix::kPassword)->titlePage.topic, QStringLiteral("Другая тема"));
}

// reply 0 means the code asks no overwrite question. It asks only when adding .svk leads to a file
// that exists but that the dialog did not name.
void TestCardCommands::overwriteQuestionNamesTheFileReplaced_data()
{
    QTest::addColumn<QString>("chosen");   // in the Save dialog
    QTest::addColumn<QString>("existing"); // a file there before
    QTest::addColumn<int>("reply");        // to our question; 0: none asked
    QTest::addColumn<bool>("written");
    QTest::newRow("extension added, file exists, replaced") << "урок"
                                                            << "урок.svk" << int(QMessageBox::Yes) << true;
    QTest::newRow("extension added, file exists, kept") << "урок"
                                                        << "урок.svk" << int(QMessageBox::No) << false;
    QTest::newRow("урок.txt: урок.txt.svk exists") << "урок.txt"
                                                   << "урок.txt.svk" << int(QMessageBox::No) << false;
    // When the dialog's own name exists, the Save dialog has already confirmed the overwrite, so
    // the code asks nothing more.
    QTest::newRow("the dialog's own name exists: the dialog asked") << "урок.svk"
                                                                    << "урок.svk" << 0 << true;
    QTest::newRow("nothing there") << "урок"
                                   << "" << 0 << true;
}

// Places an existing file where needed, saves under the chosen name and checks the replace
// question, the file's content and the card's name.
void TestCardCommands::overwriteQuestionNamesTheFileReplaced()
{
    QFETCH(QString, chosen);
    QFETCH(QString, existing);
    QFETCH(int, reply);
    QFETCH(bool, written);
    const QByteArray old("прежний файл");
    if (!existing.isEmpty())
        QVERIFY(TestEnv::writeFile(path(existing), old));
    // The name Save should end up writing, computed with the same helper the command uses.
    const QString target = CardCommands::withCardExtension(path(chosen));
    w().card().markModified();
    dialogs().fileAnswers.push_back(answer(path(chosen)));
    if (reply != 0)
        dialogs().messageAnswers.push_back(QMessageBox::StandardButton(reply));

    QCOMPARE(w().cardCommands->save(), written);
    QCOMPARE(dialogs().messages.size(), reply != 0 ? 1 : 0);
    if (reply != 0) {
        QCOMPARE(dialogs().messages.first().caption, QStringLiteral("Подтверждение замены"));
        // The question names the file that would be replaced, in native separators, which is not
        // always the name the user typed.
        QVERIFY(dialogs().messages.first().text.contains(QDir::toNativeSeparators(target)));
    }
    if (written) {
        QVERIFY(CardFile::load(target, cardfix::kPassword));
        QCOMPARE(w().card().FName(), target);
    } else {
        // When the reply refuses, the old file keeps its bytes and the card stays unnamed and
        // unsaved.
        QCOMPARE(TestEnv::readFile(target), old);
        QVERIFY(w().card().FName().isEmpty());
        QVERIFY(!w().card().Saved());
    }
    QCOMPARE(dialogs().unexpectedCalls, 0);
}

// Opens a card while the modal title-template editor is showing. The editor must close and unlock,
// show the new card's template, and a later Cancel in it must not bring back the old template.
void TestCardCommands::anotherCardClosesTheTemplateEditorFirst()
{
    const CardFile other = cardfix::card(m_env->dataDir());
    const QString otherPath = path(QStringLiteral("другая.svk"));
    QVERIFY(other.save(otherPath, cardfix::kPassword));
    w().commands()->action(MainCommands::TitleTemplate)->trigger();
    QVERIFY(w().Form13->isVisible());
    // The editor blocks the whole application while it is open.
    QCOMPARE(w().Form13->windowModality(), Qt::ApplicationModal);
    // Whatever reaches the main window's commands meanwhile (the recovery
    // window, a command line): the template window lets go first.
    QVERIFY(w().cardCommands->OpenGivenFile(otherPath));
    QVERIFY(!w().Form13->isVisible());
    QVERIFY(!w().Form13->RichViewEdit1->isLocked());
    TForm13 expected;
    expected.LoadTemplate(other.titleTemplate);
    // The reference template comes from a separate editor loaded from the other card.
    QVERIFY(w().Form13->templateDocument() == expected.templateDocument());
    // "Отмена" of the closed window has nothing of the old card to bring back.
    w().titleTemplateEditor->BitBtn1Click();
    QVERIFY(w().Form13->templateDocument() == expected.templateDocument());
}

// Creates the application object and runs every private slot, with init before and cleanup after
// each one.
QTEST_MAIN(TestCardCommands)
#include "tst_cardcommands.moc"
