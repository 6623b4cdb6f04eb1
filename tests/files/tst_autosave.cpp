// Autosave, the start-up clean-up and recovery offer, and the recovery
// window, on the real main window with scripted dialogs.

#include "CardFixtures.h"
#include "app/AppTestSupport.h"
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "app/Main.h"
#include "app/MainCommands.h"
#include "card/GeneralView.h"
#include "card/TitlePage.h"
#include "files/AutoSave.h"
#include "files/CardCommands.h"
#include "files/RepairAutoSave.h"
#include "platform/FileLock.h"
#include "platform/RunningWindows.h"
#include "richtext/widgets/FlowEditor.h"
#include "richtext/widgets/PagedView.h"

#include <QAction>
#include <QDateTime>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using namespace apptest;

namespace {

const QString kQuestion =
    QStringLiteral("Во время предыдущего сеанса работы, программа Веленор была аварийно "
                   "завершена. Восстановить ваши данные из файлов автосохранения?");

QStringList listLines(const TestEnv& env)
{
    // Reads the shared list in the temporary directory and splits it on CRLF with empty pieces
    // skipped, so the bytes "a\r\nb\r\n" come back as {a, b} and a blank line written into the
    // list never appears in the result.
    return QString::fromUtf8(TestEnv::readFile(env.tmpDir() + CardAutoSave::kListName))
        .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

void writeList(const TestEnv& env, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    // QVERIFY only returns from this helper on failure; the calling test is marked failed but
    // keeps running.
    QVERIFY(TestEnv::writeFile(env.tmpDir() + CardAutoSave::kListName, bytes));
}

// An autosave file of a run that crashed (nobody holds its lock): a card
// with its general view.
QString olderAutoSave(const TestEnv& env, const QString& name, const QString& topic)
{
    // The fixture card gets its topic and a one-paragraph general view, the text that the recovery
    // window's preview later shows.
    CardFile card = cardfix::card(env.dataDir());
    card.titlePage.topic = topic;
    rt::Paragraph p = rt::emptyParagraph();
    // std::get throws if the empty paragraph's first item is not a TextItem, so this relies on
    // emptyParagraph() starting with one.
    std::get<rt::TextItem>(p.items.front()).text = QStringLiteral("Общий вид: ") + topic;
    card.generalView = rt::Document();
    card.generalView->body.push_back(p);
    // No lock file is written beside the card, so no process holds it and start-up treats it as a
    // crashed run's work.
    const QString path = env.tmpDir() + name;
    if (!card.save(path, cardfix::kPassword))
        return QString();
    return path;
}

// A private world with the card extension registered and, when given, the
// autosave interval set.
struct World
{
    // Members are built in declaration order, env before dialogs, and the structured bindings
    // "auto& [env, dialogs]" used by the tests depend on this order.
    TestEnv env;
    FakeDialogs dialogs;
    // The settings store is ready before the body runs; an empty interval leaves AutoSaveTime
    // unwritten, so the program's default applies.
    explicit World(const QString& interval = QString())
    {
        registerCardExtension();
        if (!interval.isEmpty())
            store(env, "AutoSaveTime", interval);
    }
};

// The state word of an autosave file's lock file.
void setLockState(const QString& autoSave, const QByteArray& state)
{
    // The state word is the whole content of the lock file, replacing anything already there.
    QVERIFY(TestEnv::writeFile(CardAutoSave::lockPathOf(autoSave), state));
}

QByteArray lockState(const QString& autoSave)
{
    // Trimmed so that trailing whitespace around the word does not break a comparison with
    // kDeclined.
    return TestEnv::readFile(CardAutoSave::lockPathOf(autoSave)).trimmed();
}

void setAge(const QString& path, int days)
{
    QFile file(path);
    // setFileTime needs an open file, hence the read-write open; nothing in the file's content
    // changes.
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Moves the modification time back by whole days from now, which is what the 29- and 31-day
    // repair-file cases compare against.
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime));
}

QStringList listed(TForm12& r)
{
    // Collects the recovery list box entries in row order; they hold bare file names such as
    // "70003.svk", not full paths.
    QStringList names;
    for (int i = 0; i < r.ListBox1->count(); ++i)
        names << r.ListBox1->item(i)->text();
    return names;
}

QString checkedItems(MainCommands& c)
{
    QStringList names;
    // Only checked interval items are joined, by object name and with commas: one checked item
    // gives e.g. "N101", none gives an empty string.
    for (const auto& entry : c.autoSaveItems()) {
        if (entry.first->isChecked())
            names << entry.first->objectName();
    }
    return names.join(QLatin1Char(','));
}

} // namespace

// Each test builds its own TestEnv, so settings, the temporary directory and the list start fresh
// in every case.
class TestAutoSave : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startUp_data();
    void startUp();
    void normalCloseRemovesOnlyItsOwnFile();
    void closeCalledOffKeepsEverything();
    void neverDeletesOnlyThisRunsFile();
    void tickWritesTheCardAndChangesNothingElse();
    void failedTickIsShownInTheStatusBar();
    void onlyOwnAutoSaveFilesAreDeleted();
    void lostAndReservedFilesAtStart();
    void namesAreFreshAndExclusive();
    void recoveryList();
    void recoveryLoad();
    void recoveryLoadBesideAnOlderRepairFile();
    void recoveryLoadOfADamagedFile();
    void recoveryCloseQuestion_data();
    void recoveryCloseQuestion();
    void repairFilesAtStart_data();
    void repairFilesAtStart();
    void savingARecoveredCardSettlesItsRepairFile();
    void saveNameFromTheTopic_data();
    void saveNameFromTheTopic();
    void saveFolderAfterRecovery_data();
    void saveFolderAfterRecovery();
};

