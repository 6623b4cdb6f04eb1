// Autosave against real crashes: the editor's main window runs in child
// processes (autosave_host), which are killed with SIGKILL or closed as a
// user closes them, and the next start must find the work of the killed
// ones, offer it and load it, and never touch the files of the others.

#include "CardFixtures.h"
#include "app/AppTestSupport.h"
#include "common/TestEnv.h"

#include "app/Main.h"
#include "app/MainCommands.h"
#include "common/FakeDialogs.h"
#include "files/AutoSave.h"
#include "formats/PaperSetting.h"

#include <QAction>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <csignal>

using namespace apptest;

namespace {

// A child editor whose report lines are collected as they come.
class Editor
{
public:
    explicit Editor(const QStringList& arguments, const QHash<QString, QString>& variables)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = variables.begin(); it != variables.end(); ++it)
            environment.insert(it.key(), it.value());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.setReadChannel(QProcess::StandardOutput);
        process.start(QStringLiteral(AUTOSAVE_HOST), arguments);
    }
    ~Editor()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }

    // Waits for a line starting with `prefix` and returns it (empty when
    // the child ended or the generous limit passed without it).
    QString waitFor(const QString& prefix)
    {
        for (int rounds = 0; rounds < 1200; ++rounds) {
            while (process.canReadLine()) {
                const QString line = QString::fromUtf8(process.readLine()).trimmed();
                lines << line;
                if (line.startsWith(prefix))
                    return line;
            }
            if (process.state() == QProcess::NotRunning)
                return QString();
            process.waitForReadyRead(100);
        }
        return QString();
    }
    void killHard()
    {
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished();
    }
    bool finish()
    {
        const bool done = process.waitForFinished(120000);
        while (process.canReadLine())
            lines << QString::fromUtf8(process.readLine()).trimmed();
        return done && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    bool said(const QString& line) const { return lines.contains(line); }
    bool saidStartingWith(const QString& prefix) const
    {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString& l) { return l.startsWith(prefix); });
    }
    // A command on the child's standard input.
    void send(const QString& command)
    {
        process.write(command.toUtf8() + '\n');
        process.waitForBytesWritten();
    }
    QString report() const { return lines.join(QLatin1Char('\n')); }

    QProcess process;
    QStringList lines;
};

