// The editor's main window run as a child process of the crash-safety
// tests. It is the same main window the program runs, with switches that
// exist only in this test executable:
//   SOVAREL_HOST_MINUTE_MS   milliseconds per autosave "minute";
//   SOVAREL_HOST_ANSWERS     message box answers in order ("Yes,No,...");
//   SOVAREL_HOST_SAVE_AS     the path the Save dialog answers with;
//   SOVAREL_HOST_HANG_AT     the tick that stops after writing the new file
//                            and before replacing the old one (to be killed);
//   SOVAREL_HOST_RECOVER     load the first file of the recovery window; with
//                            "save", then save the card through the Save
//                            dialog and close.
// Lines on standard input are commands: "close" (the window's close button),
// "topic TEXT" (the teacher types a lesson topic), "never" (the menu item
// "Никогда").
// It reports on standard output, one line per event.

#include "app/Main.h"
#include "app/Program.h"
#include "desktop/Dialogs.h"
#include "files/AutoSave.h"
#include "files/CardCommands.h"
#include "files/RepairAutoSave.h"
#include "richtext/widgets/FlowEditor.h"

#include "app/MainCommands.h"
#include "card/TitlePage.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// Answers every question from the scripted list and reports it.
class ScriptedDialogs : public Dialogs
{
public:
    std::deque<QMessageBox::StandardButton> answers;
    QString saveAs;

    QMessageBox::StandardButton message(QWidget*, Icon, const QString& caption, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton) override
    {
        QMessageBox::StandardButton answer = QMessageBox::Ok;
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        } else if (buttons != QMessageBox::Ok) {
            answer = buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::No;
        }
        say(QStringLiteral("message %1 | %2 | %3")
                .arg(caption, QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')))
                .arg(int(answer)));
        return answer;
    }
    std::optional<FileAnswer> openFile(QWidget*, const FileRequest&) override { return std::nullopt; }
    std::optional<FileAnswer> saveFile(QWidget*, const FileRequest&) override
    {
        if (saveAs.isEmpty())
            return std::nullopt;
        return FileAnswer{saveAs, QString()};
    }
    int exec(QDialog*) override { return 0; }
    bool openUrl(const QUrl&) override { return true; }
};

void recover(TForm1& main, bool save)
{
    TForm12& window = *main.Form12;
    say(QStringLiteral("recovery-window %1").arg(window.isVisible() ? 1 : 0));
    for (int i = 0; i < window.ListBox1->count(); ++i)
        say(QStringLiteral("listed %1").arg(window.ListBox1->item(i)->text()));
    say(QStringLiteral("preview-chars %1").arg(window.RichView1->toPlainText().size()));
    if (!window.BitBtn1Click()) {
        say(QStringLiteral("load-failed"));
        QApplication::exit(3);
        return;
    }
    say(QStringLiteral("loaded %1 | saved %2 | fname [%3]")
            .arg(main.windowTitle())
            .arg(main.card().Saved() ? 1 : 0)
            .arg(main.card().FName()));
    say(QStringLiteral("topic %1").arg(main.titlePage->data().topic));
    if (!save)
        return;
    say(QStringLiteral("written %1").arg(main.cardCommands->save() ? 1 : 0));
    main.close();
}

void command(TForm1& main, const QString& line)
{
    if (line == QLatin1String("close")) {
        say(QStringLiteral("closing %1").arg(main.close() ? 1 : 0));
    } else if (line.startsWith(QLatin1String("topic "))) {
        main.titlePage->setTopic(line.mid(6));
        main.card().markModified();
        say(QStringLiteral("typed"));
    } else if (line == QLatin1String("never")) {
        main.commands()->action(MainCommands::AutoSaveNever)->trigger();
        say(QStringLiteral("never"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Program::installRussian(app);

    ScriptedDialogs dialogs;
    for (const QString& word :
         qEnvironmentVariable("SOVAREL_HOST_ANSWERS").split(QLatin1Char(','), Qt::SkipEmptyParts))
        dialogs.answers.push_back(word == QLatin1String("Yes")  ? QMessageBox::Yes
                                  : word == QLatin1String("No") ? QMessageBox::No
                                                                : QMessageBox::Cancel);
    dialogs.saveAs = qEnvironmentVariable("SOVAREL_HOST_SAVE_AS");

    TForm1::Options options;
    options.arguments = QApplication::arguments().mid(1);
    TForm1 main(dialogs, options);
    bool ok = false;
    if (const int ms = qEnvironmentVariableIntValue("SOVAREL_HOST_MINUTE_MS", &ok); ok && ms > 0)
        main.cardAutoSave->msPerMinute = ms;

    int ticks = 0;
    const int hangAt = qEnvironmentVariableIntValue("SOVAREL_HOST_HANG_AT");
    QObject::connect(main.cardAutoSave, &CardAutoSave::tickStarted, [&] { ++ticks; });
    main.cardAutoSave->beforeReplace = [&] {
        if (ticks != hangAt)
            return;
        say(QStringLiteral("hanging %1").arg(ticks));
        for (;;)
            pause(); // the test kills the process here
    };
    QObject::connect(main.cardAutoSave, &CardAutoSave::autoSaved, [&](const QString& path) {
        say(QStringLiteral("autosaved %1 %2").arg(ticks).arg(path));
    });
    QObject::connect(&main, &TForm1::firstShown, [&] {
        say(QStringLiteral("shown %1 | autosave [%2]")
                .arg(main.windowTitle(), main.card().AutoSaveFileName()));
        if (qEnvironmentVariableIsSet("SOVAREL_HOST_RECOVER")) {
            const bool save = qEnvironmentVariable("SOVAREL_HOST_RECOVER") == QLatin1String("save");
            QTimer::singleShot(0, &main, [&main, save] { recover(main, save); });
        }
    });
    QObject::connect(&main, &TForm1::closed, [&] { say(QStringLiteral("closed")); });

    QByteArray input;
    QSocketNotifier commands(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&commands, &QSocketNotifier::activated, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            commands.setEnabled(false);
            return;
        }
        input.append(buffer, n);
        for (qsizetype end; (end = input.indexOf('\n')) >= 0;) {
            const QString line = QString::fromUtf8(input.left(end));
            input.remove(0, end + 1);
            command(main, line);
        }
    });
    main.show();
    const int code = QApplication::exec();
    say(QStringLiteral("ended"));
    return code;
}
