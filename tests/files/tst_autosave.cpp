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
#include "platform/RunningWindows.h"
#include "richtext/FlowEditor.h"
#include "richtext/PagedView.h"

#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using namespace apptest;

namespace {

const QString kQuestion = QStringLiteral("Во время предыдущего сеанса работы, программа Веленор была аварийно "
                                         "завершена. Восстановить ваши данные из файлов автосохранения?");

QStringList listLines(const TestEnv& env)
{
    return QString::fromUtf8(TestEnv::readFile(env.tmpDir() + CardAutoSave::kListName))
        .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

void writeList(const TestEnv& env, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    QVERIFY(TestEnv::writeFile(env.tmpDir() + CardAutoSave::kListName, bytes));
}

// An autosave file of an earlier run: a card with its general view.
QString olderAutoSave(const TestEnv& env, const QString& name, const QString& topic)
{
    CardFile card = cardfix::card(env.dataDir());
    card.titlePage.topic = topic;
    rt::Paragraph p = rt::emptyParagraph();
    std::get<rt::TextItem>(p.items.front()).text = QStringLiteral("Общий вид: ") + topic;
    card.generalView = rt::Document();
    card.generalView->body.push_back(p);
    const QString path = env.tmpDir() + name;
    if (!card.save(path, cardfix::kPassword))
        return QString();
    return path;
}

// A private world with the card extension registered and, when given, the
// autosave interval set.
struct World
{
    TestEnv env;
    FakeDialogs dialogs;
    explicit World(const QString& interval = QString())
    {
        registerCardExtension();
        if (!interval.isEmpty())
            store(env, "AutoSaveTime", interval);
    }
};

QString checkedItems(MainCommands& c)
{
    QStringList names;
    for (const auto& entry : c.autoSaveItems()) {
        if (entry.first->isChecked())
            names << entry.first->objectName();
    }
    return names.join(QLatin1Char(','));
}

} // namespace

class TestAutoSave : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startUp_data();
    void startUp();
    void normalCloseRemovesItsLineAndFile();
    void closeCalledOffKeepsEverything();
    void neverThenAnInterval();
    void tickWritesTheCardAndChangesNothingElse();
    void failedTickIsShownInTheStatusBar();
    void onlyOwnAutoSaveFilesAreDeleted();
    void namesAreFreshAndExclusive();
    void recoveryList();
    void recoveryLoad();
    void recoveryLoadOfADamagedFile();
    void recoveryCloseQuestion();
};

void TestAutoSave::startUp_data()
{
    QTest::addColumn<QString>("interval");   // "AutoSaveTime"; "<absent>": no settings file at all
    QTest::addColumn<QString>("flag");       // "ShutdownAppNormal"; empty: absent
    QTest::addColumn<bool>("otherCopy");
    QTest::addColumn<QString>("checked");    // interval items checked after start-up
    QTest::addColumn<int>("timerMs");        // 0: timer off
    QTest::addColumn<bool>("oldDeleted");    // the older autosave files and list
    QTest::addColumn<bool>("asked");         // the recovery question

    QTest::newRow("no settings file") << "<absent>" << "" << false << "N26" << 0 << true << false;
    QTest::newRow("interval 7") << "7" << "1" << false << "" << 7 * 60000 << true << false;
    QTest::newRow("interval 20") << "20" << "1" << false << "" << 20 * 60000 << true << false;
    QTest::newRow("interval 10") << "10" << "1" << false << "N101" << 10 * 60000 << true << false;
    QTest::newRow("crash, interval 10") << "10" << "0" << false << "N101" << 10 * 60000 << false << true;
    QTest::newRow("crash, Никогда") << "none" << "0" << false << "N26" << 0 << false << false;
    QTest::newRow("crash, second copy") << "5" << "0" << true << "N51" << 5 * 60000 << false << false;
    QTest::newRow("normal end, second copy") << "30" << "1" << true << "N301" << 30 * 60000 << false << false;
    QTest::newRow("not a number") << "abc" << "1" << false << "N26" << 0 << true << false;
}

