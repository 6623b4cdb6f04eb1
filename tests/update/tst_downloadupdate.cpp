/*
 * Tests the update download window against a local TestHttpsServer, with the test authority
 * configured as the trusted CA. init gives each test a fresh environment, server, fake dialogs and
 * form, and cleanup tears them down form first. The form's launcher is replaced so that a launch
 * is only recorded. A test scripts the response for the update path, queues the dialog answers,
 * and starts the download by calling the start timer's handler directly. It then waits for
 * downloadEnded and checks the message shown, the file left at target() and whether anything was
 * launched. Bodies are seeded random bytes signed with UpdateSignature, so each signature outcome
 * can be produced on demand.
 */
#include "TestHttpsServer.h"
#include "TestPki.h"

#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "services/ProgramConfig.h"
#include "update/DownloadUpdate.h"
#include "update/UpdateLauncher.h"
#include "update/UpdateSignature.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// The path the form requests; every scripted response is registered under it.
const QByteArray kProgramPath = QByteArrayLiteral("/velenrop/update.exe");
const QString kPublisher = QStringLiteral("ЗИВ Веленор");
const QString kQuestionText = QStringLiteral("Скачивание обновления завершено. Установить обновление?");
const QString kVerifyCaption = QStringLiteral("Ошибка проверки обновления");

// A main window whose close sequence the test decides.
class FakeMainWindow : public QWidget
{
public:
    bool allowClose = true;
    int closeRequests = 0;

protected:
    // Counts every close attempt and accepts it only when allowClose is set. It stands in for a
    // main window that may refuse to close.
    void closeEvent(QCloseEvent* event) override
    {
        ++closeRequests;
        event->setAccepted(allowClose);
    }
};

} // namespace

class TestDownloadUpdate : public QObject
{
    Q_OBJECT
private:
    // Made once in initTestCase and kept for all tests; the per-test objects below are rebuilt in
    // init.
    TestPki m_pki;
    QByteArray m_privateKey;
    QByteArray m_otherPrivateKey;
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<TestHttpsServer> m_server;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<TForm10> m_form;
    QStringList m_launched;

    // Points the form at the current server's port and configures the test authority as the
    // trusted CA. The public key matches m_privateKey, so bodies signed with it are expected to
    // verify.
    ProgramConfig config() const
    {
        ProgramConfig c;
        c.setUpdateHost(QStringLiteral("127.0.0.1"));
        c.setUpdatePort(m_server->port());
        c.setUpdateCaCertificates({m_pki.authority.certificate});
        c.setUpdatePublisher(kPublisher);
        c.setUpdatePublicKey(UpdateSignature::publicKeyOf(m_privateKey));
        return c;
    }

    QString target() const { return m_env->tmpDir() + QStringLiteral("Velenor_update.exe"); }

    // Seeding with the size makes the content reproducible: the same size always gives the same
    // bytes.
    static QByteArray payload(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator generator(size);
        for (char& b : bytes)
            b = char(generator.bounded(256));
        return bytes;
    }