QStringList listLines(const QString& tmpDir)
{
    return QString::fromUtf8(TestEnv::readFile(tmpDir + CardAutoSave::kListName))
        .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

QStringList listLines(const TestEnv& env)
{
    return listLines(env.tmpDir());
}

const QString kQuestionCaption = QStringLiteral("message Восстановление данных | ");
const QString kMinute = QStringLiteral("SOVAREL_HOST_MINUTE_MS");

// The path after "autosaved N ".
QString autoSavedPath(const QString& line)
{
    return line.section(QLatin1Char(' '), 2, -1);
}

// Starts an editor that autosaves every "5 minutes" of 60 ms, has the
// teacher type a topic and waits for a tick that holds it. Returns the
// autosave path, empty on failure.
QString typeAndTick(Editor& editor, const QString& topic)
{
    if (editor.waitFor(QStringLiteral("shown ")).isEmpty())
        return QString();
    editor.send(QStringLiteral("topic ") + topic);
    if (editor.waitFor(QStringLiteral("typed")).isEmpty())
        return QString();
    return autoSavedPath(editor.waitFor(QStringLiteral("autosaved ")));
}

// The editor asked the recovery question, its window listed exactly the
// autosave file `path`, and the card loaded from it holds `topic`.
void expectOffered(Editor& editor, const QString& path, const QString& topic)
{
    QVERIFY2(!editor.waitFor(QStringLiteral("loaded ")).isEmpty(), qPrintable(editor.report()));
    QVERIFY(editor.saidStartingWith(kQuestionCaption));
    QCOMPARE(editor.lines.filter(QStringLiteral("listed ")),
             QStringList{QStringLiteral("listed ") + QFileInfo(path).fileName()});
    QCOMPARE(editor.waitFor(QStringLiteral("topic ")), QStringLiteral("topic ") + topic);
}

// Another user of the same computer: homes of their own, the same data directory.
QHash<QString, QString> otherUser(const TestEnv& env)
{
    const QString home = env.path(QStringLiteral("home2"));
    for (const char* dir : {"/.config", "/.cache", "/.local/share", "/run"})
        QDir().mkpath(home + QLatin1String(dir));
    return {{QStringLiteral("HOME"), home},
            {QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config")},
            {QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache")},
            {QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share")},
            {QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run")}};
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedAfterTwoTicksIsOfferedAndRecovered();
    void killedInTheMiddleOfATickKeepsThePreviousAutosave();
    void oneWindowKilledWhileAnotherClosedNormally();
    void secondCrashAfterARecoveryIsOfferedAgain();
    void twoUsersSeeOnlyTheirOwnWork();
    void neverInOneWindowLeavesTheOthersFile();
    void concurrentListWritersLoseNoLine();
    void closeDuringTheStartUpWait();
};

void TestCrashSafety::killedAfterTwoTicksIsOfferedAndRecovered()
{
    TestEnv env;
    registerCardExtension();
    store(env, "AutoSaveTime", QStringLiteral("5"));
    const CardFile original = cardfix::card(env.dataDir());
    const QString cardPath = env.path(QStringLiteral("Урок.svk"));
    QVERIFY(original.save(cardPath, cardfix::kPassword));

    // First run: the card opened from the command line, autosave every
    // "5 minutes" of 60 ms, killed after the second tick.
    QString autoSavePath;
    {
        Editor editor({cardPath}, {{QStringLiteral("SOVAREL_HOST_MINUTE_MS"), QStringLiteral("60")}});
        const QString shown = editor.waitFor(QStringLiteral("shown "));
        QVERIFY2(shown.contains(QStringLiteral("ЗИВ Веленор 1.0 - Урок.svk")), qPrintable(shown));
        QVERIFY(!editor.waitFor(QStringLiteral("autosaved 1 ")).isEmpty());
        const QString second = editor.waitFor(QStringLiteral("autosaved 2 "));
        QVERIFY2(!second.isEmpty(), qPrintable(editor.lines.join(QLatin1Char('\n'))));
        autoSavePath = second.section(QLatin1Char(' '), 2, -1);
        editor.killHard();
    }
    QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("0"));
    QCOMPARE(listLines(env), QStringList{autoSavePath});
    QCOMPARE(QFileInfo(autoSavePath).absolutePath() + QLatin1Char('/'), env.tmpDir());
    QVERIFY(CardAutoSave::isAutoSaveName(QFileInfo(autoSavePath).fileName()));

    CardError error;
    const auto autosaved = cardfix::loadAutoSave(autoSavePath, &error);
    QVERIFY2(autosaved, qPrintable(error.detail()));
    QCOMPARE(autosaved->titlePage, original.titlePage);
    QVERIFY(autosaved->generalView.has_value());
    QVERIFY(!autosaved->generalView->body.empty());

    // Second run: the recovery question is answered "Да"; the window lists
    // the file and previews it; the file is loaded and saved under a name.
    const QString recoveredPath = env.path(QStringLiteral("Восстановленная.svk"));
    const QString name = QFileInfo(autoSavePath).fileName();
    {
        Editor editor({}, {{QStringLiteral("SOVAREL_HOST_ANSWERS"), QStringLiteral("Yes")},
                           {QStringLiteral("SOVAREL_HOST_RECOVER"), QStringLiteral("save")},
                           {QStringLiteral("SOVAREL_HOST_SAVE_AS"), recoveredPath}});
        QVERIFY2(editor.finish(), qPrintable(editor.lines.join(QLatin1Char('\n'))));
        const QString question = editor.lines.value(editor.lines.indexOf(
            QRegularExpression(QStringLiteral("^message Восстановление данных \\| .*"))));
        QVERIFY2(
            question.contains(QStringLiteral("Во время предыдущего сеанса работы, программа Веленор была "
                                             "аварийно завершена. Восстановить ваши данные из файлов "
                                             "автосохранения?")),
            qPrintable(editor.lines.join(QLatin1Char('\n'))));
        QVERIFY(editor.said(QStringLiteral("recovery-window 1")));
        QVERIFY(editor.said(QStringLiteral("listed ") + name));
        const QString preview = editor.lines.filter(QStringLiteral("preview-chars ")).value(0);
        QVERIFY2(preview.section(QLatin1Char(' '), 1).toInt() > 0, qPrintable(preview));
        QVERIFY2(
            editor.said(QStringLiteral("loaded ЗИВ Веленор 1.0 - Repair_%1 | saved 0 | fname []").arg(name)),
            qPrintable(editor.lines.join(QLatin1Char('\n'))));
        QVERIFY(editor.said(QStringLiteral("written 1")));
    }
    QVERIFY(QFileInfo::exists(env.tmpDir() + QStringLiteral("Repair_") + name));
    QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("1"));

    const auto recovered = CardFile::load(recoveredPath, cardfix::kPassword, &error);
    QVERIFY2(recovered, qPrintable(error.detail()));
    QCOMPARE(recovered->titlePage, autosaved->titlePage);
    QVERIFY(recovered->table == autosaved->table);
    QVERIFY(recovered->titleTemplate == autosaved->titleTemplate);
    QCOMPARE(PaperSetting::read(recovered->paperSet.value_or(QByteArray())),
             PaperSetting::read(autosaved->paperSet.value_or(QByteArray())));
    QCOMPARE(PaperSetting::read(recovered->paperSet.value_or(QByteArray())),
             PaperSetting::read(*original.paperSet));
}

void TestCrashSafety::killedInTheMiddleOfATickKeepsThePreviousAutosave()
{
    TestEnv env;
    registerCardExtension();
    store(env, "AutoSaveTime", QStringLiteral("5"));
    // A large card, so that a tick has real work to do.
    const CardFile original = cardfix::card(env.dataDir(), 300);
    const QString cardPath = env.path(QStringLiteral("Большой.svk"));
    QVERIFY(original.save(cardPath, cardfix::kPassword));

    Editor editor({cardPath}, {{QStringLiteral("SOVAREL_HOST_MINUTE_MS"), QStringLiteral("60")},
                               {QStringLiteral("SOVAREL_HOST_HANG_AT"), QStringLiteral("2")}});
    const QString first = editor.waitFor(QStringLiteral("autosaved 1 "));
    QVERIFY2(!first.isEmpty(), qPrintable(editor.lines.join(QLatin1Char('\n'))));
    const QString autoSavePath = first.section(QLatin1Char(' '), 2, -1);
    // The second tick has written its archive and stops before the rename.
    QVERIFY2(!editor.waitFor(QStringLiteral("hanging 2")).isEmpty(),
             qPrintable(editor.lines.join(QLatin1Char('\n'))));
    const QByteArray before = TestEnv::readFile(autoSavePath);
    editor.killHard();

    QCOMPARE(TestEnv::readFile(autoSavePath), before);
    CardError error;
    const auto kept = cardfix::loadAutoSave(autoSavePath, &error);
    QVERIFY2(kept, qPrintable(error.detail()));
    QCOMPARE(kept->titlePage, original.titlePage);
    QVERIFY(kept->table == original.table);
    QVERIFY(kept->generalView.has_value());
    QCOMPARE(listLines(env), QStringList{autoSavePath});
}

void TestCrashSafety::oneWindowKilledWhileAnotherClosedNormally()
{
    TestEnv env;
    registerCardExtension();
    store(env, "AutoSaveTime", QStringLiteral("5"));
    const QHash<QString, QString> ticking{{kMinute, QStringLiteral("60")}};

    Editor a({}, ticking);
    const QString aPath = typeAndTick(a, QStringLiteral("Работа окна А"));
    QVERIFY2(!aPath.isEmpty(), qPrintable(a.report()));
    {
        // Window B starts while A runs (A's file is not offered) and closes normally.
        QHash<QString, QString> closesUnsaved = ticking;
        closesUnsaved.insert(QStringLiteral("SOVAREL_HOST_ANSWERS"), QStringLiteral("No")); // not saved
        Editor b({}, closesUnsaved);
        QVERIFY2(!typeAndTick(b, QStringLiteral("Работа окна Б")).isEmpty(), qPrintable(b.report()));
        QVERIFY(!b.saidStartingWith(kQuestionCaption));
        b.send(QStringLiteral("close"));
        QVERIFY2(b.finish(), qPrintable(b.report()));
        QVERIFY(b.said(QStringLiteral("closed")));
    }
    QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("1")); // what B's normal end wrote
    a.killHard();
    QCOMPARE(listLines(env), QStringList{aPath});

    // The next start offers A's work although the shared flag says "normal end".
    Editor c({}, {{QStringLiteral("SOVAREL_HOST_ANSWERS"), QStringLiteral("Yes,No")},
                  {QStringLiteral("SOVAREL_HOST_RECOVER"), QStringLiteral("1")}});
    expectOffered(c, aPath, QStringLiteral("Работа окна А"));
    if (QTest::currentTestFailed())
        return;
    c.send(QStringLiteral("close")); // "Нет" to saving the recovered card
    QVERIFY2(c.finish(), qPrintable(c.report()));
}

void TestCrashSafety::secondCrashAfterARecoveryIsOfferedAgain()
{
    TestEnv env;
    registerCardExtension();
    store(env, "AutoSaveTime", QStringLiteral("5"));
    QString firstPath;
    {
        Editor first({}, {{kMinute, QStringLiteral("60")}});
        firstPath = typeAndTick(first, QStringLiteral("Первый вариант"));
        QVERIFY2(!firstPath.isEmpty(), qPrintable(first.report()));
        first.killHard();
    }
    // Recovered, more work typed, a tick, and killed again.
    QString secondPath;
    {
        Editor second({}, {{kMinute, QStringLiteral("60")},
                           {QStringLiteral("SOVAREL_HOST_ANSWERS"), QStringLiteral("Yes")},
                           {QStringLiteral("SOVAREL_HOST_RECOVER"), QStringLiteral("1")}});
        QVERIFY2(!second.waitFor(QStringLiteral("loaded ")).isEmpty(), qPrintable(second.report()));
        QCOMPARE(second.waitFor(QStringLiteral("topic ")), QStringLiteral("topic Первый вариант"));
        const QString shown = second.lines.filter(QStringLiteral("shown ")).value(0);
        secondPath = shown.section(QStringLiteral("autosave ["), 1).chopped(1);
        second.send(QStringLiteral("topic Второй вариант"));
        QVERIFY(!second.waitFor(QStringLiteral("typed")).isEmpty());
        QCOMPARE(autoSavedPath(second.waitFor(QStringLiteral("autosaved "))), secondPath);
        second.killHard();
    }
    QVERIFY(!QFileInfo::exists(firstPath));
    QVERIFY(QFileInfo::exists(env.tmpDir() + QStringLiteral("Repair_") + QFileInfo(firstPath).fileName()));
    QCOMPARE(listLines(env), QStringList{secondPath});

    Editor third({}, {{QStringLiteral("SOVAREL_HOST_ANSWERS"), QStringLiteral("Yes")},
                      {QStringLiteral("SOVAREL_HOST_RECOVER"), QStringLiteral("1")}});
    expectOffered(third, secondPath, QStringLiteral("Второй вариант"));
}

void TestCrashSafety::twoUsersSeeOnlyTheirOwnWork()
{
    TestEnv env;
    registerCardExtension();
    store(env, "AutoSaveTime", QStringLiteral("5"));
    QHash<QString, QString> second = otherUser(env);
    QString firstPath;
    {
        Editor first({}, {{kMinute, QStringLiteral("60")}});
        firstPath = typeAndTick(first, QStringLiteral("Работа первого учителя"));
        QVERIFY2(!firstPath.isEmpty(), qPrintable(first.report()));
        first.killHard();
    }
    // The second user is asked nothing, works, and ends normally.
    {
        second.insert(kMinute, QStringLiteral("60"));
        // "Нет" to registering the card files for this user, and to saving.
        second.insert(QStringLiteral("SOVAREL_HOST_ANSWERS"), QStringLiteral("No,No"));
        Editor other({}, second);
        const QString otherPath = typeAndTick(other, QStringLiteral("Работа второго учителя"));
        QVERIFY2(!otherPath.isEmpty(), qPrintable(other.report()));
        QVERIFY(!other.saidStartingWith(kQuestionCaption));
        QVERIFY(!otherPath.startsWith(env.tmpDir()));
        other.send(QStringLiteral("close"));
        QVERIFY2(other.finish(), qPrintable(other.report()));
    }
    QVERIFY(QFileInfo(firstPath).size() > 0);
    QCOMPARE(listLines(env), QStringList{firstPath});
    QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("1"));

    // The first user is offered their own work, and only that.
    Editor again({}, {{QStringLiteral("SOVAREL_HOST_ANSWERS"), QStringLiteral("Yes")},
                      {QStringLiteral("SOVAREL_HOST_RECOVER"), QStringLiteral("1")}});
    expectOffered(again, firstPath, QStringLiteral("Работа первого учителя"));
}

void TestCrashSafety::neverInOneWindowLeavesTheOthersFile()
{
    TestEnv env;
    registerCardExtension();
    store(env, "AutoSaveTime", QStringLiteral("5"));
    Editor a({}, {{kMinute, QStringLiteral("60")}});
    const QString aPath = typeAndTick(a, QStringLiteral("Окно А"));
    QVERIFY2(!aPath.isEmpty(), qPrintable(a.report()));

    // Window B in this process: "Никогда" stops and deletes its own autosave only.
    FakeDialogs dialogs;
    {
        TForm1 b(dialogs);
        b.FormShow();
        const QString bPath = b.card().AutoSaveFileName();
        QVERIFY(QFileInfo::exists(bPath));
        QCOMPARE(listLines(env), (QStringList{aPath, bPath}));
        b.commands()->action(MainCommands::AutoSaveNever)->trigger();
        QVERIFY(!QFileInfo::exists(bPath));
        QCOMPARE(listLines(env), QStringList{aPath});
        QVERIFY(QFileInfo(aPath).size() > 0);
        QVERIFY(b.close());
    }
    QCOMPARE(dialogs.messages.size(), 0); // A's file was never offered: A is alive
    // A goes on ticking into its file.
    QCOMPARE(autoSavedPath(a.waitFor(QStringLiteral("autosaved "))), aPath);
    QCOMPARE(listLines(env), QStringList{aPath});
}

void TestCrashSafety::concurrentListWritersLoseNoLine()
{
    TestEnv env;
    const int count = 1000;
    QList<QProcess*> writers;
    for (const QString& prefix : {QStringLiteral("A-"), QStringLiteral("B-")}) {
        auto* writer = new QProcess(this);
        writer->start(QStringLiteral(LIST_WRITER), {env.tmpDir(), prefix, QString::number(count)});
        QVERIFY(writer->waitForStarted());
        writers << writer;
    }
    // Both start together.
    for (QProcess* writer : writers) {
        writer->write("go\n");
        QVERIFY(writer->waitForBytesWritten());
    }
    QStringList expected;
    for (QProcess* writer : writers) {
        QVERIFY(writer->waitForFinished(120000));
        QCOMPARE(writer->exitCode(), 0);
        delete writer;
    }
    for (const QString& prefix : {QStringLiteral("A-"), QStringLiteral("B-")}) {
        for (int i = 1; i < count; i += 2)
            expected << prefix + QString::number(i);
    }
    QStringList lines = listLines(env);
    lines.sort();
    expected.sort();
    QCOMPARE(lines, expected);
}

void TestCrashSafety::closeDuringTheStartUpWait()
{
    TestEnv env;
    registerCardExtension();
    store(env, "AutoSaveTime", QStringLiteral("5"));
    // Start-up shows the news of an update, then checks for updates at a
    // server that takes the connection and never answers.
    store(env, "update", QStringLiteral("1"));
    store(env, "AutoVerUpdate", QStringLiteral("1"));
    QVERIFY(TestEnv::writeFile(env.dataDir() + QStringLiteral("WatchNews.rtf"), "Что нового"));
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QVERIFY(TestEnv::writeFile(env.dataDir() + QStringLiteral("Sovarel.conf"),
                               QStringLiteral("[program]\r\nUpdateHost=127.0.0.1\r\nUpdatePort=%1\r\n")
                                   .arg(server.serverPort())
                                   .toUtf8()));
    QFile::setPermissions(env.dataDir() + QStringLiteral("Sovarel.conf"),
                          QFile::ReadOwner | QFile::WriteOwner);
    QSignalSpy connected(&server, &QTcpServer::newConnection);

    Editor editor({}, {});
    QVERIFY(connected.wait(60000)); // the update check waits now
    editor.send(QStringLiteral("close"));
    QVERIFY2(editor.finish(), qPrintable(editor.report())); // the program ends by itself

    // The close was held, start-up ended at once without its questions and
    // messages, and the close sequence ran once, after it.
    const QStringList& lines = editor.lines;
    QVERIFY2(lines.contains(QStringLiteral("closing 0")), qPrintable(editor.report()));
    const qsizetype shown = lines.indexOf(QRegularExpression(QStringLiteral("^shown .*")));
    QVERIFY2(shown > lines.indexOf(QStringLiteral("closing 0")), qPrintable(editor.report()));
    QCOMPARE(lines.count(QStringLiteral("closed")), 1);
    QCOMPARE(lines.indexOf(QStringLiteral("closed")), shown + 1);
    QCOMPARE(lines.mid(shown + 2), QStringList{QStringLiteral("ended")});
    QVERIFY2(!editor.saidStartingWith(QStringLiteral("message ")), qPrintable(editor.report()));
    // Nothing of start-up came after the close: the run ended normally and
    // left no autosave behind.
    QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("1"));
    QCOMPARE(QDir(env.tmpDir()).entryList({QStringLiteral("*.svk"), QStringLiteral("*.lock")}, QDir::Files),
             QStringList{CardAutoSave::kListName + QStringLiteral(".lock")});
    QVERIFY(listLines(env).isEmpty());
}

QTEST_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
