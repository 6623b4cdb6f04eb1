#include "platform/FileLock.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestFileLock : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void openModes_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("open");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("existsAfter");
        using O = FileLock::Open;
        using S = FileLock::Status;
        QTest::newRow("existing, present") << true << int(O::Existing) << int(S::Locked) << true;
        QTest::newRow("existing, missing") << false << int(O::Existing) << int(S::Missing) << false;
        QTest::newRow("create if missing, missing")
            << false << int(O::CreateIfMissing) << int(S::Locked) << true;
        QTest::newRow("create if missing, present")
            << true << int(O::CreateIfMissing) << int(S::Locked) << true;
        QTest::newRow("create new, missing") << false << int(O::CreateNew) << int(S::Locked) << true;
        // Another run's name is never taken over.
        QTest::newRow("create new, present") << true << int(O::CreateNew) << int(S::Busy) << true;
    }
    void openModes()
    {
        QFETCH(bool, exists);
        QFETCH(int, open);
        QFETCH(int, status);
        QFETCH(bool, existsAfter);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("12345.svk.lock"));
        if (exists) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        FileLock lock;
        QCOMPARE(int(lock.tryLock(path, FileLock::Open(open))), status);
        QCOMPARE(lock.isLocked(), status == int(FileLock::Status::Locked));
        QCOMPARE(QFile::exists(path), existsAfter);
    }

    // Two holders exclude each other even inside one process; the lock is
    // free again once its holder lets go or is destroyed.
    void holdersExcludeEachOther()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("list.lock"));
        FileLock first;
        QCOMPARE(first.tryLock(path, FileLock::Open::CreateIfMissing), FileLock::Status::Locked);
        {
            FileLock second;
            QCOMPARE(second.tryLock(path, FileLock::Open::Existing), FileLock::Status::Busy);
            QCOMPARE(second.lock(path, FileLock::Open::Existing, 20), FileLock::Status::Busy);
            QVERIFY(!second.isLocked());
        }
        FileLock moved = std::move(first);
        QVERIFY(!first.isLocked());
        FileLock third;
        QCOMPARE(third.tryLock(path, FileLock::Open::Existing), FileLock::Status::Busy);
        moved.unlock();
        QCOMPARE(third.tryLock(path, FileLock::Open::Existing), FileLock::Status::Locked);
        QVERIFY(QFile::exists(path));
    }

    // The state word outlives the lock; removing keeps the lock up to the
    // removal, so nobody takes the removed file's lock.
    void stateAndRemoval()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("12345.svk.lock"));
        FileLock lock;
        QCOMPARE(lock.tryLock(path, FileLock::Open::CreateNew), FileLock::Status::Locked);
        QVERIFY(lock.readState().isEmpty());
        QVERIFY(lock.writeState("declined, and longer"));
        QVERIFY(lock.writeState("ended"));
        lock.unlock();
        QVERIFY(lock.readState().isEmpty()); // not held: nothing to read

        QCOMPARE(lock.tryLock(path, FileLock::Open::Existing), FileLock::Status::Locked);
        QCOMPARE(lock.readState(), QByteArray("ended"));
        QVERIFY(lock.removeAndUnlock());
        QVERIFY(!lock.isLocked());
        QVERIFY(!QFile::exists(path));
        QVERIFY(!lock.removeAndUnlock());
    }

    // A holder killed with SIGKILL leaves the file unlocked: that is how a
    // crashed run is told from a live one.
    void killedHolderLetsGo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("12345.svk.lock"));
        QProcess holder;
        // flock(1) takes the same kind of lock and holds it while cat runs (-o:
        // only flock itself holds it, not cat).
        holder.start(QStringLiteral("flock"), {QStringLiteral("-o"), path, QStringLiteral("-c"),
                                               QStringLiteral("echo held; exec cat")});
        QVERIFY(holder.waitForStarted());
        while (!holder.canReadLine())
            QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));

        FileLock lock;
        QCOMPARE(lock.tryLock(path, FileLock::Open::Existing), FileLock::Status::Busy);
        ::kill(pid_t(holder.processId()), SIGKILL);
        QVERIFY(holder.waitForFinished());
        QCOMPARE(lock.tryLock(path, FileLock::Open::Existing), FileLock::Status::Locked);
    }
};

QTEST_GUILESS_MAIN(TestFileLock)
#include "tst_filelock.moc"
