/*
 * Checks UpdateCheck, which fetches the update list over HTTPS, reads the number on its second
 * line and decides the outcome. In the rows, 12 and 13 lead to a question and, on Yes, to the
 * TForm10 download window; 11, 3 and -20 mean no update; a failed download or an unreadable number
 * gives an error message. Each test starts a local TestHttpsServer with a certificate from a
 * TestPki made once per run, and config() points ProgramConfig at it, trusting only the test
 * authority. FakeDialogs records messages and supplies answers. The start-up check, the N24
 * setting action, parseUpdateList and the fuzz corpus are covered as well.
 */
#include "TestHttpsServer.h"
#include "TestPki.h"

#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "platform/IniFile.h"
#include "services/ProgramConfig.h"
#include "services/Settings.h"
#include "update/DownloadUpdate.h"
#include "update/UpdateCheck.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The message texts must match word for word.
const QString kErrorCaption = QStringLiteral("Ошибка проверки обновлений");
const QString kErrorText = QStringLiteral(
    "В процессе проверки обновлений возникла ошибка. Проверьте, есть ли соединение с интернетом.");
const QString kNoUpdateCaption = QStringLiteral("Проверка обновлений");
const QString kNoUpdateText = QStringLiteral("В настоящий момент обновлений нет.");
const QString kQuestionCaption = QStringLiteral("Подтверждение обновления");
const QString kQuestionText =
    QStringLiteral("Вышло обновление программы \"Веленор\". Выполнить установку обновления?");
const QByteArray kListPath = QByteArrayLiteral("/velenrop/update.lst");

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT
private:
    TestPki m_pki;
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestHttpsServer> m_server;

    // Only the test authority is trusted, so the test server's certificate passes and the others
    // in TestPki do not.
    ProgramConfig config(quint16 port) const
    {
        ProgramConfig c;
        c.setUpdateHost(QStringLiteral("127.0.0.1"));
        c.setUpdatePort(port);
        c.setUpdateCaCertificates({m_pki.authority.certificate});
        return c;
    }
    ProgramConfig config() const { return config(m_server->port()); }
    // The local copy of the list in the temp directory; every test requires that it is gone
    // afterwards.
    QString listCopy() const { return m_env->tmpDir() + QStringLiteral("Velenor_update.lst"); }
    QString settingsFile() const { return m_env->dataDir() + QStringLiteral("setting.ini"); }

    void serveList(const QByteArray& content) { m_server->setResponse(kListPath, {200, content}); }