// Each row sets up one older autosave file and the settings, then states what start-up must leave
// behind. timerMs is minutes times 60000, e.g. interval 7 gives 420000. Values not in the menu (7,
// 20) run the timer with no item checked; "none", "abc" and a missing settings file all end with
// N26 checked and the timer off. Whenever the timer ends up off, a crashed file is neither offered
// nor deleted.
void TestAutoSave::startUp_data()
{
    QTest::addColumn<QString>("interval"); // "AutoSaveTime"; "<absent>": no settings file at all
    QTest::addColumn<QString>("flag");     // "ShutdownAppNormal"; empty: absent
    QTest::addColumn<QString>("older");  // the older autosave file: crashed, alive, ended, declined, reserved
    QTest::addColumn<bool>("otherCopy"); // another editor is running
    QTest::addColumn<QString>("checked"); // interval items checked after start-up
    QTest::addColumn<int>("timerMs");     // 0: timer off
    QTest::addColumn<bool>("oldDeleted"); // the older autosave file and its line
    QTest::addColumn<bool>("asked");      // the recovery question

    // A crashed run's work is never deleted because of the shared flag, nor
    // left unoffered because another copy runs.
    QTest::newRow("no settings file") << "<absent>"
                                      << ""
                                      << "crashed" << false << "N26" << 0 << false << false;
    // The ShutdownAppNormal flag is shared by every copy, so a "1" here must not hide this crashed
    // file: the question still comes.
    QTest::newRow("interval 7, flag says normal") << "7"
                                                  << "1"
                                                  << "crashed" << false << "" << 7 * 60000 << false << true;
    QTest::newRow("interval 20") << "20"
                                 << "0"
                                 << "crashed" << false << "" << 20 * 60000 << false << true;
    QTest::newRow("interval 10") << "10"
                                 << "0"
                                 << "crashed" << false << "N101" << 10 * 60000 << false << true;
    QTest::newRow("Никогда") << "none"
                             << "0"
                             << "crashed" << false << "N26" << 0 << false << false;
    // Another running copy does not stop the offer either, because the older file's own lock shows
    // its run is gone.
    QTest::newRow("another copy runs") << "5"
                                       << "1"
                                       << "crashed" << true << "N51" << 5 * 60000 << false << true;
    QTest::newRow("not a number") << "abc"
                                  << "1"
                                  << "crashed" << false << "N26" << 0 << false << false;
    // Files of runs that are alive are neither offered nor deleted.
    QTest::newRow("alive") << "10"
                           << "0"
                           << "alive" << false << "N101" << 10 * 60000 << false << false;
    // Even with the flag saying normal and another copy running, a file whose lock is held is left
    // alone and not offered.
    QTest::newRow("alive, flag says normal") << "30"
                                             << "1"
                                             << "alive" << true << "N301" << 30 * 60000 << false << false;
    // What is no longer needed goes, with autosave on or off.
    QTest::newRow("ended normally") << "15"
                                    << "0"
                                    << "ended" << false << "N151" << 15 * 60000 << true << false;
    QTest::newRow("declined") << "15"
                              << "1"
                              << "declined" << false << "N151" << 15 * 60000 << true << false;
    QTest::newRow("reserved, never written") << "5"
                                             << "0"
                                             << "reserved" << false << "N51" << 5 * 60000 << true << false;
    QTest::newRow("declined, Никогда") << "none"
                                       << "1"
                                       << "declined" << false << "N26" << 0 << true << false;
}

void TestAutoSave::startUp()
{
    QFETCH(QString, interval);
    QFETCH(QString, flag);
    QFETCH(QString, older);
    QFETCH(bool, otherCopy);
    QFETCH(QString, checked);
    QFETCH(int, timerMs);
    QFETCH(bool, oldDeleted);
    QFETCH(bool, asked);

    TestEnv env;
    registerCardExtension();
    // The settings file is deleted outright to test start-up without any settings at all.
    if (interval == QLatin1String("<absent>"))
        QVERIFY(QFile::remove(settingsFile(env)));
    else
        store(env, "AutoSaveTime", interval);
    if (!flag.isEmpty())
        store(env, "ShutdownAppNormal", flag);
    // The older file is listed alone; the branches below then give it one of the states from the
    // "older" column.
    const QString old = olderAutoSave(env, QStringLiteral("11111.svk"), QStringLiteral("Старая"));
    QVERIFY(!old.isEmpty());
    writeList(env, {old});
    // Declared at function scope so that, for "alive", the lock stays held through FormShow and
    // all checks below, as a live run's would.
    FileLock aliveLock;
    if (older == QLatin1String("alive"))
        QCOMPARE(aliveLock.tryLock(CardAutoSave::lockPathOf(old), FileLock::Open::CreateIfMissing),
                 FileLock::Status::Locked);
    else if (older == QLatin1String("ended"))
        setLockState(old, CardAutoSave::kEnded);
    else if (older == QLatin1String("declined"))
        setLockState(old, CardAutoSave::kDeclined);
    else if (older == QLatin1String("reserved"))
        QVERIFY(TestEnv::writeFile(old, QByteArray()));
    if (otherCopy) // another running editor, recorded as running copies are
        QVERIFY(RunningWindows().setCaption(getppid(), QStringLiteral("ЗИВ Веленор 1.0 - Другая.svk")));

    FakeDialogs dialogs;
    // Answering "No" keeps the recovery window hidden, while the file is still recorded in
    // crashedFiles.
    if (asked)
        dialogs.messageAnswers.push_back(QMessageBox::No);
    TForm1 w(dialogs);
    w.FormShow();
    if (otherCopy)
        RunningWindows().remove(getppid());

    // The interval items, the timer and the older file's fate are checked before the list, whose
    // expected content depends on them.
    QCOMPARE(checkedItems(*w.commands()), checked);
    QCOMPARE(w.AutoSave->isActive(), timerMs > 0);
    if (timerMs > 0)
        QCOMPARE(w.AutoSave->interval(), timerMs);
    QCOMPARE(QFileInfo::exists(old), !oldDeleted);
    // The autosave file and its lock file must go or stay together.
    QCOMPARE(QFileInfo::exists(CardAutoSave::lockPathOf(old)), !oldDeleted);
    QCOMPARE(dialogs.messages.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(dialogs.messages.constFirst().caption, QStringLiteral("Восстановление данных"));
        QCOMPARE(dialogs.messages.constFirst().text, kQuestion);
        QCOMPARE(dialogs.messages.constFirst().buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(!w.Form12->isVisible()); // answered "Нет"
        QCOMPARE(w.cardAutoSave->crashedFiles(), QStringList{old});
    }
    QCOMPARE(dialogs.unexpectedCalls, 0);

    // This run's autosave path is chosen, locked and listed after the older lines.
    QStringList expected;
    // The older line, if kept, comes first; this run's own path is appended after it.
    if (!oldDeleted)
        expected << old;
    if (timerMs > 0) {
        const QString own = w.card().AutoSaveFileName();
        // The chosen name must pass the same name test that clean-up uses, or a later start would
        // not recognise it as an autosave file.
        QVERIFY(CardAutoSave::isAutoSaveName(QFileInfo(own).fileName()));
        QCOMPARE(QFileInfo(own).absolutePath() + QLatin1Char('/'), env.tmpDir());
        FileLock probe;
        // Opening only an existing lock file and finding it Busy shows that the lock file was
        // created and is held by this run.
        QCOMPARE(probe.tryLock(CardAutoSave::lockPathOf(own), FileLock::Open::Existing),
                 FileLock::Status::Busy);
        expected << own;
    } else {
        // With autosave off, no file name is reserved at all.
        QVERIFY(w.card().AutoSaveFileName().isEmpty());
    }
    QCOMPARE(listLines(env), expected);
    // Every start writes "0", even over a "1", so that a crash of this run is visible to the next
    // one.
    QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("0"));
}