    // signFile works on a path, so the program is written out, signed in place and read back. The
    // result is empty if writing or signing fails.
    QByteArray signedBytes(const QByteArray& program, const QByteArray& key, const QString& publisher) const
    {
        const QString path = m_env->path(QStringLiteral("to-sign.bin"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QByteArray();
        file.write(program);
        file.close();
        if (!UpdateSignature::signFile(path, key, publisher))
            return QByteArray();
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

    void makeForm()
    {
        m_form = std::make_unique<TForm10>(*m_dialogs, config());
        // This launcher only records the path, so accepting an update runs nothing.
        m_form->setLauncher([this](const QString& path, QString*) {
            m_launched.append(path);
            return true;
        });
    }

    // Shows the window and starts at once instead of after its second.
    void startDownload()
    {
        m_form->show();
        QVERIFY(m_form->Timer1->isActive());
        // Calling the handler skips the one-second wait. The checks around it show that show()
        // arms the timer and the handler stops it.
        m_form->Timer1Timer();
        QVERIFY(!m_form->Timer1->isActive());
    }

    void waitForEnd()
    {
        // The test fails if downloadEnded does not come within 15 seconds.
        QSignalSpy ended(m_form.get(), &TForm10::downloadEnded);
        QVERIFY(ended.wait(15000));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Proxy variables are cleared before any request is made.
        TestHttpsServer::bypassProxies();
        m_pki = TestPki::create();
        m_privateKey = UpdateSignature::generatePrivateKey();
        m_otherPrivateKey = UpdateSignature::generatePrivateKey();
        // Ed25519 raw private keys are 32 bytes long.
        QCOMPARE(m_privateKey.size(), 32);
    }

    void init()
    {
        m_env = std::make_unique<TestEnv>();
        m_server = std::make_unique<TestHttpsServer>(m_pki.server);
        QVERIFY(m_server->listen());
        m_dialogs = std::make_unique<FakeDialogs>();
        m_launched.clear();
        makeForm();
    }

    void cleanup()
    {
        // The form goes first, since it holds a reference to the dialogs.
        m_form.reset();
        m_dialogs.reset();
        m_server.reset();
        m_env.reset();
    }

    void windowAsItAppears()
    {
        QCOMPARE(m_form->windowTitle(), QStringLiteral("Загрузка обновления"));
        QVERIFY(m_form->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(m_form->Label1->text(), QStringLiteral("Ход загрузки файла обновления программы Веленор:"));
        QVERIFY(m_form->Label2->alignment() & Qt::AlignRight);
        QCOMPARE(m_form->Timer1->interval(), 1000);
        QVERIFY(!m_form->Timer1->isActive());
        QCOMPARE(m_form->updateAddress().toString(),
                 QStringLiteral("https://127.0.0.1:%1/velenrop/update.exe").arg(m_server->port()));
        m_form->show();
        QVERIFY(!m_form->Label2->isVisible());
        QVERIFY(m_form->Timer1->isActive());
        // Closed before its second is up: no download starts behind the user's back.
        m_form->close();
        QVERIFY(m_form->Canceled);
        QVERIFY(!m_form->Timer1->isActive());
        QVERIFY(m_server->requests.isEmpty());
    }

    void theStartTimerBeginsTheDownload()
    {
        m_server->setResponse(kProgramPath, {200, signedBytes(payload(1000), m_privateKey, kPublisher)});
        // No is queued as the answer to the install question.
        m_dialogs->messageAnswers = {QMessageBox::No};
        m_form->show();
        // Unlike startDownload, the timer is left to fire on its own after its second.
        QSignalSpy ended(m_form.get(), &TForm10::downloadEnded);
        QVERIFY(ended.wait(15000));
        QCOMPARE(m_server->requests.size(), 1);
        QCOMPARE(m_dialogs->messages.size(), 1);
    }

    void progressTextWhileDownloadingAndCancelByClosing_data()
    {
        QTest::addColumn<bool>("withLength");
        QTest::newRow("with content length") << true;
        QTest::newRow("without content length") << false;
    }

    void progressTextWhileDownloadingAndCancelByClosing()
    {
        QFETCH(bool, withLength);
        const QByteArray body = signedBytes(payload(50000), m_privateKey, kPublisher);
        TestHttpsServer::Response response{200, body};
        response.sendLength = withLength;
        // The server stops after 20000 bytes but keeps the connection open, so the download is
        // still running while the label is checked.
        response.stallAfter = 20000;
        m_server->setResponse(kProgramPath, response);
        startDownload();

        // Without a Content-Length, the label shows the total as 0 and the progress bar's maximum
        // is 0.
        const QString total = withLength ? QString::number(body.size()) : QStringLiteral("0");
        QTRY_COMPARE_WITH_TIMEOUT(m_form->Label2->text(),
                                  QStringLiteral("Скачано 20000 из %1 байт..").arg(total), 15000);
        QVERIFY(m_form->Label2->isVisible());
        QCOMPARE(m_form->ProgressBar1->maximum(), withLength ? int(body.size()) : 0);
        if (withLength)
            QCOMPARE(m_form->ProgressBar1->value(), 20000);
        QVERIFY(m_form->isDownloading());
        QVERIFY(QFile::exists(target()));

        QSignalSpy ended(m_form.get(), &TForm10::downloadEnded);
        m_form->close();
        QVERIFY(m_form->Canceled);
        // close() may already have emitted downloadEnded, so the test waits only if it has not.
        if (ended.isEmpty())
            QVERIFY(ended.wait(5000));
        QVERIFY2(!QFile::exists(target()), "the partial file is deleted");
        QVERIFY2(m_dialogs->messages.isEmpty(), "cancelling asks nothing");
        QVERIFY(m_launched.isEmpty());
    }

    void sendsTheDownloadHeaders()
    {
        m_server->setResponse(kProgramPath, {200, signedBytes(payload(100), m_privateKey, kPublisher)});
        m_dialogs->messageAnswers = {QMessageBox::No};
        startDownload();
        waitForEnd();
        QCOMPARE(m_server->requests.size(), 1);
        const auto& headers = m_server->requests.at(0).headers;
        QCOMPARE(headers.value("user-agent"), QByteArray("MyApp"));
        QCOMPARE(headers.value("cache-control"), QByteArray("no-cache"));
        QCOMPARE(headers.value("accept-encoding"), QByteArray("identity"));
    }

    void signatureDecides_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("valid");
        QTest::newRow("good") << "good" << true;
        QTest::newRow("good, without content length") << "good-unannounced" << true;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("program changed after signing") << "tampered" << false;
        QTest::newRow("signature bytes changed") << "bad-signature" << false;
        QTest::newRow("signed by another key") << "other-key" << false;
        QTest::newRow("signed for another publisher") << "other-publisher" << false;
        QTest::newRow("cut off before its end") << "truncated" << false;
        QTest::newRow("empty file") << "empty" << false;
    }

    void signatureDecides()
    {
        QFETCH(QString, kind);
        QFETCH(bool, valid);
        const QByteArray program = payload(30000);
        QByteArray body = signedBytes(program, m_privateKey, kPublisher);
        TestHttpsServer::Response response{200};
        // Each kind starts from a correctly signed body and spoils one thing. Only good and
        // good-unannounced must be accepted.
        if (kind == "good-unannounced") {
            response.sendLength = false;
        } else if (kind == "missing") {
            body = program;
        } else if (kind == "tampered") {
            body[100] = char(body[100] ^ 1);
        } else if (kind == "bad-signature") {
            // Changes a single byte near the end of the signed file, unlike tampered, which
            // changes byte 100.
            const qsizetype at = body.size() - 8 - 4 - 10;
            body[at] = char(body[at] ^ 0x40);
        } else if (kind == "other-key") {
            body = signedBytes(program, m_otherPrivateKey, kPublisher);
        } else if (kind == "other-publisher") {
            body = signedBytes(program, m_privateKey, QStringLiteral("Someone Else"));
        } else if (kind == "truncated") {
            // Dropping the last 40 bytes removes part of the signed file's tail.
            body.chop(40);
        } else if (kind == "empty") {
            body.clear();
        }
        response.body = body;
        m_server->setResponse(kProgramPath, response);
        m_dialogs->messageAnswers = {QMessageBox::No};
        startDownload();
        waitForEnd();

        QCOMPARE(m_dialogs->messages.size(), 1);
        const auto& message = m_dialogs->messages.at(0);
        if (valid) {
            QCOMPARE(message.caption, QStringLiteral("Подтверждение обновления"));
            QCOMPARE(message.text, kQuestionText);
            QCOMPARE(message.icon, Dialogs::Icon::Question);
            QCOMPARE(message.buttons, QMessageBox::Yes | QMessageBox::No);
            // Declined: the program stays, exactly as it was built, and the window stays open.
            QFile file(target());
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The saved file equals the bare program, so the appended signature data is not left
            // in it.
            QCOMPARE(file.readAll(), program);
            QVERIFY(m_form->isVisible());
            QVERIFY(!m_form->Label2->isVisible());
            // A finished download leaves the bar full and the label hidden.
            QCOMPARE(m_form->ProgressBar1->value(), m_form->ProgressBar1->maximum());
        } else {
            QCOMPARE(message.caption, kVerifyCaption);
            QCOMPARE(message.icon, Dialogs::Icon::Critical);
            QVERIFY(message.text.contains(QStringLiteral("Не удалось проверить подлинность")));
            QVERIFY2(!QFile::exists(target()), "an unverified download is deleted");
        }
        QVERIFY(m_launched.isEmpty());
    }

    void noPublicKeyConfiguredRejectsEverything()
    {
        ProgramConfig c = config();
        c.setUpdatePublicKey(QByteArray());
        // Rebuilt with an empty public key. No answer is queued, since the only expected message
        // is the verification error.
        m_form = std::make_unique<TForm10>(*m_dialogs, c);
        m_server->setResponse(kProgramPath, {200, signedBytes(payload(100), m_privateKey, kPublisher)});
        startDownload();
        waitForEnd();
        QCOMPARE(m_dialogs->messages.size(), 1);
        QCOMPARE(m_dialogs->messages.at(0).caption, kVerifyCaption);
        QVERIFY(!QFile::exists(target()));
    }

    void acceptingClosesTheMainWindowThenStartsTheUpdate_data()
    {
        QTest::addColumn<bool>("mainCloses");
        QTest::newRow("main window closes") << true;
        QTest::newRow("cancelled at the save question") << false;
    }

    void acceptingClosesTheMainWindowThenStartsTheUpdate()
    {
        QFETCH(bool, mainCloses);
        FakeMainWindow main;
        main.allowClose = mainCloses;
        main.show();
        bool mainVisibleAtLaunch = true;
        m_form->setMainWindow(&main);
        // Replaced to record whether the main window was still visible at the moment of launch.
        m_form->setLauncher([&](const QString& path, QString*) {
            mainVisibleAtLaunch = main.isVisible();
            m_launched.append(path);
            return true;
        });
        const QByteArray program = payload(5000);
        m_server->setResponse(kProgramPath, {200, signedBytes(program, m_privateKey, kPublisher)});
        m_dialogs->messageAnswers = {QMessageBox::Yes};
        startDownload();
        waitForEnd();

        // The main window gets exactly one close request, whether it accepts it or not.
        QCOMPARE(main.closeRequests, 1);
        QCOMPARE(m_dialogs->messages.size(), 1);
        if (mainCloses) {
            QCOMPARE(m_launched, QStringList{target()});
            QVERIFY2(!mainVisibleAtLaunch, "the update starts only after the main window has closed");
            QVERIFY(!m_form->isVisible());
        } else {
            QVERIFY2(m_launched.isEmpty(), "the editor stays open and nothing is started");
            QVERIFY(main.isVisible());
            QVERIFY(QFile::exists(target()));
        }
    }

    void theRealLauncherRunsTheVerifiedProgram()
    {
        const QString marker = m_env->path(QStringLiteral("update-ran"));
        // The update is a shell script that writes its working directory to the marker. This shows
        // both that it ran and where it ran.
        const QByteArray script = "#!/bin/sh\necho \"$PWD\" > '" + QFile::encodeName(marker) + "'\n";
        m_form->setLauncher(&UpdateLauncher::startDetached);
        m_server->setResponse(kProgramPath, {200, signedBytes(script, m_privateKey, kPublisher)});
        m_dialogs->messageAnswers = {QMessageBox::Yes};
        startDownload();
        waitForEnd();
        // The program runs detached, so the marker is polled for up to 10 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(marker).size() > 0, 10000);
        QFile ran(marker);
        QVERIFY(ran.open(QIODevice::ReadOnly));
        // Canonical paths let two differently written paths to the same directory compare equal.
        QCOMPARE(QDir(QString::fromUtf8(ran.readAll().trimmed())).canonicalPath(),
                 QDir(m_env->tmpDir()).canonicalPath());
        const auto permissions = QFileInfo(target()).permissions();
        QVERIFY(permissions & QFileDevice::ExeOwner);
        // The saved file must be executable by its owner, not writable by group or others, and not
        // executable by others.
        QVERIFY(!(permissions & (QFileDevice::WriteGroup | QFileDevice::WriteOther | QFileDevice::ExeOther)));
    }

    void failuresGiveThePlainMessages_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        const QString open = QStringLiteral("Ошибка инициализации сессии!");
        const QString write = QStringLiteral("Ошибка записи файла обновления в локальный файл.");
        const QString interrupted = QStringLiteral("Загрузка обновления прервалась");
        QTest::newRow("not found") << "404" << open;
        QTest::newRow("nothing listening") << "refused" << open;
        QTest::newRow("self-signed certificate") << "self-signed" << open;
        QTest::newRow("redirect to plain http") << "http-redirect" << open;
        QTest::newRow("server never answers") << "silent" << open;
        QTest::newRow("target cannot be created") << "target-is-folder" << write;
        QTest::newRow("stalls midway") << "stall" << interrupted;
        QTest::newRow("connection cut midway") << "cut" << interrupted;
    }

    void failuresGiveThePlainMessages()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        const QByteArray body = signedBytes(payload(40000), m_privateKey, kPublisher);
        TestHttpsServer::Response response{200, body};
        std::unique_ptr<TestHttpsServer> other;
        // A plain TCP listener that must never be contacted: the http redirect points at it and
        // must not be followed.
        QTcpServer plain;
        QVERIFY(plain.listen(QHostAddress::LocalHost, 0));
        ProgramConfig c = config();

        if (kind == "404") {
            response = {404, "missing"};
        } else if (kind == "refused") {
            // The probe stops listening when it leaves scope at the end of this branch, leaving a
            // port with no listener.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            c.setUpdatePort(probe.serverPort());
        } else if (kind == "self-signed") {
            // A second server that presents the self-signed certificate, which the configured
            // authority did not sign.
            other = std::make_unique<TestHttpsServer>(m_pki.selfSigned);
            QVERIFY(other->listen());
            other->setResponse(kProgramPath, response);
            c.setUpdatePort(other->port());
        } else if (kind == "http-redirect") {
            response = {302};
            response.location = "http://127.0.0.1:" + QByteArray::number(plain.serverPort()) + "/update.exe";
        } else if (kind == "silent") {
            response.silent = true;
        } else if (kind == "target-is-folder") {
            // A directory at the target path makes creating the file fail.
            QVERIFY(QDir().mkpath(target()));
        } else if (kind == "stall") {
            response.stallAfter = 10000;
        } else if (kind == "cut") {
            response.cutAfter = 10000;
        }
        m_server->setResponse(kProgramPath, response);
        m_form = std::make_unique<TForm10>(*m_dialogs, c);
        // Shortens the stall timeout to 400 ms so the stall case ends quickly.
        m_form->setStallTimeout(400);
        startDownload();
        waitForEnd();

        QCOMPARE(m_dialogs->messages.size(), 1);
        const auto& message = m_dialogs->messages.at(0);
        QVERIFY2(message.text.startsWith(text), qPrintable(message.text));
        // Failure messages come with no caption and no icon.
        QCOMPARE(message.caption, QString());
        QCOMPARE(message.icon, Dialogs::Icon::None);
        // The directory made for that case is still there, so the check for a leftover file is
        // skipped.
        if (kind != "target-is-folder")
            QVERIFY2(!QFile::exists(target()), "no partial file is left");
        QVERIFY(!plain.hasPendingConnections());
        QVERIFY(!m_form->isDownloading());
    }

    void anEarlierDownloadIsOverwritten()
    {
        {
            // A leftover 100000-byte file must be replaced entirely. Comparing the result with the
            // 2000-byte program shows that it was truncated, not overwritten in part.
            QFile old(target());
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(100000, 'o'));
        }
        const QByteArray program = payload(2000);
        m_server->setResponse(kProgramPath, {200, signedBytes(program, m_privateKey, kPublisher)});
        m_dialogs->messageAnswers = {QMessageBox::No};
        startDownload();
        waitForEnd();
        QFile file(target());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), program);
    }
};

QTEST_MAIN(TestDownloadUpdate)
#include "tst_downloadupdate.moc"
