// Autosave against real crashes: the editor's main window runs in a child
// process (autosave_host), is killed with SIGKILL, and the next start must
// find the autosave, offer it and load it.

#include "CardFixtures.h"
#include "app/AppTestSupport.h"
#include "common/TestEnv.h"

#include "card/PaperSetting.h"
#include "files/AutoSave.h"

#include <QDir>
#include <QProcess>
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

    QProcess process;
    QStringList lines;
};

QStringList listLines(const TestEnv& env)
{
    return QString::fromUtf8(TestEnv::readFile(env.tmpDir() + CardAutoSave::kListName))
        .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void killedAfterTwoTicksIsOfferedAndRecovered();
    void killedInTheMiddleOfATickKeepsThePreviousAutosave();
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
                           {QStringLiteral("SOVAREL_HOST_RECOVER"), QStringLiteral("1")},
                           {QStringLiteral("SOVAREL_HOST_SAVE_AS"), recoveredPath}});
        QVERIFY2(editor.finish(), qPrintable(editor.lines.join(QLatin1Char('\n'))));
        const QString question = editor.lines.value(editor.lines.indexOf(
            QRegularExpression(QStringLiteral("^message Восстановление данных \\| .*"))));
        QVERIFY2(question.contains(QStringLiteral("Во время предыдущего сеанса работы, программа Веленор была "
                                                  "аварийно завершена. Восстановить ваши данные из файлов "
                                                  "автосохранения?")),
                 qPrintable(editor.lines.join(QLatin1Char('\n'))));
        QVERIFY(editor.said(QStringLiteral("recovery-window 1")));
        QVERIFY(editor.said(QStringLiteral("listed ") + name));
        const QString preview = editor.lines.filter(QStringLiteral("preview-chars ")).value(0);
        QVERIFY2(preview.section(QLatin1Char(' '), 1).toInt() > 0, qPrintable(preview));
        QVERIFY2(editor.said(QStringLiteral("loaded ЗИВ Веленор 1.0 - Repair_%1 | saved 0 | fname []").arg(name)),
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
    QVERIFY2(!editor.waitFor(QStringLiteral("hanging 2")).isEmpty(), qPrintable(editor.lines.join(QLatin1Char('\n'))));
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

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"