void TestAutoSave::startUp()
{
    QFETCH(QString, interval);
    QFETCH(QString, flag);
    QFETCH(bool, otherCopy);
    QFETCH(QString, checked);
    QFETCH(int, timerMs);
    QFETCH(bool, oldDeleted);
    QFETCH(bool, asked);

    TestEnv env;
    registerCardExtension();
    if (interval == QLatin1String("<absent>"))
        QVERIFY(QFile::remove(settingsFile(env)));
    else
        store(env, "AutoSaveTime", interval);
    if (!flag.isEmpty())
        store(env, "ShutdownAppNormal", flag);
    const QString old = olderAutoSave(env, QStringLiteral("11111.svk"), QStringLiteral("Старая"));
    QVERIFY(!old.isEmpty());
    writeList(env, {old});
    if (otherCopy) // another running editor, recorded as running copies are
        QVERIFY(RunningWindows().setCaption(getppid(), QStringLiteral("ЗИВ Веленор 1.0 - Другая.svk")));

    FakeDialogs dialogs;
    if (asked)
        dialogs.messageAnswers.push_back(QMessageBox::No);
    TForm1 w(dialogs);
    w.FormShow();
    if (otherCopy)
        RunningWindows().remove(getppid());

    QCOMPARE(checkedItems(*w.commands()), checked);
    QCOMPARE(w.AutoSave->isActive(), timerMs > 0);
    if (timerMs > 0)
        QCOMPARE(w.AutoSave->interval(), timerMs);
    QCOMPARE(QFileInfo::exists(old), !oldDeleted);
    QCOMPARE(dialogs.messages.size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(dialogs.messages.constFirst().caption, QStringLiteral("Восстановление данных"));
        QCOMPARE(dialogs.messages.constFirst().text, kQuestion);
        QCOMPARE(dialogs.messages.constFirst().buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(!w.Form12->isVisible()); // answered "Нет"
    }
    QCOMPARE(dialogs.unexpectedCalls, 0);

    // This run's autosave path is chosen and listed after the older lines.
    QStringList expected;
    if (!oldDeleted)
        expected << old;
    if (timerMs > 0) {
        QVERIFY(CardAutoSave::isAutoSaveName(QFileInfo(w.card().AutoSaveFileName()).fileName()));
        QCOMPARE(QFileInfo(w.card().AutoSaveFileName()).absolutePath() + QLatin1Char('/'), env.tmpDir());
        expected << w.card().AutoSaveFileName();
    } else {
        QVERIFY(w.card().AutoSaveFileName().isEmpty());
    }
    QCOMPARE(listLines(env), expected);
    QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("0"));
}

void TestAutoSave::normalCloseRemovesItsLineAndFile()
{
    TestEnv env;
    registerCardExtension();
    store(env, "AutoSaveTime", QStringLiteral("10"));
    store(env, "ShutdownAppNormal", QStringLiteral("0"));
    const QString other = olderAutoSave(env, QStringLiteral("22222.svk"), QStringLiteral("Чужая"));
    writeList(env, {other});
    FakeDialogs dialogs;
    dialogs.messageAnswers.push_back(QMessageBox::No); // the recovery offer
    {
        TForm1 w(dialogs);
        w.FormShow();
        QVERIFY(w.cardAutoSave->AutoSaveTimer());
        const QString own = w.card().AutoSaveFileName();
        QVERIFY(QFileInfo(own).size() > 0);
        QCOMPARE(listLines(env), (QStringList{other, own}));

        QVERIFY(w.close());
        QVERIFY(!QFileInfo::exists(own));
        QCOMPARE(listLines(env), QStringList{other});
        QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("1"));
    }
    // The next start finds a normal end and deletes what the list names.
    TForm1 next(dialogs);
    next.FormShow();
    QVERIFY(!QFileInfo::exists(other));
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.unexpectedCalls, 0);
}