// The older file belongs to a crashed run; this run's tick, close and the following start must
// leave it alone.
void TestAutoSave::normalCloseRemovesOnlyItsOwnFile()
{
    TestEnv env;
    registerCardExtension();
    store(env, "AutoSaveTime", QStringLiteral("10"));
    const QString other = olderAutoSave(env, QStringLiteral("22222.svk"), QStringLiteral("Чужая"));
    writeList(env, {other});
    FakeDialogs dialogs;
    dialogs.messageAnswers.push_back(QMessageBox::No); // the recovery offer
    {
        TForm1 w(dialogs);
        w.FormShow();
        // After a tick this run's file holds data and its line follows the older one.
        QVERIFY(w.cardAutoSave->tick());
        const QString own = w.card().AutoSaveFileName();
        QVERIFY(QFileInfo(own).size() > 0);
        QCOMPARE(listLines(env), (QStringList{other, own}));

        // A normal close removes exactly this run's file, lock file and line, and stores "1" in
        // the flag.
        QVERIFY(w.close());
        QVERIFY(!QFileInfo::exists(own));
        QVERIFY(!QFileInfo::exists(CardAutoSave::lockPathOf(own)));
        QCOMPARE(listLines(env), QStringList{other});
        QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("1"));
    }
    // The crashed run's work was neither loaded nor declined: a normal end
    // does not make it deletable, and the next start offers it again.
    dialogs.messageAnswers.push_back(QMessageBox::No);
    TForm1 next(dialogs);
    next.FormShow();
    QVERIFY(QFileInfo::exists(other));
    QCOMPARE(dialogs.messages.size(), 2);
    QCOMPARE(dialogs.messages.constLast().text, kQuestion);
    QCOMPARE(dialogs.unexpectedCalls, 0);
}

// A close that the user calls off must leave the file, the line, the lock and the "0" flag as they
// were.
void TestAutoSave::closeCalledOffKeepsEverything()
{
    World world(QStringLiteral("15"));
    auto& [env, dialogs] = world;
    TForm1 w(dialogs);
    w.FormShow();
    QVERIFY(w.cardAutoSave->tick());
    // A modified card makes close ask about saving; the Cancel answer queued next makes close
    // return false.
    w.card().markModified();
    dialogs.messageAnswers.push_back(QMessageBox::Cancel);
    QVERIFY(!w.close());
    QVERIFY(QFileInfo(w.card().AutoSaveFileName()).size() > 0);
    QCOMPARE(listLines(env), QStringList{w.card().AutoSaveFileName()});
    QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("0"));
    FileLock probe;
    QCOMPARE(probe.tryLock(CardAutoSave::lockPathOf(w.card().AutoSaveFileName()), FileLock::Open::Existing),
             FileLock::Status::Busy);
    // The card is marked saved again before w goes out of scope at the end of the test.
    w.card().markSaved();
}

void TestAutoSave::neverDeletesOnlyThisRunsFile()
{
    World world(QStringLiteral("10"));
    auto& [env, dialogs] = world;
    TForm1 w(dialogs);
    w.FormShow();
    QVERIFY(w.cardAutoSave->tick());
    const QString first = w.card().AutoSaveFileName();
    // Another running copy's file and a crashed run's file, listed after this run's.
    const QString alive = olderAutoSave(env, QStringLiteral("33333.svk"), QStringLiteral("Идёт"));
    FileLock aliveLock;
    QCOMPARE(aliveLock.tryLock(CardAutoSave::lockPathOf(alive), FileLock::Open::CreateIfMissing),
             FileLock::Status::Locked);
    const QString crashed = olderAutoSave(env, QStringLiteral("44444.svk"), QStringLiteral("Упала"));
    // The list is rewritten with this run's path first, so its removal can be seen apart from the
    // order of the others.
    writeList(env, {first, alive, crashed});
    MainCommands& c = *w.commands();

    // Switching to Never removes only this run's file, lock file and line; the other two entries
    // keep their order.
    c.action(MainCommands::AutoSaveNever)->trigger();
    QCOMPARE(checkedItems(c), QStringLiteral("N26"));
    QVERIFY(!w.AutoSave->isActive());
    QVERIFY(w.card().AutoSaveFileName().isEmpty());
    QVERIFY(!QFileInfo::exists(first));
    QVERIFY(!QFileInfo::exists(CardAutoSave::lockPathOf(first)));
    QVERIFY(QFileInfo(alive).size() > 0);
    QVERIFY(QFileInfo(crashed).size() > 0);
    QCOMPARE(listLines(env), (QStringList{alive, crashed}));
    QCOMPARE(stored(env, "AutoSaveTime"), QStringLiteral("none"));
    // A second trigger of the checked item must not uncheck it.
    c.action(MainCommands::AutoSaveNever)->trigger(); // already checked: stays checked, nothing else happens
    QCOMPARE(checkedItems(c), QStringLiteral("N26"));

    // Switching on again reserves a new path, appended after the others; 5 minutes gives 5 × 60000
    // = 300000 ms.
    c.action(MainCommands::AutoSave5)->trigger();
    QCOMPARE(checkedItems(c), QStringLiteral("N51"));
    QVERIFY(w.AutoSave->isActive());
    QCOMPARE(w.AutoSave->interval(), 300000);
    const QString second = w.card().AutoSaveFileName();
    QVERIFY(!second.isEmpty());
    QCOMPARE(listLines(env), (QStringList{alive, crashed, second}));
    QCOMPARE(stored(env, "AutoSaveTime"), QStringLiteral("5"));

    // Another interval keeps the path.
    c.action(MainCommands::AutoSave30)->trigger();
    QCOMPARE(checkedItems(c), QStringLiteral("N301"));
    // 30 minutes gives 30 × 60000 = 1800000 ms; the reserved path and the list stay as they were.
    QCOMPARE(w.AutoSave->interval(), 1800000);
    QCOMPARE(w.card().AutoSaveFileName(), second);
    QCOMPARE(listLines(env), (QStringList{alive, crashed, second}));
    QCOMPARE(stored(env, "AutoSaveTime"), QStringLiteral("30"));
}

