/*
 * Tests RunningWindows, a list file shared by processes in which each line holds a process id, its
 * start time and a caption, separated by tabs. countContaining counts the entries whose caption
 * contains a given text, skipping entries of processes that have ended or whose start time does
 * not match the live process with that id. The executable also runs as a child: with
 * --child-window it records a caption, prints ready and waits for a line on stdin before removing
 * its entry. This lets a test keep the child's entry present, end it cleanly, or kill the child
 * first.
 */
#include "common/TestEnv.h"

#include "platform/RunningWindows.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cstdio>

namespace {

// Caption prefix the counting tests search for; captions without it must not count.
const QString kPrefix = QStringLiteral("ЗИВ Веленор 1.0 - ");

// Child mode: records a caption for this process, says so, and waits for a
// line on its input before it removes the entry (or is killed first).
int childWindow(const QString& listPath, const QString& caption)
{
    RunningWindows windows(listPath);
    if (!windows.setCaption(QCoreApplication::applicationPid(), caption))
        return 1;
    // ready is flushed at once so the parent's waitForReadyRead sees it while the child blocks on
    // stdin.
    std::puts("ready");
    std::fflush(stdout);
    char line[16];
    // Exit code 2 means stdin closed before any line arrived.
    if (!std::fgets(line, sizeof line, stdin))
        return 2;
    windows.remove(QCoreApplication::applicationPid());
    return 0;
}

} // namespace

class TestRunningWindows : public QObject
{
    Q_OBJECT

    bool startChild(QProcess& child, const QString& listPath, const QString& caption)
    {
        child.start(QCoreApplication::applicationFilePath(), {"--child-window", listPath, caption});
        return child.waitForStarted(10000) && child.waitForReadyRead(20000) &&
               child.readLine().trimmed() == "ready";
    }

private Q_SLOTS:
    // A tab inside a caption must not break the tab-separated list, and an empty search text
    // counts nothing even when an empty caption is recorded.
    void countsOnlyMatchingCaptions()
    {
        TestEnv env(false);
        RunningWindows windows(env.path("windows.lst"));
        const qint64 self = QCoreApplication::applicationPid();
        QCOMPARE(windows.countContaining(kPrefix), 0);
        QVERIFY(windows.setCaption(self, kPrefix + QStringLiteral("Безимени.svk")));
        QCOMPARE(windows.countContaining(kPrefix), 1);
        // A caption change replaces the entry rather than adding one.
        QVERIFY(windows.setCaption(self, kPrefix + QStringLiteral("Урок\tс табуляцией.svk")));
        QCOMPARE(windows.entries().size(), 1);
        QCOMPARE(windows.countContaining(kPrefix), 1);
        QVERIFY(windows.setCaption(self, QStringLiteral("Другое окно")));
        QCOMPARE(windows.countContaining(kPrefix), 0);
        QVERIFY(windows.setCaption(self, QString()));
        QCOMPARE(windows.countContaining(QString()), 0);
        QVERIFY(windows.remove(self));
        QVERIFY(windows.entries().isEmpty());
    }

    // Closing the child's input after the line lets fgets return, so the child removes its own
    // entry and the count falls from 2 to 1.
    void secondProcessIsCountedUntilItEnds()
    {
        TestEnv env(false);
        const QString list = env.path("windows.lst");
        RunningWindows windows(list);
        QVERIFY(
            windows.setCaption(QCoreApplication::applicationPid(), kPrefix + QStringLiteral("Безимени.svk")));

        QProcess child;
        QVERIFY(startChild(child, list, kPrefix + QStringLiteral("Урок 5.svk")));
        QCOMPARE(windows.countContaining(kPrefix), 2);

        child.write("quit\n");
        child.closeWriteChannel();
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(windows.countContaining(kPrefix), 1);
    }

    // A killed child never removes its entry, so counting must check whether the process is still
    // alive. The next write by this process drops the stale line, leaving one line in the file.
    void entryOfKilledProcessIsIgnoredAndDropped()
    {
        TestEnv env(false);
        const QString list = env.path("windows.lst");
        RunningWindows windows(list);
        QProcess child;
        QVERIFY(startChild(child, list, kPrefix + QStringLiteral("Урок.svk")));
        QCOMPARE(windows.countContaining(kPrefix), 1);
        child.kill();
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(windows.countContaining(kPrefix), 0);

        QVERIFY(windows.setCaption(QCoreApplication::applicationPid(), kPrefix + QStringLiteral("x.svk")));
        QFile file(list);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll().count('\n'), 1);
    }

    // A raw line for this very process, but with a start time 12345 off, looks like a reused id,
    // so it must not count.
    void recycledProcessIdIsNotCounted()
    {
        TestEnv env(false);
        const QString list = env.path("windows.lst");
        // An entry whose start time does not match the live process with that id.
        const qint64 self = QCoreApplication::applicationPid();
        QFile file(list);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Same line format the list uses: id, start time, UTF-8 caption, tab-separated and
        // newline-ended.
        file.write(QByteArray::number(self) + '\t' +
                   QByteArray::number(RunningWindows::processStartTime(self) + 12345) + '\t' +
                   (kPrefix + QStringLiteral("old.svk")).toUtf8() + '\n');
        file.close();
        QCOMPARE(RunningWindows(list).countContaining(kPrefix), 0);
    }
};

int main(int argc, char** argv)
{
    // Child mode builds its own QCoreApplication and returns before the test runner is set up.
    if (argc == 4 && qstrcmp(argv[1], "--child-window") == 0) {
        QCoreApplication app(argc, argv);
        return childWindow(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    TestRunningWindows test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_runningwindows.moc"
