// Times the DOCX export of the benchmark lesson table, and once, for
// comparison, LibreOffice turning that DOCX into PDF.
//
// Usage: bench_docx [runs]   (exit status 1 when the median misses the bar)

#include "bench/common/LessonTableGenerator.h"
#include "richtext/formats/DocxWriter.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// The bar, in milliseconds, for the median export time; main returns 1 when the median exceeds it.
constexpr double kBarMs = 300;

rt::DocxSection landscapeA4()
{
    rt::DocxSection s;
    s.landscape = true;
    // A margin of 28.35 pt, about 1 cm, on every side.
    s.leftMarginPt = s.rightMarginPt = s.topMarginPt = s.bottomMarginPt = 28.35;
    s.pageNumbers = true;
    return s;
}

// Runs soffice on `docx`; the elapsed milliseconds, or -1 on failure.
qint64 convertWithLibreOffice(const QString& soffice, const QString& profile, const QString& docx,
                              const QString& outDir)
{
    QProcess p;
    QElapsedTimer timer;
    timer.start();
    // Each call starts a new soffice process, so the time includes process start-up. The warmed
    // profile removes only the cost of creating the profile.
    p.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                      QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                      QStringLiteral("--outdir"), outDir, docx});
    // Waits up to ten minutes; a timeout, crash or non-zero exit gives -1.
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return timer.elapsed();
}

QString pdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    // Gives "?" when pdfinfo does not finish, for example when it is not installed, or when its
    // output has no Pages line.
    if (!p.waitForFinished())
        return QStringLiteral("?");
    const auto m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAll()));
    return m.hasMatch() ? m.captured(1) : QStringLiteral("?");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The run count comes from the first argument and is at least 1: a non-numeric argument makes
    // atoi return 0, which becomes 1. The default is 15.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 15;

    const rt::Document doc = benchgen::makeLessonTable();
    // makeLessonTable puts the table first in the body, followed by an empty paragraph.
    const rt::Table& table = doc.body.front().table();
    rt::DocxWriter writer;
    writer.setSection(landscapeA4());

    QByteArray output;
    std::vector<double> times;
    // runs + 1 iterations, each writing into a fresh buffer, so output holds the bytes of the last
    // run.
    for (int i = 0; i <= runs; ++i) { // the first run warms up and is not counted
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QElapsedTimer timer;
        timer.start();
        if (!writer.write(doc, &buffer)) {
            std::fprintf(stderr, "write failed: %s\n", qPrintable(writer.errorString()));
            return 2;
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (i > 0)
            times.push_back(ms);
        output = buffer.data();
    }
    std::sort(times.begin(), times.end());
    // For an even count this takes the upper of the two middle values; 15 runs take index 7.
    const double median = times[times.size() / 2];
    std::printf("DOCX export of the lesson table (%d rows x %d columns, %lld bytes): median %.1f ms, "
                "min %.1f ms, max %.1f ms over %d runs (bar %.0f ms)\n",
                table.rows, table.cols, static_cast<long long>(output.size()), median, times.front(),
                times.back(), runs, kBarMs);

    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        std::printf("LibreOffice conversion: skipped (soffice not installed)\n");
    } else {
        QTemporaryDir dir;
        const QString docx = dir.filePath(QStringLiteral("lesson.docx"));
        if (!writer.writeFile(doc, docx)) {
            std::fprintf(stderr, "%s\n", qPrintable(writer.errorString()));
            return 2;
        }
        // A first conversion of a tiny file sets the private profile up, so
        // the timed one measures the conversion alone.
        const QString profile = dir.filePath(QStringLiteral("lo-profile"));
        rt::Document tiny;
        tiny.body.push_back(rt::emptyParagraph());
        const QString warmUp = dir.filePath(QStringLiteral("warmup.docx"));
        // The results of writing and converting the warm-up file are not checked.
        writer.writeFile(tiny, warmUp);
        convertWithLibreOffice(soffice, profile, warmUp, dir.path());
        const qint64 ms = convertWithLibreOffice(soffice, profile, docx, dir.path());
        if (ms < 0)
            std::printf("LibreOffice conversion: failed\n");
        else
            std::printf("LibreOffice DOCX -> PDF of the same file: %lld ms, %s pages (%.0fx our export)\n",
                        static_cast<long long>(ms),
                        qPrintable(pdfPages(dir.filePath(QStringLiteral("lesson.pdf")))),
                        double(ms) / median);
    }
    // Returns 0 within the bar and 1 above it; the earlier write failures return 2. The
    // LibreOffice result never affects the exit status.
    return median <= kBarMs ? 0 : 1;
}