void TestAutoSave::tickWritesTheCardAndChangesNothingElse()
{
    World world(QStringLiteral("5"));
    auto& [env, dialogs] = world;
    TForm1 w(dialogs);
    w.FormShow();
    const TitlePageData title = cardfix::filledTitlePage();
    // A modified card with a file name whose file does not exist, so the checks below can show
    // that the tick never saves to it.
    w.titlePage->setData(title);
    w.card().markModified();
    w.card().setFName(env.path(QStringLiteral("урок.svk")));
    const QString caption = w.windowTitle();

    QSignalSpy saved(w.cardAutoSave, &CardAutoSave::autoSaved);
    // With a 1 ms interval the timer fires on the next turns of the event loop; saved.wait() runs
    // the loop until autoSaved arrives or its default timeout of five seconds passes.
    w.AutoSave->setInterval(1);
    QVERIFY(saved.wait());
    // Stopped so that no further ticks run during the checks.
    w.AutoSave->stop();
    // The tick writes only the autosave file: the modified state, caption and file name stay
    // unchanged and no dialog appears.
    QVERIFY(!w.card().Saved());
    QCOMPARE(w.windowTitle(), caption);
    QCOMPARE(w.card().FName(), env.path(QStringLiteral("урок.svk")));
    QVERIFY(!QFileInfo::exists(w.card().FName()));
    QVERIFY(dialogs.messages.isEmpty());

    const auto card = cardfix::loadAutoSave(w.card().AutoSaveFileName());
    QVERIFY(card);
    QCOMPARE(card->titlePage, title);
    QVERIFY(card->generalView.has_value());
    // The general view was composed for the tick: it shows the topic.
    QVERIFY(*card->generalView == w.generalView->SRichViewEdit1->document());
    QVERIFY(w.cardAutoSave->lastError().isEmpty());

    // Nor does a tick mark a saved card as changed.
    w.card().markSaved();
    QVERIFY(w.cardAutoSave->tick());
    QVERIFY(w.card().Saved());
}

void TestAutoSave::failedTickIsShownInTheStatusBar()
{
    World world(QStringLiteral("5"));
    auto& [env, dialogs] = world;
    TForm1 w(dialogs);
    w.FormShow();
    const QString good = w.card().AutoSaveFileName();
    // The autosave file's place is taken by a folder: the tick cannot write.
    QVERIFY(QFile::remove(good));
    QVERIFY(QDir().mkpath(good));
    QVERIFY(!w.cardAutoSave->tick());
    QVERIFY(!w.cardAutoSave->lastError().isEmpty());
    // The failure is reported only in the status bar and lastError; no message box appears.
    QVERIFY(w.statusBar()->currentMessage().startsWith(QStringLiteral("Автосохранение не выполнено")));
    QVERIFY(dialogs.messages.isEmpty());
    // The next successful tick clears the notice.
    QVERIFY(QDir().rmdir(good));
    QVERIFY(w.cardAutoSave->tick());
    QVERIFY(w.statusBar()->currentMessage().isEmpty());
    QVERIFY(w.cardAutoSave->lastError().isEmpty());
}

void TestAutoSave::onlyOwnAutoSaveFilesAreDeleted()
{
    // No interval is set; CleanUpAtStart is then called directly on a list this test writes.
    World world;
    auto& [env, dialogs] = world;
    TForm1 w(dialogs);
    w.FormShow();
    const QString own = olderAutoSave(env, QStringLiteral("33333.svk"), QStringLiteral("A"));
    // A declined file in the temporary directory with a valid name: the only entry clean-up may
    // delete.
    setLockState(own, CardAutoSave::kDeclined);
    QDir().mkpath(env.path(QStringLiteral("elsewhere")));
    const QString elsewhere = env.path(QStringLiteral("elsewhere/44444.svk"));
    const QString notes = env.tmpDir() + QStringLiteral("notes.txt");
    const QString nested = env.tmpDir() + QStringLiteral("sub/55555.svk");
    QDir().mkpath(env.tmpDir() + QStringLiteral("sub"));
    // Each of these also has a declined lock file, so only its place or its name keeps it from
    // deletion: another folder, a name that is not an autosave name, and a subfolder.
    for (const QString& f : {elsewhere, notes, nested}) {
        QVERIFY(TestEnv::writeFile(f, "keep"));
        setLockState(f, CardAutoSave::kDeclined);
    }
    // Further lines: a path with ".." that resolves to the deletable file, a relative path, and an
    // empty line, which writeList writes as a bare CRLF.
    writeList(env, {own, elsewhere, notes, nested, env.tmpDir() + QStringLiteral("sub/../33333.svk"),
                    QStringLiteral("relative/66666.svk"), QString()});

    w.cardAutoSave->CleanUpAtStart();
    QVERIFY(!QFileInfo::exists(own));
    for (const QString& f : {elsewhere, notes, nested})
        QVERIFY2(QFileInfo::exists(f), qPrintable(f));
    // Lines naming nothing of this user's are dropped; the list goes with its last line.
    QVERIFY(!QFileInfo::exists(env.tmpDir() + CardAutoSave::kListName));

    // These cases outline the name rule: exactly five digits, a leading zero allowed, then ".svk"
    // in lower case, with no prefix.
    QVERIFY(!CardAutoSave::isAutoSaveName(QStringLiteral("1234.svk")));
    QVERIFY(!CardAutoSave::isAutoSaveName(QStringLiteral("12345.SVK")));
    QVERIFY(!CardAutoSave::isAutoSaveName(QStringLiteral("Repair_12345.svk")));
    QVERIFY(CardAutoSave::isAutoSaveName(QStringLiteral("01234.svk")));
}

