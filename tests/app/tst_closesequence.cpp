/*
 * Drives the main window's close sequence through fake dialogs and checks what it does: whether
 * the window closes, which questions it asks, whether the save command runs, and what start-up and
 * close write under ShutdownAppNormal. Most tests build a fresh TestEnv, register the card
 * extension, create a TForm1 on a FakeDialogs and run FormShow before closing. Answers queued in
 * messageAnswers and fileAnswers are used in order by the dialogs the window raises. The flag
 * reads "0" while a shown window runs and "1" only after a close that completes. The last test
 * closes before the queued start-up has run.
 */
#include "AppTestSupport.h"
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "app/About.h"
#include "app/Main.h"
#include "app/MainCommands.h"
#include "editors/EditTitle2.h"
#include "files/AutoSave.h"
#include "files/RepairAutoSave.h"
#include "output/PrintPreview.h"
#include "update/DownloadUpdate.h"
#include "update/UpdateInform.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace apptest;

class TestCloseSequence : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row combines the card's saved state, the answer to the close question and what the save
    // step does with the expected outcome; for example "Yes, write failed" answers Yes and has the
    // save command return false, so the save runs once yet the window stays open.
    void closePrompt_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::addColumn<int>("answer"); // to the close question
        QTest::addColumn<int>("save");   // 0: the program's own Save (its folder is missing), 1: writes, 2:
                                         // write fails, 3: dialog cancelled
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saveRuns");

        const int none = int(QMessageBox::NoButton);
        QTest::newRow("nothing to save") << true << none << 1 << true << false;
        QTest::newRow("Cancel") << false << int(QMessageBox::Cancel) << 1 << false << false;
        QTest::newRow("No") << false << int(QMessageBox::No) << 1 << true << false;
        QTest::newRow("Yes, saved") << false << int(QMessageBox::Yes) << 1 << true << true;
        QTest::newRow("Yes, write failed") << false << int(QMessageBox::Yes) << 2 << false << true;
        QTest::newRow("Yes, save dialog cancelled") << false << int(QMessageBox::Yes) << 3 << false << true;
        // With save 0 no replacement command is installed, so the window's own Save runs and
        // fails; saveCalls stays 0 and its error becomes a second message.
        QTest::newRow("Yes, the program's Save fails")
            << false << int(QMessageBox::Yes) << 0 << false << false;
    }
    void closePrompt()
    {
        QFETCH(bool, saved);
        QFETCH(int, answer);
        QFETCH(int, save);
        QFETCH(bool, closes);
        QFETCH(bool, saveRuns);

        TestEnv env;
        registerCardExtension();
        FakeDialogs dialogs;
        TForm1 w(dialogs);
        w.FormShow();
        QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("0"));

        // Counts calls of the replacement save command only; with save 0 it is never installed and
        // the count stays 0.
        int saveCalls = 0;
        if (save != 0) {
            // The replacement's return value is the save result the close sequence sees: true lets
            // the window close, false keeps it open, as the rows for cases 1, 2 and 3 expect.
            w.setSaveCommand([&]() -> bool {
                ++saveCalls;
                if (save == 1) {
                    // Marking the card saved before returning true makes the card read as a
                    // successful write would leave it.
                    w.card().markSaved();
                    return true;
                }
                if (save == 3) {
                    // Case 3 goes through dialogs.saveFile, so the queued nullopt answer acts as a
                    // cancelled file dialog and has_value() yields false.
                    Dialogs::FileRequest request;
                    request.caption = QStringLiteral("Сохранить");
                    return dialogs.saveFile(&w, request).has_value();
                }
                return false;
            });
        }
        // Queued before close(), because the file dialog is only raised from inside the close
        // sequence.
        if (save == 3)
            dialogs.fileAnswers.push_back(std::nullopt);

        if (saved)
            w.card().markSaved();
        else
            w.card().markModified();
        w.card().setFName(QStringLiteral("/home/учитель/урок.svk"));
        if (!saved)
            dialogs.messageAnswers.push_back(QMessageBox::StandardButton(answer));
        // For save 0 the window's own failing Save shows a message of its own, so a second answer
        // must follow the close question's answer.
        if (!saved && save == 0)
            dialogs.messageAnswers.push_back(QMessageBox::Ok); // the failed write's message

        // close() returning true and the window becoming hidden must agree for every row.
        QCOMPARE(w.close(), closes);
        QCOMPARE(w.isVisible(), !closes);
        QCOMPARE(saveCalls, saveRuns ? 1 : 0);
        QCOMPARE(dialogs.unexpectedCalls, 0);

        if (saved) {
            QVERIFY(dialogs.messages.isEmpty());
        } else {
            // One message is the close question; case 0 adds the failed write's message after it.
            QCOMPARE(dialogs.messages.size(), save == 0 ? 2 : 1);
            const auto& m = dialogs.messages.first();
            QCOMPARE(m.caption, QStringLiteral("Подтверждение сохранения"));
            QCOMPARE(m.text, QStringLiteral("Сохранить изменения в файле?"));
            QCOMPARE(m.icon, Dialogs::Icon::Question);
            QCOMPARE(m.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        }
        // A normal end is recorded only when the window really closes; the card
        // of a window that stays open is untouched.
        QCOMPARE(stored(env, "ShutdownAppNormal"), closes ? QStringLiteral("1") : QStringLiteral("0"));
        if (!closes) {
            QCOMPARE(w.card().FName(), QStringLiteral("/home/учитель/урок.svk"));
            QVERIFY(!w.card().Saved());
            // A window that stays open is still counted by SovarelAppDetect; a closed one is no
            // longer counted.
            QCOMPARE(w.SovarelAppDetect(), 1);
        } else {
            QCOMPARE(w.SovarelAppDetect(), 0);
        }
    }

    // The Exit command raises the same question as close(): the first trigger, answered Cancel,
    // keeps the window; the second, answered No, closes it without saving, so two questions are
    // asked and the flag ends as "1".
    void exitCommandRunsTheCloseSequence()
    {
        TestEnv env;
        registerCardExtension();
        FakeDialogs dialogs;
        TForm1 w(dialogs);
        w.FormShow();
        w.card().markModified();
        dialogs.messageAnswers = {QMessageBox::Cancel, QMessageBox::No};
        w.commands()->action(MainCommands::Exit)->trigger();
        QVERIFY(w.isVisible());
        w.commands()->action(MainCommands::Exit)->trigger();
        QVERIFY(!w.isVisible());
        QCOMPARE(dialogs.messages.size(), 2);
        QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("1"));
    }

    // Typing into the title page's Edit1 marks a saved card modified, so closing asks; Cancel
    // keeps the window and the typed text.
    void titlePageEditMakesCloseAsk()
    {
        TestEnv env;
        registerCardExtension();
        FakeDialogs dialogs;
        TForm1 w(dialogs);
        w.FormShow();
        QVERIFY(w.card().Saved());
        auto* topic = w.TabSheet1->findChild<QLineEdit*>("Edit1");
        QVERIFY(topic);
        topic->setFocus();
        QTest::keyClicks(topic, QStringLiteral("Drobi"));
        QVERIFY(!w.card().Saved());
        dialogs.messageAnswers = {QMessageBox::Cancel};
        QVERIFY(!w.close());
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(topic->text(), QStringLiteral("Drobi"));
    }

    // Creating the window leaves the stored flag as it was, FormShow writes "0" and close writes
    // "1"; a run that never reaches close therefore leaves "0" stored.
    void crashFlagAcrossARun()
    {
        TestEnv env;
        registerCardExtension();
        FakeDialogs dialogs;
        store(env, "ShutdownAppNormal", "1");
        TForm1 w(dialogs);
        QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("1")); // creation writes nothing
        w.FormShow();
        QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("0"));
        QVERIFY(w.close());
        QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("1"));
    }

    // No window of the editor keeps the program running after the main
    // window closed, and none asks anything on the way.
    void otherWindowsCloseWithTheMainWindow()
    {
        TestEnv env;
        registerCardExtension();
        FakeDialogs dialogs;
        TForm1 w(dialogs);
        w.FormShow();
        w.show();
        // Each of these windows is shown so the test can check that closing the main window hides
        // every one of them.
        const QList<QWidget*> others = {w.Form5, w.Form7, w.Form10, w.Form11, w.Form12, w.Form13};
        for (QWidget* window : others)
            window->show();
        QVERIFY(w.Form10->Timer1->isActive()); // the download would start in a second
        // Counts emissions of closed; the close sequence must emit it exactly once.
        QSignalSpy closed(&w, &TForm1::closed);

        QVERIFY(w.close());
        for (QWidget* window : others)
            QVERIFY2(!window->isVisible(), window->metaObject()->className());
        QVERIFY(!w.Form10->Timer1->isActive());
        QCOMPARE(closed.count(), 1);
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(dialogs.unexpectedCalls, 0);
    }

    // A close asked for before start-up has ended waits for it; the close
    // sequence then runs once, and start-up asks none of its questions.
    void closeDuringStartUpRunsAfterIt()
    {
        TestEnv env;
        registerCardExtension();
        // An autosave interval is stored so that start-up starts autosaving and chooses this run's
        // autosave file.
        store(env, "AutoSaveTime", "5");
        // A crashed run's autosave: it would be offered at a start that goes on.
        const QString crashed = env.tmpDir() + QStringLiteral("12345.svk");
        QVERIFY(TestEnv::writeFile(crashed, "crashed run's card"));
        // The list file under CardAutoSave::kListName names the crashed file's path, ending in
        // CRLF.
        QVERIFY(TestEnv::writeFile(env.tmpDir() + CardAutoSave::kListName, crashed.toUtf8() + "\r\n"));
        FakeDialogs dialogs;
        TForm1 w(dialogs);
        QList<QString> order;
        // order records firstShown and closed as they happen, proving that the close ran after
        // start-up and not before it.
        connect(&w, &TForm1::firstShown, this, [&] { order << QStringLiteral("shown"); });
        connect(&w, &TForm1::closed, this, [&] { order << QStringLiteral("closed"); });

        w.show(); // start-up is queued
        QVERIFY(w.isStartingUp());
        // A close during start-up returns false and leaves the window visible: the request is held
        // back, not refused.
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        // QTRY_COMPARE keeps the event loop running until the queued start-up and the held-back
        // close have both run, or its timeout passes.
        QTRY_COMPARE(order, (QList<QString>{QStringLiteral("shown"), QStringLiteral("closed")}));
        QVERIFY(!w.isVisible());
        // The start-up that is followed by a pending close leaves the window unmaximized.
        QVERIFY(!w.isMaximized());
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(dialogs.unexpectedCalls, 0);
        QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("1"));
        // This run's autosave went with the close; the crashed run's stays for the next start.
        QCOMPARE(QDir(env.tmpDir()).entryList({QStringLiteral("?????.svk")}, QDir::Files),
                 QStringList{QStringLiteral("12345.svk")});
        // A later close request finds the window closed: nothing runs twice.
        QVERIFY(w.close());
        // Still two entries: the second close emitted neither firstShown nor closed.
        QCOMPARE(order.size(), 2);
    }
};

// QTEST_MAIN creates the QApplication that the widgets under test need.
QTEST_MAIN(TestCloseSequence)
#include "tst_closesequence.moc"