void TestAutoSave::closeCalledOffKeepsEverything()
{
    World world(QStringLiteral("15"));
    auto& [env, dialogs] = world;
    TForm1 w(dialogs);
    w.FormShow();
    QVERIFY(w.cardAutoSave->AutoSaveTimer());
    w.card().markModified();
    dialogs.messageAnswers.push_back(QMessageBox::Cancel);
    QVERIFY(!w.close());
    QVERIFY(QFileInfo(w.card().AutoSaveFileName()).size() > 0);
    QCOMPARE(listLines(env), QStringList{w.card().AutoSaveFileName()});
    QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("0"));
    w.card().markSaved();
}

void TestAutoSave::neverThenAnInterval()
{
    World world(QStringLiteral("10"));
    auto& [env, dialogs] = world;
    TForm1 w(dialogs);
    w.FormShow();
    QVERIFY(w.cardAutoSave->AutoSaveTimer());
    const QString first = w.card().AutoSaveFileName();
    MainCommands& c = *w.commands();

    c.N26->trigger();
    QCOMPARE(checkedItems(c), QStringLiteral("N26"));
    QVERIFY(!w.AutoSave->isActive());
    QVERIFY(w.card().AutoSaveFileName().isEmpty());
    QVERIFY(!QFileInfo::exists(first));
    QVERIFY(!QFileInfo::exists(env.tmpDir() + CardAutoSave::kListName));
    QCOMPARE(stored(env, "AutoSaveTime"), QStringLiteral("none"));
    c.N26->trigger(); // already checked: stays checked, nothing else happens
    QCOMPARE(checkedItems(c), QStringLiteral("N26"));

    c.N51->trigger();
    QCOMPARE(checkedItems(c), QStringLiteral("N51"));
    QVERIFY(w.AutoSave->isActive());
    QCOMPARE(w.AutoSave->interval(), 300000);
    QVERIFY(!w.card().AutoSaveFileName().isEmpty());
    QCOMPARE(listLines(env), QStringList{w.card().AutoSaveFileName()});
    QCOMPARE(stored(env, "AutoSaveTime"), QStringLiteral("5"));

    // Another interval keeps the path.
    const QString second = w.card().AutoSaveFileName();
    c.N301->trigger();
    QCOMPARE(checkedItems(c), QStringLiteral("N301"));
    QCOMPARE(w.AutoSave->interval(), 1800000);
    QCOMPARE(w.card().AutoSaveFileName(), second);
    QCOMPARE(listLines(env), QStringList{second});
    QCOMPARE(stored(env, "AutoSaveTime"), QStringLiteral("30"));
}

void TestAutoSave::tickWritesTheCardAndChangesNothingElse()
{
    World world(QStringLiteral("5"));
    auto& [env, dialogs] = world;
    TForm1 w(dialogs);
    w.FormShow();
    const TitlePageData title = cardfix::filledTitlePage();
    w.titlePage->setData(title);
    w.card().markModified();
    w.card().setFName(env.path(QStringLiteral("урок.svk")));
    const QString caption = w.windowTitle();

    QSignalSpy saved(w.cardAutoSave, &CardAutoSave::autoSaved);
    w.AutoSave->setInterval(1);
    QVERIFY(saved.wait());
    w.AutoSave->stop();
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
    QVERIFY(w.cardAutoSave->AutoSaveTimer());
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
    QVERIFY(!w.cardAutoSave->AutoSaveTimer());
    QVERIFY(!w.cardAutoSave->lastError().isEmpty());
    QVERIFY(w.statusBar()->currentMessage().startsWith(QStringLiteral("Автосохранение не выполнено")));
    QVERIFY(dialogs.messages.isEmpty());
    // The next successful tick clears the notice.
    QVERIFY(QDir().rmdir(good));
    QVERIFY(w.cardAutoSave->AutoSaveTimer());
    QVERIFY(w.statusBar()->currentMessage().isEmpty());
    QVERIFY(w.cardAutoSave->lastError().isEmpty());
}