void TestAutoSave::lostAndReservedFilesAtStart()
{
    // Files the list does not name: a crashed run's card (a list that could
    // not be written), a reserved name never written, a lock file left
    // without its autosave, and a running copy's file not listed yet.
    TestEnv env;
    registerCardExtension();
    store(env, "AutoSaveTime", QStringLiteral("5"));
    // Not listed and without a lock: start-up still finds it as crashed work, offers it and adds
    // its line back ahead of this run's.
    const QString lost = olderAutoSave(env, QStringLiteral("12121.svk"), QStringLiteral("Потерянная"));
    const QString reserved = env.tmpDir() + QStringLiteral("34343.svk");
    // An empty file without a lock is a reserved name never written; it is deleted together with
    // any lock file.
    QVERIFY(TestEnv::writeFile(reserved, QByteArray()));
    const QString orphanLock = env.tmpDir() + QStringLiteral("56565.svk.lock");
    // A lock file whose autosave file does not exist is deleted.
    QVERIFY(TestEnv::writeFile(orphanLock, QByteArray()));
    const QString starting = env.tmpDir() + QStringLiteral("78787.svk");
    QVERIFY(TestEnv::writeFile(starting, QByteArray()));
    // An empty file whose lock is held belongs to a copy that is still starting and is left alone
    // with its lock.
    FileLock startingLock;
    QCOMPARE(startingLock.tryLock(CardAutoSave::lockPathOf(starting), FileLock::Open::CreateIfMissing),
             FileLock::Status::Locked);

    FakeDialogs dialogs;
    dialogs.messageAnswers.push_back(QMessageBox::No);
    TForm1 w(dialogs);
    w.FormShow();
    QCOMPARE(dialogs.lastMessageText(), kQuestion);
    QCOMPARE(w.cardAutoSave->crashedFiles(), QStringList{lost});
    QCOMPARE(listLines(env), (QStringList{lost, w.card().AutoSaveFileName()}));
    QVERIFY(!QFileInfo::exists(reserved));
    QVERIFY(!QFileInfo::exists(CardAutoSave::lockPathOf(reserved)));
    QVERIFY(!QFileInfo::exists(orphanLock));
    QVERIFY(QFileInfo::exists(starting));
    QVERIFY(QFileInfo::exists(CardAutoSave::lockPathOf(starting)));
    QCOMPARE(dialogs.unexpectedCalls, 0);
}

void TestAutoSave::namesAreFreshAndExclusive()
{
    World world(QStringLiteral("5"));
    auto& [env, dialogs] = world;
    TForm1 w(dialogs);
    w.FormShow();
    // Choosing again and again never takes an existing file.
    QSet<QString> names{w.card().AutoSaveFileName()};
    for (int i = 0; i < 200; ++i) {
        w.card().setAutoSaveFileName(QString());
        w.cardAutoSave->EnableAutoSave();
        QVERIFY(!names.contains(w.card().AutoSaveFileName()));
        names.insert(w.card().AutoSaveFileName());
        QVERIFY(QFileInfo::exists(w.card().AutoSaveFileName()));
    }
    QCOMPARE(listLines(env).size(), 201);
    // A chosen path is kept.
    const QString kept = w.card().AutoSaveFileName();
    w.cardAutoSave->EnableAutoSave();
    QCOMPARE(w.card().AutoSaveFileName(), kept);
}

