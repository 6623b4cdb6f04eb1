/*
 * Tests ProcessRunner's blocking start and its permission helper. Programs run under /bin/sh give
 * their exit code. A killed child and an unstartable program both give -1, but only the latter
 * records a message in FakeDialogs. Events keep running during the wait, and arguments reach the
 * program without a shell. grantAllUsersReadWrite must leave mode exactly 0666, or return false
 * for a missing file.
 */
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "desktop/ProcessRunner.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

class TestProcessRunner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void returnsExitCode_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::newRow("success") << QStringList{"-c", "exit 0"} << 0;
        QTest::newRow("failure") << QStringList{"-c", "exit 3"} << 3;
        // kill -9 $$ kills the shell itself, so there is no normal exit and the result is -1, as
        // for a failed start.
        QTest::newRow("crash") << QStringList{"-c", "kill -9 $$"} << -1;
    }
    void returnsExitCode()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        FakeDialogs dialogs;
        QCOMPARE(ProcessRunner::startAndWait("/bin/sh", arguments, dialogs), code);
        // Normal exits and the crash row alike must show no message.
        QVERIFY(dialogs.messages.isEmpty());
    }

    void missingProgramIsReported()
    {
        TestEnv env(false);
        FakeDialogs dialogs;
        QCOMPARE(ProcessRunner::startAndWait(env.path("no such program"), {}, dialogs), -1);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.first().text, QStringLiteral("Ошибка запуска внешнего процесса"));
        // Only the text is set. The caption stays empty.
        QCOMPARE(dialogs.messages.first().caption, QString());
    }

    void eventsRunWhileWaiting()
    {
        FakeDialogs dialogs;
        bool ticked = false;
        // The zero-delay timer can fire only if startAndWait processes events while the child
        // sleeps, since nothing else runs the loop before the check.
        QTimer::singleShot(0, [&] { ticked = true; });
        QCOMPARE(ProcessRunner::startAndWait("/bin/sh", {"-c", "sleep 0.3"}, dialogs), 0);
        QVERIFY(ticked);
    }

    void argumentsAreNotInterpretedByAShell()
    {
        TestEnv env(false);
        FakeDialogs dialogs;
        const QString marker = env.path("marker");
        // Passed as one argument: no shell splits or expands it.
        QCOMPARE(ProcessRunner::startAndWait("/bin/echo", {QStringLiteral("; touch ") + marker}, dialogs), 0);
        // echo only prints the text, so the marker must not appear.
        QVERIFY(!QFile::exists(marker));
    }

    void grantsEveryUserReadWrite_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("blank in the folder name") << QStringLiteral("ЗИВ Веленор");
        QTest::newRow("plain") << QStringLiteral("data");
    }
    void grantsEveryUserReadWrite()
    {
        QFETCH(QString, folder);
        TestEnv env(false);
        QDir().mkpath(env.path(folder));
        const QString path = env.path(folder + QStringLiteral("/setting.ini"));
        QVERIFY(TestEnv::writeFile(path, QByteArray()));
        // Starting from 0600 means group and other read and write must both be added.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QVERIFY(ProcessRunner::grantAllUsersReadWrite(path));
        struct stat st
        {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        // Exactly 0666: every user gains read and write, and no execute bit appears.
        QCOMPARE(int(st.st_mode & 0777), 0666);
    }

    void grantOnMissingFileFailsQuietly()
    {
        TestEnv env(false);
        // Only the return value reports the failure. No dialogs object is passed.
        QVERIFY(!ProcessRunner::grantAllUsersReadWrite(env.path("missing.ini")));
    }
};

QTEST_MAIN(TestProcessRunner)
#include "tst_processrunner.moc"