void TestAutoSave::onlyOwnAutoSaveFilesAreDeleted()
{
    World world;
    auto& [env, dialogs] = world;
    TForm1 w(dialogs);
    w.FormShow();
    const QString own = olderAutoSave(env, QStringLiteral("33333.svk"), QStringLiteral("A"));
    QDir().mkpath(env.path(QStringLiteral("elsewhere")));
    const QString elsewhere = env.path(QStringLiteral("elsewhere/44444.svk"));
    const QString notes = env.tmpDir() + QStringLiteral("notes.txt");
    const QString nested = env.tmpDir() + QStringLiteral("sub/55555.svk");
    QDir().mkpath(env.tmpDir() + QStringLiteral("sub"));
    for (const QString& f : {elsewhere, notes, nested})
        QVERIFY(TestEnv::writeFile(f, "keep"));
    writeList(env, {own, elsewhere, notes, nested, env.tmpDir() + QStringLiteral("sub/../33333.svk"),
                    QStringLiteral("relative/66666.svk"), QString()});

    w.cardAutoSave->DellAllAutoSave();
    QVERIFY(!QFileInfo::exists(own));
    for (const QString& f : {elsewhere, notes, nested})
        QVERIFY2(QFileInfo::exists(f), qPrintable(f));
    QVERIFY(!QFileInfo::exists(env.tmpDir() + CardAutoSave::kListName));

    QVERIFY(!CardAutoSave::isAutoSaveName(QStringLiteral("1234.svk")));
    QVERIFY(!CardAutoSave::isAutoSaveName(QStringLiteral("12345.SVK")));
    QVERIFY(!CardAutoSave::isAutoSaveName(QStringLiteral("Repair_12345.svk")));
    QVERIFY(CardAutoSave::isAutoSaveName(QStringLiteral("01234.svk")));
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
    TForm12& r = *w.Form12;
    QCOMPARE(r.windowTitle(), QStringLiteral("Просмотр и восстановление файлов автосохранения"));
    QVERIFY(r.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(r.size(), QSize(TForm12::kClientWidth, TForm12::kClientHeight));

    QVERIFY(!r.GetExistsAutoSaveFile()); // no list
    const QString a = olderAutoSave(env, QStringLiteral("70001.svk"), QStringLiteral("Первая"));
    const QString b = olderAutoSave(env, QStringLiteral("70002.svk"), QStringLiteral("Вторая"));
    const QString c = olderAutoSave(env, QStringLiteral("70003.svk"), QStringLiteral("Третья"));
    QVERIFY(QFile::remove(b));
    writeList(env, {c, b, a});
    QVERIFY(r.GetExistsAutoSaveFile());
    QStringList shown;
    for (int i = 0; i < r.ListBox1->count(); ++i)
        shown << r.ListBox1->item(i)->text();
    QCOMPARE(shown, (QStringList{QStringLiteral("70003.svk"), QStringLiteral("70001.svk")}));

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
    QCOMPARE(r.BitBtn2->geometry().right() + 1, 1200 - 10);
    QCOMPARE(r.BitBtn1->geometry().right() + 1, r.BitBtn2->x() - 10);
    QCOMPARE(dialogs.unexpectedCalls, 0);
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
    writeList(env, {old});
    FakeDialogs dialogs;
    dialogs.messageAnswers.push_back(QMessageBox::Yes);
    TForm1 w(dialogs);
    w.FormShow();
    TForm12& r = *w.Form12;
    QVERIFY(r.isVisible());
    const QString own = w.card().AutoSaveFileName();
    QCOMPARE(listLines(env), (QStringList{old, own}));

    QVERIFY(r.BitBtn1Click());
    const QString repaired = env.tmpDir() + QStringLiteral("Repair_07394.svk");
    QVERIFY(QFileInfo::exists(repaired));
    QVERIFY(!QFileInfo::exists(old));
    QCOMPARE(w.windowTitle(), QStringLiteral("ЗИВ Веленор 1.0 - Repair_07394.svk"));
    QCOMPARE(w.titlePage->data().topic, QStringLiteral("Восстанавливаемая"));
    QVERIFY(w.card().FName().isEmpty());
    QVERIFY(!w.card().Saved());
    QVERIFY(r.LoadFile);
    QVERIFY(!r.isVisible());
    QCOMPARE(w.card().AutoSaveFileName(), own);
    QVERIFY(w.AutoSave->isActive());
    QCOMPARE(listLines(env), QStringList{old}); // the old line stays; this run's went
    QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("1"));

    // Save asks for a name: the recovered card counts as never saved.
    dialogs.fileAnswers.push_back(std::nullopt);
    QVERIFY(!w.cardCommands->N4Click());
    QCOMPARE(dialogs.files.size(), 1);
    QCOMPARE(dialogs.unexpectedCalls, 0);
}