void TestAutoSave::recoveryList()
{
    World world;
    auto& [env, dialogs] = world;
    TForm1 w(dialogs);
    w.FormShow();
    // The recovery window is owned by the main window and exists before any crashed file is found.
    TForm12& r = *w.Form12;
    QCOMPARE(r.windowTitle(), QStringLiteral("Просмотр и восстановление файлов автосохранения"));
    QVERIFY(r.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(r.size(), QSize(TForm12::kClientWidth, TForm12::kClientHeight));

    // Before clean-up has run over crashed files, the window reports none.
    QVERIFY(!r.GetExistsAutoSaveFile()); // nothing crashed
    const QString a = olderAutoSave(env, QStringLiteral("70001.svk"), QStringLiteral("Первая"));
    const QString b = olderAutoSave(env, QStringLiteral("70002.svk"), QStringLiteral("Вторая"));
    const QString c = olderAutoSave(env, QStringLiteral("70003.svk"), QStringLiteral("Третья"));
    const QString d = olderAutoSave(env, QStringLiteral("70004.svk"), QStringLiteral("Идёт"));
    FileLock running; // another copy's file is never listed
    QCOMPARE(running.tryLock(CardAutoSave::lockPathOf(d), FileLock::Open::CreateIfMissing),
             FileLock::Status::Locked);
    // b's file is deleted but its line stays, so the list names a file that no longer exists.
    QVERIFY(QFile::remove(b));
    writeList(env, {c, b, d, a});
    w.cardAutoSave->CleanUpAtStart();
    QVERIFY(r.GetExistsAutoSaveFile());
    // List order is kept (c before a), the missing b and the locked d are skipped, and only file
    // names are shown.
    QCOMPARE(listed(r), (QStringList{QStringLiteral("70003.svk"), QStringLiteral("70001.svk")}));

    // Showing the window selects the first row and previews it read-only, with the load button
    // enabled.
    r.show();
    QCOMPARE(r.ListBox1->currentRow(), 0);
    QCOMPARE(r.RichView1->toPlainText(), QStringLiteral("Общий вид: Третья"));
    QVERIFY(r.RichView1->isLocked());
    QVERIFY(r.BitBtn1->isEnabled());
    // Choosing another entry previews it at once.
    r.ListBox1->setCurrentRow(1);
    QCOMPARE(r.RichView1->toPlainText(), QStringLiteral("Общий вид: Первая"));
    // Resizing keeps the buttons at the right edge.
    r.resize(1200, 700);
    // geometry().right() is x + width − 1, hence the +1: with width 1200 and a 10 px margin,
    // BitBtn2 ends at 1190 and BitBtn1 ends 10 px left of BitBtn2.
    QCOMPARE(r.BitBtn2->geometry().right() + 1, 1200 - 10);
    QCOMPARE(r.BitBtn1->geometry().right() + 1, r.BitBtn2->x() - 10);
    QCOMPARE(dialogs.unexpectedCalls, 0);
    // LoadFile is set before closing so that the close is not treated as leaving without a load.
    r.LoadFile = true;
    r.close();
}

void TestAutoSave::recoveryLoad()
{
    TestEnv env;
    registerCardExtension();
    store(env, "AutoSaveTime", QStringLiteral("10"));
    store(env, "ShutdownAppNormal", QStringLiteral("0"));
    const QString old = olderAutoSave(env, QStringLiteral("07394.svk"), QStringLiteral("Восстанавливаемая"));
    const QString other = olderAutoSave(env, QStringLiteral("07395.svk"), QStringLiteral("Другая"));
    writeList(env, {old, other});
    FakeDialogs dialogs;
    // "Yes" to the offer opens the recovery window at once during FormShow.
    dialogs.messageAnswers.push_back(QMessageBox::Yes);
    TForm1 w(dialogs);
    w.FormShow();
    TForm12& r = *w.Form12;
    QVERIFY(r.isVisible());
    const QString own = w.card().AutoSaveFileName();
    QCOMPARE(listLines(env), (QStringList{old, other, own}));
    // This run's own path is reserved and listed before any tick, so the file is still empty.
    QCOMPARE(QFileInfo(own).size(), 0);

    // Loading the selected first row moves its file to Repair_07394.svk in the temporary directory
    // and removes its lock file and its line.
    QVERIFY(r.BitBtn1Click());
    const QString repaired = env.tmpDir() + QStringLiteral("Repair_07394.svk");
    QVERIFY(QFileInfo::exists(repaired));
    QVERIFY(!QFileInfo::exists(old));
    QVERIFY(!QFileInfo::exists(CardAutoSave::lockPathOf(old)));
    QCOMPARE(w.windowTitle(), QStringLiteral("ЗИВ Веленор 1.0 - Repair_07394.svk"));
    QCOMPARE(w.titlePage->data().topic, QStringLiteral("Восстанавливаемая"));
    // The card is shown under the repair name, but has no file name and counts as modified.
    QVERIFY(w.card().FName().isEmpty());
    QVERIFY(!w.card().Saved());
    QVERIFY(r.LoadFile);
    QVERIFY(!r.isVisible());

    // The recovered card stays protected: this run's autosave keeps its
    // line and its lock, and already holds the recovered card.
    QCOMPARE(w.card().AutoSaveFileName(), own);
    QVERIFY(w.AutoSave->isActive());
    QCOMPARE(listLines(env), (QStringList{other, own}));
    const auto ticked = cardfix::loadAutoSave(own);
    QVERIFY(ticked);
    QCOMPARE(ticked->titlePage.topic, QStringLiteral("Восстанавливаемая"));
    FileLock probe;
    QCOMPARE(probe.tryLock(CardAutoSave::lockPathOf(own), FileLock::Open::Existing), FileLock::Status::Busy);
    QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("0"));
    // The file not loaded stays with this run, untouched.
    QCOMPARE(w.cardAutoSave->crashedFiles(), QStringList{other});
    QVERIFY(QFileInfo(other).size() > 0);

    // Save asks for a name: the recovered card counts as never saved.
    dialogs.fileAnswers.push_back(std::nullopt);
    QVERIFY(!w.cardCommands->save());
    QCOMPARE(dialogs.files.size(), 1);
    QCOMPARE(dialogs.unexpectedCalls, 0);
}

void TestAutoSave::recoveryLoadBesideAnOlderRepairFile()
{
    TestEnv env;
    registerCardExtension();
    store(env, "AutoSaveTime", QStringLiteral("10"));
    const QString old = olderAutoSave(env, QStringLiteral("07394.svk"), QStringLiteral("Свежая"));
    writeList(env, {old});
    // A recovered copy of an earlier crash that happened to get the same name.
    const QString stale = olderAutoSave(env, QStringLiteral("Repair_07394.svk"), QStringLiteral("Давняя"));
    const QByteArray staleBytes = TestEnv::readFile(stale);
    FakeDialogs dialogs;
    dialogs.messageAnswers.push_back(QMessageBox::Yes);
    TForm1 w(dialogs);
    w.FormShow();
    TForm12& r = *w.Form12;
    QCOMPARE(r.RichView1->toPlainText(), QStringLiteral("Общий вид: Свежая"));

    QVERIFY(r.BitBtn1Click());
    // What was previewed is what was opened; the older copy is left as it was.
    QCOMPARE(w.titlePage->data().topic, QStringLiteral("Свежая"));
    QCOMPARE(TestEnv::readFile(stale), staleBytes);
    // The moved file gets the name with " (2)" instead, and the window title follows that name.
    const QString moved = env.tmpDir() + QStringLiteral("Repair_07394 (2).svk");
    QVERIFY(QFileInfo::exists(moved));
    QVERIFY(!QFileInfo::exists(old));
    QCOMPARE(w.windowTitle(), QStringLiteral("ЗИВ Веленор 1.0 - Repair_07394 (2).svk"));
    QCOMPARE(cardfix::loadAutoSave(moved)->titlePage.topic, QStringLiteral("Свежая"));
    QCOMPARE(dialogs.unexpectedCalls, 0);
}

void TestAutoSave::recoveryLoadOfADamagedFile()
{
    World world;
    auto& [env, dialogs] = world;
    TForm1 w(dialogs);
    w.FormShow();
    const QString damaged = env.tmpDir() + QStringLiteral("80000.svk");
    // Bytes that do not form a readable card, repeated four times, as a damaged autosave file.
    QVERIFY(TestEnv::writeFile(damaged, QByteArray("PK\x05\x06 повреждённый архив").repeated(4)));
    writeList(env, {damaged});
    // Clean-up runs after the list is written; the current card then gets a topic and is marked
    // saved, so any change from the failed load would show.
    w.cardAutoSave->CleanUpAtStart();
    w.titlePage->setTopic(QStringLiteral("Текущая"));
    w.card().markSaved();
    const QString caption = w.windowTitle();

    TForm12& r = *w.Form12;
    QVERIFY(r.GetExistsAutoSaveFile());
    // Showing the window previews the first row at once, so the read error appears during show and
    // needs this answer.
    dialogs.messageAnswers.push_back(QMessageBox::Ok); // the preview's read error
    r.show();
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.constLast().caption, QStringLiteral("Ошибка чтения файла"));
    QVERIFY(r.ErrorFile);
    QVERIFY(r.RichView1->toPlainText().isEmpty());

    // Every later message is answered with Ok without queueing answers one by one.
    dialogs.defaultMessageAnswer = QMessageBox::Ok;
    // A failed load changes nothing: the current card, the caption and the saved state stay, and
    // the window remains open.
    QVERIFY(!r.BitBtn1Click());
    QCOMPARE(dialogs.lastMessageText(), QStringLiteral("Ошибка чтения файла. Возможно файл повреждён."));
    QCOMPARE(w.titlePage->data().topic, QStringLiteral("Текущая"));
    QCOMPARE(w.windowTitle(), caption);
    QVERIFY(w.card().Saved());
    QVERIFY(r.isVisible());
    // Nothing was moved: the file is still there, listed and offered.
    QVERIFY(QFileInfo::exists(damaged));
    QCOMPARE(listLines(env), QStringList{damaged});
    QCOMPARE(w.cardAutoSave->crashedFiles(), QStringList{damaged});
    r.LoadFile = true;
    r.close();
}

