// The document commands on the real main window with the benchmark card:
// Save (pack and write, no composition), Open (read, unpack, fill the
// editors and compose the general view) and one autosave tick (composition,
// pack with the general view, write and rename). Bars: Save 150 ms, Open
// 500 ms; the tick is measured only.

#include "bench/common/BenchTiming.h"
#include "bench/common/LessonTableGenerator.h"
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "app/Main.h"
#include "app/ShellIntegration.h"
#include "card/LessonTable.h"
#include "card/TitlePage.h"
#include "files/AutoSave.h"
#include "files/CardCommands.h"
#include "platform/KeyStore.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

// measure adds one warm-up call, so each lambda runs twelve times.
constexpr int kRuns = 11;

bool report(const char* what, const benchgen::Figures& f, double bar)
{
    // A bar of zero or less means the figure is measured only, and it always counts as ok.
    const bool ok = bar <= 0 || f.median < bar;
    std::printf("%-34s median %8.2f ms (min %8.2f, max %8.2f; CPU median %8.2f)", what, f.median, f.min,
                f.max, f.cpuMedian);
    if (bar > 0)
        std::printf("  bar %.0f ms: %s", bar, ok ? "ok" : "EXCEEDED");
    std::printf("\n");
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestEnv env;
    // With the extension key present, ShellIntegration treats cards as registered, so its
    // registration offer does not ask.
    KeyStore().createKey(QString::fromLatin1(ShellIntegration::kExtensionKey));
    FakeDialogs dialogs;
    // Any message box is answered No; any message shown at all counts as a failure further down.
    dialogs.defaultMessageAnswer = QMessageBox::No;

    TForm1 w(dialogs);
    w.FormShow();
    TitlePage& page = *w.titlePage;
    page.setSubject(QStringLiteral("Математика"));
    page.setSchoolClass(QStringLiteral("6"));
    page.setTopic(QStringLiteral("Сложение и вычитание дробей с разными знаменателями"));
    for (int g = 0; g < TitlePageData::GroupCount; ++g) {
        for (int i = 0; i < TitlePageData::MaxRows[g]; ++i)
            page.appendRow(TitlePageData::Group(g), QStringLiteral("Формулировка цели, шаг %1").arg(i + 1));
    }
    if (!w.lessonTable->loadTemplate(benchgen::makeLessonTable())) {
        std::printf("the benchmark table was refused\n");
        return 1;
    }
    w.card().UpdateScaleRichView();

    const QString target = env.path(QStringLiteral("Урок.svk"));
    bool ok = true;
    // The command is called before `&& ok`, so it runs every time, and a single failing run leaves
    // ok false.
    const auto save = benchgen::measure(kRuns, [&] { ok = w.cardCommands->SavedInFile(target) && ok; });
    const auto open = benchgen::measure(kRuns, [&] { ok = w.cardCommands->OpenGivenFile(target) && ok; });
    w.card().setAutoSaveFileName(QString());
    w.cardAutoSave->EnableAutoSave();
    const auto tick = benchgen::measure(kRuns, [&] { ok = w.cardAutoSave->tick() && ok; });
    // A message box also counts as failure, since the commands report their errors that way.
    if (!ok || dialogs.messages.size() > 0) {
        std::printf("a command failed: %s\n", qPrintable(dialogs.lastMessageText()));
        return 1;
    }
    std::printf("benchmark card: card file %.2f MB, autosave file %.2f MB; %d runs each after one warm-up\n",
                double(QFileInfo(target).size()) / (1024 * 1024),
                double(QFileInfo(w.card().AutoSaveFileName()).size()) / (1024 * 1024), kRuns);
    const bool bars =
        report("Save (pack + write)", save, 150) & report("Open (read + editors + composition)", open, 500);
    report("autosave tick (compose + pack + write)", tick, 0);
    w.card().markSaved();
    return bars ? 0 : 1;
}