void TestAutoSave::recoveryLoadOfADamagedFile()
{
    World world;
    auto& [env, dialogs] = world;
    TForm1 w(dialogs);
    w.FormShow();
    const QString damaged = env.tmpDir() + QStringLiteral("80000.svk");
    QVERIFY(TestEnv::writeFile(damaged, QByteArray("PK\x05\x06 повреждённый архив").repeated(4)));
    writeList(env, {damaged});
    w.titlePage->setTopic(QStringLiteral("Текущая"));
    w.card().markSaved();
    const QString caption = w.windowTitle();

    TForm12& r = *w.Form12;
    QVERIFY(r.GetExistsAutoSaveFile());
    dialogs.messageAnswers.push_back(QMessageBox::Ok); // the preview's read error
    r.show();
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.constLast().caption, QStringLiteral("Ошибка чтения файла"));
    QVERIFY(r.ErrorFile);
    QVERIFY(r.RichView1->toPlainText().isEmpty());

    dialogs.defaultMessageAnswer = QMessageBox::Ok;
    QVERIFY(!r.BitBtn1Click());
    QCOMPARE(dialogs.lastMessageText(), QStringLiteral("Ошибка чтения файла. Возможно файл повреждён."));
    QCOMPARE(w.titlePage->data().topic, QStringLiteral("Текущая"));
    QCOMPARE(w.windowTitle(), caption);
    QVERIFY(w.card().Saved());
    QVERIFY(r.isVisible());
    r.LoadFile = true;
    r.close();
}

void TestAutoSave::recoveryCloseQuestion()
{
    World world;
    auto& [env, dialogs] = world;
    TForm1 w(dialogs);
    w.FormShow();
    const QString a = olderAutoSave(env, QStringLiteral("90001.svk"), QStringLiteral("A"));
    writeList(env, {a});
    TForm12& r = *w.Form12;
    QVERIFY(r.GetExistsAutoSaveFile());
    r.show();

    dialogs.messageAnswers.push_back(QMessageBox::No);
    r.BitBtn2->click();
    QVERIFY(r.isVisible());
    QCOMPARE(dialogs.messages.constLast().caption, QStringLiteral("Подтверждение удаления"));
    QCOMPARE(dialogs.messages.constLast().buttons, QMessageBox::Yes | QMessageBox::No);
    QVERIFY(dialogs.lastMessageText().startsWith(
        QStringLiteral("Вы не загрузили в Веленор никакой из автосохранёных файлов.")));

    dialogs.messageAnswers.push_back(QMessageBox::Yes);
    QVERIFY(r.close());
    QVERIFY(!r.isVisible());
    QVERIFY(QFileInfo::exists(a)); // closing deletes nothing
    QCOMPARE(listLines(env), QStringList{a});
    QCOMPARE(dialogs.unexpectedCalls, 0);
}

QTEST_MAIN(TestAutoSave)
#include "tst_autosave.moc"