void TestAutoSave::recoveryCloseQuestion_data()
{
    // "Да" declines the files when closing the recovery window; "Нет" keeps the window and the
    // program is closed afterwards.
    QTest::addColumn<bool>("decline"); // "Да" to the close question
    QTest::newRow("Да") << true;
    QTest::newRow("Нет, then the program closes") << false;
}

void TestAutoSave::recoveryCloseQuestion()
{
    QFETCH(bool, decline);
    TestEnv env;
    registerCardExtension();
    store(env, "AutoSaveTime", QStringLiteral("5"));
    const QString a = olderAutoSave(env, QStringLiteral("90001.svk"), QStringLiteral("A"));
    writeList(env, {a});
    FakeDialogs dialogs;
    {
        dialogs.messageAnswers.push_back(QMessageBox::Yes); // the offer
        TForm1 w(dialogs);
        w.FormShow();
        TForm12& r = *w.Form12;
        QVERIFY(r.isVisible());

        // "No" to the question asked by the close button keeps the window open.
        dialogs.messageAnswers.push_back(QMessageBox::No);
        r.BitBtn2->click();
        QVERIFY(r.isVisible());
        QCOMPARE(dialogs.messages.constLast().caption, QStringLiteral("Подтверждение удаления"));
        QCOMPARE(dialogs.messages.constLast().buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(dialogs.lastMessageText().startsWith(
            QStringLiteral("Вы не загрузили в Веленор никакой из автосохранёных файлов.")));

        if (decline) {
            dialogs.messageAnswers.push_back(QMessageBox::Yes);
            // "Yes" closes the window and writes the declined state into the file's lock file, but
            // deletes nothing yet.
            QVERIFY(r.close());
            QVERIFY(!r.isVisible());
            QCOMPARE(lockState(a), CardAutoSave::kDeclined);
        }
        QVERIFY(QFileInfo::exists(a)); // closing deletes nothing by itself
        QCOMPARE(listLines(env), (QStringList{a, w.card().AutoSaveFileName()}));
        // No answer is queued here: closing the program must close the recovery window without
        // asking.
        QVERIFY(w.close()); // closing the program closes the window without its question
        QVERIFY(!r.isVisible());
    }
    // The next start deletes what was declined, and offers the rest again.
    if (!decline)
        dialogs.messageAnswers.push_back(QMessageBox::No);
    TForm1 next(dialogs);
    next.FormShow();
    QCOMPARE(QFileInfo::exists(a), !decline);
    // When declined, the last message is still the close question from the first run, so it
    // differs from the offer.
    QCOMPARE(dialogs.lastMessageText() == kQuestion, !decline);
    QCOMPARE(listLines(env).contains(a), !decline);
    QCOMPARE(dialogs.unexpectedCalls, 0);
}

void TestAutoSave::repairFilesAtStart_data()
{
    QTest::addColumn<int>("ageDays");
    // For 1 the card file is written now, newer than the one-day-old copy; for −1 it is aged one
    // day more, so older than the copy.
    QTest::addColumn<int>(
        "savedCard"); // 0: never saved; 1: saved after the copy; -1: its file was saved before it
    QTest::addColumn<bool>("removed");

    QTest::newRow("fresh, not saved") << 1 << 0 << false;
    QTest::newRow("29 days, not saved") << 29 << 0 << false;
    // Rows give the rule: a copy unsaved for 31 days goes, one for 29 days stays; a copy goes once
    // a card file newer than it was saved.
    QTest::newRow("31 days, not saved") << 31 << 0 << true;
    QTest::newRow("saved since") << 1 << 1 << true;
    QTest::newRow("card file older than the copy") << 1 << -1 << false;
}

void TestAutoSave::repairFilesAtStart()
{
    QFETCH(int, ageDays);
    QFETCH(int, savedCard);
    QFETCH(bool, removed);

    World world(QStringLiteral("5"));
    auto& [env, dialogs] = world;
    const QString repair = olderAutoSave(env, QStringLiteral("Repair_12345.svk"), QStringLiteral("Копия"));
    setAge(repair, ageDays);
    // The marker beside the repair file holds the saved card's path as UTF-8.
    const QString marker = repair + CardAutoSave::kSavedSuffix;
    if (savedCard != 0) {
        const QString card = env.path(QStringLiteral("Урок.svk"));
        QVERIFY(TestEnv::writeFile(card, "card"));
        if (savedCard < 0)
            setAge(card, ageDays + 1);
        QVERIFY(TestEnv::writeFile(marker, card.toUtf8()));
    }
    // A marker whose copy is gone goes in any case.
    const QString strayMarker =
        env.tmpDir() + QStringLiteral("Repair_99999.svk") + CardAutoSave::kSavedSuffix;
    QVERIFY(TestEnv::writeFile(strayMarker, "/nowhere.svk"));

    TForm1 w(dialogs);
    w.FormShow();
    QCOMPARE(QFileInfo::exists(repair), !removed);
    // The marker exists afterwards only when the copy stays and a marker was written.
    QCOMPARE(QFileInfo::exists(marker), !removed && savedCard != 0);
    QVERIFY(!QFileInfo::exists(strayMarker));
    QCOMPARE(dialogs.unexpectedCalls, 0);
}

void TestAutoSave::savingARecoveredCardSettlesItsRepairFile()
{
    TestEnv env;
    registerCardExtension();
    store(env, "AutoSaveTime", QStringLiteral("10"));
    const QString old = olderAutoSave(env, QStringLiteral("24680.svk"), QStringLiteral("Сохраняемая"));
    writeList(env, {old});
    FakeDialogs dialogs;
    const QString saved = env.path(QStringLiteral("Сохранённая.svk"));
    {
        dialogs.messageAnswers.push_back(QMessageBox::Yes);
        TForm1 w(dialogs);
        w.FormShow();
        QVERIFY(w.Form12->BitBtn1Click());
        const QString repair = env.tmpDir() + QStringLiteral("Repair_24680.svk");
        // The copy is aged one day so that the saved card file, written now, is newer than it.
        setAge(repair, 1); // written by the crashed run's last tick
        dialogs.fileAnswers.push_back(Dialogs::FileAnswer{saved, CardCommands::kSaveFilter});
        QVERIFY(w.cardCommands->save());
        // Saving records the saved path in the repair file's marker, which the next start uses to
        // remove the copy.
        QCOMPARE(QString::fromUtf8(TestEnv::readFile(repair + CardAutoSave::kSavedSuffix)), saved);
        QVERIFY(w.close());
    }
    TForm1 next(dialogs);
    next.FormShow();
    QVERIFY(!QFileInfo::exists(env.tmpDir() + QStringLiteral("Repair_24680.svk")));
    QVERIFY(QFileInfo::exists(saved));
    QCOMPARE(dialogs.unexpectedCalls, 0);
}

void TestAutoSave::saveNameFromTheTopic_data()
{
    QTest::addColumn<QString>("topic");
    QTest::addColumn<QString>("name");

    // Reserved characters and separators become blanks, runs of blanks collapse, dots and blanks
    // at the ends go, and an empty result falls back to "Урок.svk".
    QTest::newRow("topic") << "Сложение дробей"
                           << "Сложение дробей.svk";
    QTest::newRow("none") << ""
                          << "Урок.svk";
    QTest::newRow("blanks only") << "   "
                                 << "Урок.svk";
    QTest::newRow("separators and reserved characters") << "Дроби: 1/2 и 3\\4 <повтор>?"
                                                        << "Дроби 1 2 и 3 4 повтор.svk";
    QTest::newRow("line breaks and tabs") << "Первая\nвторая\tтретья"
                                          << "Первая вторая третья.svk";
    QTest::newRow("leading and trailing dots") << "..скрытая тема.."
                                               << "скрытая тема.svk";
    QTest::newRow("dots only") << "..."
                               << "Урок.svk";
    // 300 copies of U+0416 are cut to 120; each takes two bytes in UTF-8, so the name is 240 + 4 =
    // 244 bytes.
    QTest::newRow("long") << QString(300, QChar(0x0416)) << QString(120, QChar(0x0416)) + ".svk";
}

void TestAutoSave::saveNameFromTheTopic()
{
    QFETCH(QString, topic);
    QFETCH(QString, name);
    QCOMPARE(CardCommands::fileNameFromTopic(topic), name);
    // The UTF-8 length must stay under 255 bytes, the usual limit for one file name.
    QVERIFY(CardCommands::fileNameFromTopic(topic).toUtf8().size() < 255);
}

void TestAutoSave::saveFolderAfterRecovery_data()
{
    QTest::addColumn<bool>("xdgDocuments"); // the user has an XDG documents folder
    QTest::newRow("XDG documents folder") << true;
    QTest::newRow("home folder") << false;
}

void TestAutoSave::saveFolderAfterRecovery()
{
    QFETCH(bool, xdgDocuments);
    TestEnv env;
    registerCardExtension();
    store(env, "AutoSaveTime", QStringLiteral("10"));
    // Without a documents folder the dialog starts in the home folder, with a trailing slash.
    QString folder = env.home() + QLatin1Char('/');
    if (xdgDocuments) {
        folder = env.home() + QStringLiteral("/Документы/");
        QVERIFY(QDir().mkpath(folder));
        // The documents folder is declared the way XDG does, in user-dirs.dirs under the test
        // home's .config folder.
        QVERIFY(TestEnv::writeFile(env.home() + QStringLiteral("/.config/user-dirs.dirs"),
                                   "XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n"));
    }
    const QString old = olderAutoSave(env, QStringLiteral("13579.svk"), QStringLiteral("Тема: дроби"));
    writeList(env, {old});
    FakeDialogs dialogs;
    dialogs.messageAnswers.push_back(QMessageBox::Yes);
    TForm1 w(dialogs);
    w.FormShow();
    QVERIFY(w.Form12->BitBtn1Click());
    dialogs.fileAnswers.push_back(std::nullopt);
    QVERIFY(!w.cardCommands->save());
    QCOMPARE(dialogs.files.size(), 1);
    const Dialogs::FileRequest& request = dialogs.files.constFirst().request;
    // The proposed name comes from the topic: "Тема: дроби" loses its colon and becomes "Тема
    // дроби.svk".
    QCOMPARE(request.fileName, folder + QStringLiteral("Тема дроби.svk"));
    QCOMPARE(request.directory, folder);
    // The name follows the topic the teacher typed since.
    w.titlePage->setTopic(QStringLiteral("Сложение / вычитание"));
    dialogs.fileAnswers.push_back(std::nullopt);
    QVERIFY(!w.cardCommands->saveAs());
    QCOMPARE(dialogs.files.size(), 2);
    // " / " becomes a single blank, giving "Сложение вычитание.svk" from the topic set since.
    QCOMPARE(dialogs.files.at(1).request.fileName, folder + QStringLiteral("Сложение вычитание.svk"));
    // Once saved, the card's own name is proposed.
    const QString saved = folder + QStringLiteral("карта.svk");
    dialogs.fileAnswers.push_back(Dialogs::FileAnswer{saved, QString()});
    QVERIFY(w.cardCommands->saveAs());
    w.titlePage->setTopic(QStringLiteral("Другая тема"));
    dialogs.fileAnswers.push_back(Dialogs::FileAnswer{saved, QString()});
    QVERIFY(w.cardCommands->saveAs());
    // The fourth request proposes the saved file's own path, although the topic changed after that
    // save.
    QCOMPARE(dialogs.files.at(3).request.fileName, saved);
    QCOMPARE(dialogs.unexpectedCalls, 0);
}

QTEST_MAIN(TestAutoSave)
#include "tst_autosave.moc"