private Q_SLOTS:
    void initTestCase()
    {
        TestHttpsServer::bypassProxies();
        // The certificates are made once for all tests; server and files are rebuilt for each
        // test.
        m_pki = TestPki::create();
        QVERIFY(!m_pki.server.certificate.isNull());
        QVERIFY(!m_pki.server.key.isNull());
    }

    void init()
    {
        m_env = std::make_unique<TestEnv>();
        m_server = std::make_unique<TestHttpsServer>(m_pki.server);
        QVERIFY(m_server->listen());
    }

    void cleanup()
    {
        // The server goes before the environment it was created after.
        m_server.reset();
        m_env.reset();
    }

    void listDecidesTheOutcome_data()
    {
        QTest::addColumn<QByteArray>("list");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<UpdateCheck::Outcome>("outcome");
        QTest::addColumn<QString>("caption"); // empty: no message at all
        QTest::addColumn<QString>("text");

        // A question counts as Declined here because FakeDialogs answers No by default in this
        // test.
        const auto question = UpdateCheck::Outcome::Declined;
        const auto none = UpdateCheck::Outcome::NoUpdate;
        const auto failed = UpdateCheck::Outcome::Failed;
        QTest::newRow("12 asks") << QByteArray("Веленор 1.2\r\n12\r\n") << false << question
                                 << kQuestionCaption << kQuestionText;
        QTest::newRow("12 asks at start-up too")
            << QByteArray("x\r\n12\r\n") << true << question << kQuestionCaption << kQuestionText;
        QTest::newRow("LF line ends, no final break")
            << QByteArray("x\n13") << false << question << kQuestionCaption << kQuestionText;
        QTest::newRow("blanks around the number")
            << QByteArray("x\r\n  12 \t\r\n") << false << question << kQuestionCaption << kQuestionText;
        QTest::newRow("further lines ignored")
            << QByteArray("x\n12\nabc\n1\n") << false << question << kQuestionCaption << kQuestionText;
        QTest::newRow("11 told when asked")
            << QByteArray("x\r\n11\r\n") << false << none << kNoUpdateCaption << kNoUpdateText;
        // Silent mode hides only the no-update message. A question or an error is still shown, as
        // the "at start-up too" rows prove.
        QTest::newRow("11 quiet at start-up")
            << QByteArray("x\r\n11\r\n") << true << none << QString() << QString();
        QTest::newRow("older number")
            << QByteArray("x\r\n3\r\n") << false << none << kNoUpdateCaption << kNoUpdateText;
        // A negative number parses and counts as older.
        QTest::newRow("negative number")
            << QByteArray("x\r\n-20\r\n") << false << none << kNoUpdateCaption << kNoUpdateText;
        QTest::newRow("one line") << QByteArray("Веленор\r\n") << false << failed << kErrorCaption
                                  << kErrorText;
        QTest::newRow("one line without break")
            << QByteArray("12") << false << failed << kErrorCaption << kErrorText;
        QTest::newRow("empty list") << QByteArray() << false << failed << kErrorCaption << kErrorText;
        QTest::newRow("empty line 2")
            << QByteArray("x\r\n\r\n12\r\n") << false << failed << kErrorCaption << kErrorText;
        QTest::newRow("letters, at start-up too")
            << QByteArray("x\r\ntwelve\r\n") << true << failed << kErrorCaption << kErrorText;
        QTest::newRow("digits and letters")
            << QByteArray("x\r\n12a\r\n") << false << failed << kErrorCaption << kErrorText;
        QTest::newRow("blank inside the number")
            << QByteArray("x\r\n1 2\r\n") << false << failed << kErrorCaption << kErrorText;
        QTest::newRow("sign alone") << QByteArray("x\r\n-\r\n") << false << failed << kErrorCaption
                                    << kErrorText;
        // A number beyond any integer fails rather than wrapping.
        QTest::newRow("beyond any integer") << QByteArray("x\r\n99999999999999999999999\r\n") << false
                                            << failed << kErrorCaption << kErrorText;
    }

    void listDecidesTheOutcome()
    {
        QFETCH(QByteArray, list);
        QFETCH(bool, silent);
        QFETCH(UpdateCheck::Outcome, outcome);
        QFETCH(QString, caption);
        QFETCH(QString, text);

        serveList(list);
        FakeDialogs dialogs;
        dialogs.defaultMessageAnswer = QMessageBox::No;
        TForm10 download(dialogs, config());
        UpdateCheck check(dialogs, config(), &download);

        QCOMPARE(check.run(silent), outcome);
        if (caption.isEmpty()) {
            QVERIFY(dialogs.messages.isEmpty());
        } else {
            QCOMPARE(dialogs.messages.size(), 1);
            QCOMPARE(dialogs.messages.at(0).caption, caption);
            QCOMPARE(dialogs.messages.at(0).text, text);
            // The icon follows the outcome: Critical for Failed, Information for NoUpdate, and
            // otherwise a question offering Yes and No.
            const auto icon = outcome == UpdateCheck::Outcome::Failed     ? Dialogs::Icon::Critical
                              : outcome == UpdateCheck::Outcome::NoUpdate ? Dialogs::Icon::Information
                                                                          : Dialogs::Icon::Question;
            QCOMPARE(dialogs.messages.at(0).icon, icon);
            const QMessageBox::StandardButtons buttons =
                icon == Dialogs::Icon::Question ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok;
            QCOMPARE(dialogs.messages.at(0).buttons, buttons);
        }
        // Exactly one request per run, with no retry.
        QCOMPARE(m_server->requests.size(), 1);
        // The local copy is deleted whatever the outcome.
        QVERIFY2(!QFile::exists(listCopy()), "the local copy of the list is deleted");
        QVERIFY(!download.isVisible());
    }

    void acceptingShowsTheDownloadWindowAndClosesTheAboutBox()
    {
        serveList("x\r\n12\r\n");
        FakeDialogs dialogs;
        dialogs.messageAnswers = {QMessageBox::Yes};
        TForm10 download(dialogs, config());
        QWidget about;
        about.show();
        UpdateCheck check(dialogs, config(), &download);
        check.setAboutBox(&about);

        // Accepting shows the download window and starts its Timer1. The about box is hidden, but
        // it is enabled again after being disabled during the wait. Closing the download window
        // stops the timer.
        QCOMPARE(check.run(false), UpdateCheck::Outcome::Accepted);
        QVERIFY(download.isVisible());
        QVERIFY(download.Timer1->isActive());
        QVERIFY(!about.isVisible());
        QVERIFY(about.isEnabled());
        download.close();
        QVERIFY(!download.Timer1->isActive());
    }

    void waitsWithBusyCursorAndDisabledAboutBox()
    {
        serveList("x\r\n11\r\n");
        FakeDialogs dialogs;
        TForm10 download(dialogs, config());
        QWidget about;
        about.show();
        UpdateCheck check(dialogs, config(), &download);
        check.setAboutBox(&about);

        // These record state from inside the server's handler. They start at the opposite of the
        // expected values, so a handler that never ran fails the checks.
        bool aboutEnabledMeanwhile = true;
        Qt::CursorShape cursorMeanwhile = Qt::ArrowCursor;
        UpdateCheck::Outcome second = UpdateCheck::Outcome::Failed;
        m_server->onRequest = [&](const TestHttpsServer::Request&) {
            // The event loop runs while the check waits: this is the server answering.
            aboutEnabledMeanwhile = about.isEnabled();
            cursorMeanwhile =
                QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
            // A second run while the first one waits returns Busy and sends no request. That is
            // why one request and one message are counted below.
            second = check.run(false);
        };

        QCOMPARE(check.run(false), UpdateCheck::Outcome::NoUpdate);
        QVERIFY(!aboutEnabledMeanwhile);
        QCOMPARE(cursorMeanwhile, Qt::WaitCursor);
        QCOMPARE(second, UpdateCheck::Outcome::Busy);
        QVERIFY(about.isEnabled());
        // The wait cursor is removed again after the run.
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(m_server->requests.size(), 1);
        QCOMPARE(dialogs.messages.size(), 1);
    }

    void sendsTheProgramNameAndBypassesCaches()
    {
        serveList("x\r\n11\r\n");
        FakeDialogs dialogs;
        TForm10 download(dialogs, config());
        UpdateCheck check(dialogs, config(), &download);
        check.run(true);

        QCOMPARE(m_server->requests.size(), 1);
        const auto& request = m_server->requests.at(0);
        QCOMPARE(request.method, QByteArray("GET"));
        QCOMPARE(request.path, kListPath);
        // The User-Agent is the executable's file name.
        QCOMPARE(request.headers.value("user-agent"),
                 QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8());
        // No conditional headers are sent, so a server cannot answer with a stale "not modified".
        QVERIFY(!request.headers.contains("if-modified-since"));
        QVERIFY(!request.headers.contains("if-none-match"));
    }

    void failuresShowTheErrorEvenWhenSilent_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("not found") << "404";
        QTest::newRow("server error") << "500";
        QTest::newRow("nothing listening") << "refused";
        QTest::newRow("self-signed certificate") << "self-signed";
        QTest::newRow("certificate of another host") << "other-host";
        QTest::newRow("authority not trusted") << "untrusted";
        QTest::newRow("redirect to plain http") << "http-redirect";
        QTest::newRow("huge body with its length") << "huge";
        QTest::newRow("huge body without length") << "huge-unannounced";
        QTest::newRow("server never answers") << "silent";
        QTest::newRow("connection cut midway") << "cut";
    }

    void failuresShowTheErrorEvenWhenSilent()
    {
        QFETCH(QString, kind);
        ProgramConfig cfg = config();
        // This server only detects contact; any pending connection at the end fails the test.
        QTcpServer plain; // a plain HTTP server that must never be reached
        QVERIFY(plain.listen(QHostAddress::LocalHost, 0));
        std::unique_ptr<TestHttpsServer> other;
        // A valid list followed by 70 KiB of padding, so only its size can make it fail.
        const QByteArray huge = "x\r\n12\r\n" + QByteArray(70 * 1024, 'a');

        if (kind == "404") {
            m_server->setResponse(kListPath, {404, "missing"});
        } else if (kind == "500") {
            m_server->setResponse(kListPath, {500, "x\r\n12\r\n"});
        } else if (kind == "refused") {
            // A port is taken and then freed, so nothing listens there and the connection is
            // refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            cfg.setUpdatePort(probe.serverPort());
            probe.close();
        } else if (kind == "self-signed" || kind == "other-host") {
            // A second server, whose certificate is self-signed or issued for another host, on its
            // own port.
            other =
                std::make_unique<TestHttpsServer>(kind == "self-signed" ? m_pki.selfSigned : m_pki.otherHost);
            QVERIFY(other->listen());
            other->setResponse(kListPath, {200, "x\r\n12\r\n"});
            cfg.setUpdatePort(other->port());
        } else if (kind == "untrusted") {
            serveList("x\r\n12\r\n");
            // The configuration trusts no test authority, so the real server's certificate is not
            // accepted.
            cfg.setUpdateCaCertificates({});
        } else if (kind == "http-redirect") {
            TestHttpsServer::Response moved{302};
            moved.location =
                "http://127.0.0.1:" + QByteArray::number(plain.serverPort()) + "/velenrop/update.lst";
            m_server->setResponse(kListPath, moved);
        } else if (kind == "huge") {
            serveList(huge);
        } else if (kind == "huge-unannounced") {
            TestHttpsServer::Response r{200, huge};
            // Without a length header, the size limit must apply while the body arrives.
            r.sendLength = false;
            m_server->setResponse(kListPath, r);
        } else if (kind == "silent") {
            TestHttpsServer::Response r;
            r.silent = true;
            m_server->setResponse(kListPath, r);
        } else if (kind == "cut") {
            TestHttpsServer::Response r{200, "x\r\n12\r\n" + QByteArray(4000, ' ')};
            // The connection drops after 100 bytes of a body of about 4 KB.
            r.cutAfter = 100;
            m_server->setResponse(kListPath, r);
        }

        FakeDialogs dialogs;
        TForm10 download(dialogs, cfg);
        UpdateCheck check(dialogs, cfg, &download);
        // Only the row whose server never answers gets a short timeout, so it ends in 300 ms; the
        // other rows get 10 seconds.
        check.setTimeout(kind == "silent" ? 300 : 10000);
        // Every failure shows the critical error, even in silent mode.
        QCOMPARE(check.run(true), UpdateCheck::Outcome::Failed);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.at(0).caption, kErrorCaption);
        QCOMPARE(dialogs.messages.at(0).text, kErrorText);
        QCOMPARE(dialogs.messages.at(0).icon, Dialogs::Icon::Critical);
        QVERIFY(!QFile::exists(listCopy()));
        QVERIFY2(!plain.hasPendingConnections(), "the plain HTTP address was contacted");
    }

    void followsRedirectsThatStayOnHttps()
    {
        TestHttpsServer::Response moved{301};
        // A relative redirect stays on the same HTTPS server and is followed, which makes two
        // requests.
        moved.location = "/mirror/update.lst";
        m_server->setResponse(kListPath, moved);
        m_server->setResponse("/mirror/update.lst", {200, "x\r\n12\r\n"});
        FakeDialogs dialogs;
        dialogs.defaultMessageAnswer = QMessageBox::No;
        TForm10 download(dialogs, config());
        UpdateCheck check(dialogs, config(), &download);
        QCOMPARE(check.run(false), UpdateCheck::Outcome::Declined);
        QCOMPARE(m_server->requests.size(), 2);
    }

    void staleLocalCopyIsNeverRead_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<UpdateCheck::Outcome>("outcome");
        QTest::newRow("overwritten by the fresh list") << 200 << UpdateCheck::Outcome::NoUpdate;
        QTest::newRow("removed when the download fails") << 404 << UpdateCheck::Outcome::Failed;
    }

    void staleLocalCopyIsNeverRead()
    {
        QFETCH(int, status);
        QFETCH(UpdateCheck::Outcome, outcome);
        {
            QFile stale(listCopy());
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("stale\r\n99\r\n");
        }
        // With 200, the fresh list's 11 gives NoUpdate; with 404, the check fails and the stale
        // copy is still removed.
        m_server->setResponse(kListPath, {status, "x\r\n11\r\n"});
        FakeDialogs dialogs;
        TForm10 download(dialogs, config());
        UpdateCheck check(dialogs, config(), &download);
        QCOMPARE(check.run(true), outcome);
        QVERIFY(!QFile::exists(listCopy()));
    }

    void startupCheckFollowsTheSetting_data()
    {
        QTest::addColumn<QString>("stored"); // null: no key
        QTest::addColumn<bool>("enabled");
        QTest::newRow("on") << "1" << true;
        // Any number other than 0 turns the check on, while a word counts as off, like a missing
        // key.
        QTest::newRow("any number but 0") << "2" << true;
        QTest::newRow("off") << "0" << false;
        QTest::newRow("missing") << QString() << false;
        QTest::newRow("a word") << "yes" << false;
    }

    void startupCheckFollowsTheSetting()
    {
        QFETCH(QString, stored);
        QFETCH(bool, enabled);
        if (!stored.isNull())
            QVERIFY(IniFile::writeString(settingsFile(), QStringLiteral("options"),
                                         QStringLiteral("AutoVerUpdate"), stored));
        serveList("x\r\n11\r\n");
        FakeDialogs dialogs;
        TForm10 download(dialogs, config());
        UpdateCheck check(dialogs, config(), &download);
        QAction N24;
        N24.setCheckable(true);
        // The mark starts opposite to the expected one, so the test proves StartupCheck sets it
        // either way.
        N24.setChecked(!enabled);

        Settings settings(settingsFile(), dialogs);
        // Returns whether the check ran, which also decides whether the server sees a request.
        QCOMPARE(check.StartupCheck(settings, &N24), enabled);
        QCOMPARE(N24.isChecked(), enabled);
        QCOMPARE(m_server->requests.size(), enabled ? 1 : 0);
        QVERIFY2(dialogs.messages.isEmpty(), "the start-up check is silent about no update");
        // A check the user starts afterwards is never silent.
        QCOMPARE(check.run(false), UpdateCheck::Outcome::NoUpdate);
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.at(0).text, kNoUpdateText);
    }

    void N24TogglesTheSettingAndOpensTheFileToAll()
    {
        FakeDialogs dialogs;
        Settings settings(settingsFile(), dialogs);
        QAction N24;
        N24.setCheckable(true);
        // Triggering the checkable action toggles it and passes the new state, as a menu click
        // would.
        connect(&N24, &QAction::triggered, this,
                [&](bool on) { UpdateCheck::setCheckOnStart(settings, on, &N24); });

        N24.trigger();
        QVERIFY(N24.isChecked());
        QCOMPARE(IniFile::readString(settingsFile(), QStringLiteral("options"),
                                     QStringLiteral("AutoVerUpdate"), QString()),
                 QStringLiteral("1"));
        // After the write, others may write the settings file.
        QVERIFY(QFileInfo(settingsFile()).permissions() & QFileDevice::WriteOther);

        N24.trigger();
        QVERIFY(!N24.isChecked());
        QCOMPARE(IniFile::readString(settingsFile(), QStringLiteral("options"),
                                     QStringLiteral("AutoVerUpdate"), QString()),
                 QStringLiteral("0"));
        QVERIFY(dialogs.messages.isEmpty());
    }

    void N24RefusedWriteRestoresTheMark()
    {
        m_env.reset();
        // Without a data directory, the write must fail.
        m_env = std::make_unique<TestEnv>(false); // no data directory: nothing can be written
        FakeDialogs dialogs;
        Settings settings(settingsFile(), dialogs);
        QAction N24;
        N24.setCheckable(true);
        N24.setChecked(true); // as Qt leaves it when the user ticks the item
        // The failed write returns false, unticks the mark again and shows one critical message.
        QVERIFY(!UpdateCheck::setCheckOnStart(settings, true, &N24));
        QVERIFY(!N24.isChecked());
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.at(0).icon, Dialogs::Icon::Critical);
        QVERIFY(!dialogs.messages.at(0).text.isEmpty());
    }

    void parseUpdateList_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("number"); // -1000: no number
        // Leading zeros, a plus sign and lone CR line ends are accepted; hex, a decimal point and
        // a NUL byte are not.
        QTest::newRow("plain") << QByteArray("a\r\n12\r\n") << qint64(12);
        QTest::newRow("leading zeros") << QByteArray("a\n0012\n") << qint64(12);
        QTest::newRow("plus sign") << QByteArray("a\n+12\n") << qint64(12);
        QTest::newRow("lone CR line ends") << QByteArray("a\r12\r") << qint64(12);
        QTest::newRow("first line may hold anything") << QByteArray("12 13 x\n5") << qint64(5);
        QTest::newRow("hex is not decimal") << QByteArray("a\n0x12\n") << qint64(-1000);
        QTest::newRow("decimal point") << QByteArray("a\n12.0\n") << qint64(-1000);
        // The explicit length 6 keeps the NUL and the bytes after it; without it, the array would
        // end at the NUL.
        QTest::newRow("NUL byte") << QByteArray("a\n1\0"
                                                "2\n",
                                                6)
                                  << qint64(-1000);
    }

    void parseUpdateList()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, number);
        const auto parsed = UpdateCheck::parseUpdateList(content);
        QCOMPARE(parsed.has_value(), number != -1000);
        if (parsed)
            QCOMPARE(*parsed, number);
    }

    // The update list fuzzer's seeds and the inputs it once broke: a seed
    // "<number>_*" holds that number, a "broken_*" one none; a number read
    // stays the same whatever follows line 2.
    void updateListSeedsAndRegressions_data()
    {
        QVERIFY(TestEnv::addFuzzInputRows(QStringLiteral("updatelist"),
                                          QStringLiteral("tests/update/regressions/updatelist")));
    }
    void updateListSeedsAndRegressions()
    {
        QFETCH(QString, path);
        const QByteArray content = TestEnv::readFile(path);
        const std::optional<qint64> number = UpdateCheck::parseUpdateList(content);
        if (!TestEnv::isRegression(path)) {
            if (TestEnv::isBrokenSeed(path)) {
                QVERIFY(!number);
            } else {
                bool ok = false;
                // A seed's expected number is its file name up to the first '_'.
                const qint64 expected =
                    QFileInfo(path).fileName().section(QLatin1Char('_'), 0, 0).toLongLong(&ok);
                QVERIFY(ok);
                QCOMPARE(number, std::optional<qint64>(expected));
            }
        }
        if (number)
            QCOMPARE(UpdateCheck::parseUpdateList(QByteArray(content).append("\r\n1\r\nx")), number);
    }
};

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
