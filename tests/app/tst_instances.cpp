/*
 * Checks that SovarelAppDetect counts editor windows across processes. The test binary starts
 * itself again with --child-editor, which runs a second TForm1 in its own process; the child
 * prints its count as "ready N" and closes when a line arrives on its input. The parent compares
 * its own count before and while the child runs, then after the child closes normally or is
 * killed.
 */
#include "AppTestSupport.h"
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "app/Main.h"

#include <QApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

// Child mode: a second editor window in its own process, in the environment
// the parent test set up. It says "ready" and closes on a line of input.
int childEditor(int argc, char** argv)
{
    // The child builds its own QApplication before the window, since it runs outside the test
    // runner.
    QApplication app(argc, argv);
    FakeDialogs dialogs;
    TForm1 w(dialogs);
    // The count is printed and flushed at once so the parent's waitForReadyRead sees the line
    // before the child blocks in exec().
    std::printf("ready %d\n", w.SovarelAppDetect());
    std::fflush(stdout);
    // The notifier fires on any input on stdin; what the line says is never read.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &w, [&] {
        w.close();
        app.quit();
    });
    return app.exec();
}

} // namespace

class TestInstances : public QObject
{
    Q_OBJECT

    bool startChild(QProcess& child, int* childCount)
    {
        // Starts this same executable; main routes the --child-editor argument to childEditor.
        child.start(QCoreApplication::applicationFilePath(), {"--child-editor"});
        // Waits up to 10 s for the process to start and 30 s for its first output.
        if (!child.waitForStarted(10000) || !child.waitForReadyRead(30000))
            return false;
        const QByteArray line = child.readLine().trimmed();
        *childCount = line.mid(6).toInt();
        // The count is parsed from after the six-character "ready " prefix; the result is true
        // only when that prefix is present.
        return line.startsWith("ready ");
    }

private Q_SLOTS:
    void secondCopyIsCounted()
    {
        TestEnv env;
        FakeDialogs dialogs;
        TForm1 w(dialogs);
        QCOMPARE(w.SovarelAppDetect(), 1);

        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        int childCount = 0;
        QVERIFY(startChild(child, &childCount));
        QCOMPARE(childCount, 2); // the child sees this window as well
        QCOMPARE(w.SovarelAppDetect(), 2);

        child.write("close\n");
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(w.SovarelAppDetect(), 1);
    }

    void killedCopyIsNotCounted()
    {
        TestEnv env;
        FakeDialogs dialogs;
        TForm1 w(dialogs);
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        int childCount = 0;
        QVERIFY(startChild(child, &childCount));
        QCOMPARE(w.SovarelAppDetect(), 2);
        // The child is killed without closing its window, and the parent's count still returns to
        // 1, so a dead process's window is not counted.
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(w.SovarelAppDetect(), 1);
    }
};

int main(int argc, char** argv)
{
    // Checked before any QApplication exists, so child mode creates its own application and never
    // runs the tests.
    if (argc >= 2 && qstrcmp(argv[1], "--child-editor") == 0)
        return childEditor(argc, argv);
    QApplication app(argc, argv);
    TestInstances test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_instances.moc"
