/*
 * Turns a DOCX file into another word-processing format by running an installed LibreOffice
 * headless, while a progress dialog the user can cancel stays up. findProgram gives the default
 * program path, and exportFormats offers formats only when that path is non-empty. convert has the
 * converter write into a fresh temporary folder and waits in a local event loop until the process
 * ends, fails to start, crashes or is cancelled. It then copies the produced file over the target
 * through a save file. Each call clears m_error first, and every Failed return sets it, so
 * errorString describes only the latest call.
 */
#include "OfficeConverter.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProgressDialog>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

// "soffice" is tried before "libreoffice" on the executable search path and the first hit wins. An
// empty result makes isAvailable false for a converter built with the default argument.
QString OfficeConverter::findProgram()
{
    for (const QString& name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

OfficeConverter::OfficeConverter(QString program) : m_program(std::move(program)) {}

QList<OfficeFormat> OfficeConverter::exportFormats() const
{
    // The third field of each entry is the value passed to --convert-to. For .doc it also names an
    // export filter after the colon, while odt and rtf give only the suffix.
    if (!isAvailable())
        return {};
    return {
        {QStringLiteral("Текст OpenDocument (*.odt)"), QStringLiteral("odt"), QStringLiteral("odt")},
        {QStringLiteral("Документ Word 97-2003 (*.doc)"), QStringLiteral("doc"),
         QStringLiteral("doc:MS Word 97")},
        {QStringLiteral("Текст в формате RTF (*.rtf)"), QStringLiteral("rtf"), QStringLiteral("rtf")},
    };
}

OfficeConverter::Result OfficeConverter::convert(const QString& docx, const QString& target,
                                                 const OfficeFormat& format, QWidget* parent)
{
    // Cleared first, so a Done or Cancelled result leaves errorString empty.
    m_error.clear();
    if (!isAvailable()) {
        m_error = QStringLiteral("Программа LibreOffice не найдена.");
        return Result::Failed;
    }
    // XXXXXX in the pattern becomes random characters. The folder and all it holds are removed
    // when outDir goes out of scope at any return, so the converted file survives only through the
    // copy at the end.
    QTemporaryDir outDir(AppPaths::userTmpDir() + QStringLiteral("convert-XXXXXX"));
    if (!outDir.isValid()) {
        m_error = QStringLiteral("Не удалось создать временную папку: %1").arg(outDir.errorString());
        return Result::Failed;
    }
    // A profile of its own: without it a running LibreOffice of the user
    // would take the job over and this one would return at once.
    const QString profile = AppPaths::userCacheDir() + QStringLiteral("libreoffice-profile");
    // -env:UserInstallation takes a URL, so the profile path goes in as a fully encoded file URL,
    // which percent-encodes spaces and non-ASCII characters. Each argument is a separate list
    // item, so paths need no quoting.
    const QStringList arguments{QStringLiteral("-env:UserInstallation=") +
                                    QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
                                QStringLiteral("--headless"),
                                QStringLiteral("--norestore"),
                                QStringLiteral("--convert-to"),
                                format.convertTo,
                                QStringLiteral("--outdir"),
                                outDir.path(),
                                docx};

    QProcess process;
    // Input and output go to the null device. Only standard error is kept on its own channel, to
    // be read into the failure message.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
#ifdef Q_OS_UNIX
    // A group of its own, so that cancelling also ends the office process
    // the launcher starts.
    process.setChildProcessModifier([] { ::setsid(); });
#endif

    QProgressDialog progress(parent);
    progress.setObjectName(QStringLiteral("ConvertProgress"));
    progress.setWindowTitle(QStringLiteral("Экспорт"));
    progress.setLabelText(
        QStringLiteral("Преобразование документа в формат %1…").arg(format.suffix.toUpper()));
    progress.setCancelButtonText(QStringLiteral("Отмена"));
    // A 0..0 range turns the bar into a busy indicator, since the converter reports no progress.
    // With auto-reset and auto-close off, the dialog stays until it is hidden after the loop.
    progress.setRange(0, 0);
    progress.setMinimumDuration(0);
    // Window-modal blocks input to the parent's window only, while the nested loop below keeps
    // processing events for the dialog and the process.
    progress.setWindowModality(Qt::WindowModal);
    progress.setAutoReset(false);
    progress.setAutoClose(false);

    QEventLoop loop;
    bool cancelled = false;
    // The wait ends on one of three events: the process finishes, it fails to start or crashes, or
    // the dialog is cancelled. Other process errors, such as timeouts or read errors, don't end
    // it.
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart || error == QProcess::Crashed)
            loop.quit();
    });
    QObject::connect(&progress, &QProgressDialog::canceled, &loop, [&] {
        cancelled = true;
        loop.quit();
    });

    process.start(m_program, arguments);
    // waitForStarted blocks until the process runs or fails to start, with Qt's default timeout.
    // The message shows the program path with native separators.
    if (!process.waitForStarted()) {
        m_error = QStringLiteral("Не удалось запустить LibreOffice (%1): %2")
                      .arg(QDir::toNativeSeparators(m_program), process.errorString());
        return Result::Failed;
    }
    progress.show();
    // If the process already stopped before the loop exists, its finished signal has nothing to
    // quit, and exec would wait forever, so the loop is skipped.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    progress.hide();

    if (cancelled) {
#ifdef Q_OS_UNIX
        // The process group was made by setsid in the child, so its id equals the child's pid. The
        // negative pid sends SIGKILL to the whole group, including the office process the launcher
        // started.
        if (process.processId() > 0)
            ::kill(-pid_t(process.processId()), SIGKILL);
#endif
        // Then the direct child is killed and waited for, so the QProcess is not destroyed while
        // its process still runs. A cancel leaves m_error empty.
        process.kill();
        process.waitForFinished();
        return Result::Cancelled;
    }
    // The converter names its output after the input's complete base name. For example,
    // /x/report.v2.docx with suffix rtf becomes report.v2.rtf inside the temporary folder.
    const QString produced = outDir.filePath(QFileInfo(docx).completeBaseName() + u'.' + format.suffix);
    // Success needs three things: a normal exit, exit code 0 and the expected file. If any one is
    // missing, the call fails, and the converter's standard error is appended to the message when
    // there is any.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        !QFileInfo::exists(produced)) {
        const QString details = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        m_error = QStringLiteral("LibreOffice не смог преобразовать документ в формат %1.")
                      .arg(format.suffix.toUpper());
        if (!details.isEmpty())
            m_error += u'\n' + details;
        return Result::Failed;
    }

    QFile source(produced);
    // QSaveFile writes to a temporary file beside target and renames it over target only on
    // commit, so an existing target is replaced only by a complete copy. The chain stops at the
    // first failing step. The message then reports the source's error if the source failed, else
    // the save file's.
    QSaveFile out(target);
    if (!source.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) ||
        out.write(source.readAll()) < 0 || !out.commit()) {
        m_error = QStringLiteral("Не удалось записать файл «%1»: %2")
                      .arg(QDir::toNativeSeparators(target),
                           source.error() != QFileDevice::NoError ? source.errorString() : out.errorString());
        return Result::Failed;
    }
    return Result::Done;
}
