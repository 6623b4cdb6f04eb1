// Start-up benchmark: the time from starting the editor's process to its main
// window having been shown and done its first-shown work, without the
// splash's minimum time, and the resident memory at that moment. Median of
// several runs, each in a fresh private environment with the staged data
// directory.

#include "platform/KeyStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Seven measured runs follow one warm-up; the medians of these runs are compared with the time and
// memory targets.
constexpr int kRuns = 7;
constexpr double kTimeTargetMs = 300;
constexpr double kMemoryTargetMb = 120;

// Copies recursively and goes on after a failure, returning whether every entry copied;
// QFile::copy does not overwrite an existing target.
bool copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    bool ok = true;
    for (const QFileInfo& info : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString target = to + QLatin1Char('/') + info.fileName();
        ok = (info.isDir() ? copyTree(info.filePath(), target) : QFile::copy(info.filePath(), target)) && ok;
    }
    return ok;
}

// Takes the vector by value so sorting leaves the caller's order alone; with an even count it
// returns the upper middle element, e.g. the third smallest of four, and it needs a non-empty
// vector.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Run
{
    double ms = -1;
    double rssMb = -1;
};

// Each run builds a fresh temporary tree, with the data under root and an empty home, so no cache
// or settings carry over between runs; the tree is removed when the function returns.
Run runOnce()
{
    QTemporaryDir dir;
    const QString base = dir.path();
    copyTree(QStringLiteral(SOVAREL_STAGED_DATA), base + QStringLiteral("/root/ЗИВ Веленор"));
    QDir().mkpath(base + QStringLiteral("/home"));
    // The file association exists already, so start-up asks nothing.
    KeyStore(base + QStringLiteral("/home/.config/ЗИВ Веленор/registry"))
        .createKey(QStringLiteral("Software\\Classes\\.svk"));

    // HOME and the XDG paths point into the temporary tree; the two test variables set the splash
    // wait to zero and turn on the editor's start-up marker.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ALLUSERSPROFILE"), base + QStringLiteral("/root"));
    env.insert(QStringLiteral("HOME"), base + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), base + QStringLiteral("/home/.config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), base + QStringLiteral("/home/.cache"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), base + QStringLiteral("/home/.local/share"));
    env.insert(QStringLiteral("SOVAREL_TEST_SPLASH_MS"), QStringLiteral("0"));
    env.insert(QStringLiteral("SOVAREL_TEST_STARTUP_PROBE"), QStringLiteral("1"));
    // A platform already set in the environment is kept, so a run can use a real display;
    // otherwise it runs offscreen.
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess editor;
    editor.setProcessEnvironment(env);
    editor.setProcessChannelMode(QProcess::SeparateChannels);
    editor.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    editor.start(QStringLiteral(SOVAREL_EDITOR_PATH), {});
    Run run;
    QByteArray out;
    // Output is gathered because the marker line may arrive in pieces; a run only counts once a
    // newline follows the 21-character marker prefix, and each wait gives up after 30 s without
    // output.
    while (editor.waitForReadyRead(30000)) {
        out += editor.readAllStandardOutput();
        const qsizetype at = out.indexOf("sovarel-shown rss_kb=");
        if (at >= 0 && out.indexOf('\n', at) > at) {
            run.ms = double(clock.nsecsElapsed()) / 1e6;
            // The kilobytes after the prefix become megabytes by dividing by 1024; 81920 gives
            // 80.0.
            run.rssMb = out.mid(at + 21, out.indexOf('\n', at) - at - 21).toDouble() / 1024.0;
            break;
        }
    }
    // The editor is expected to exit on its own and is killed after 30 s if it does not.
    if (!editor.waitForFinished(30000))
        editor.kill();
    // ms stays -1 when no marker arrived, and main treats that as failure.
    if (run.ms < 0)
        std::fprintf(stderr, "the editor did not report its start: %s\n",
                     editor.readAllStandardError().constData());
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The first result is thrown away; this run only brings the files into the operating system's
    // cache.
    runOnce(); // warms the file cache
    std::vector<double> times, memory;
    for (int i = 0; i < kRuns; ++i) {
        const Run r = runOnce();
        if (r.ms < 0)
            return 1;
        times.push_back(r.ms);
        memory.push_back(r.rssMb);
    }
    const double t = median(times);
    const double m = median(memory);
    std::printf("start-up to main window shown (splash wait excluded): median %.1f ms, min %.1f, max %.1f "
                "over %d runs (target < %.0f ms) %s\n",
                t, *std::min_element(times.begin(), times.end()),
                *std::max_element(times.begin(), times.end()), kRuns, kTimeTargetMs,
                t < kTimeTargetMs ? "OK" : "OVER TARGET");
    std::printf("resident memory after start: median %.1f MB (target < %.0f MB) %s\n", m, kMemoryTargetMb,
                m < kMemoryTargetMb ? "OK" : "OVER TARGET");
    return 0;
}
