/*
 * Implements the main window's Word and PDF export commands on top of the injected Dialogs and the
 * compose and pages callbacks. Each command first calls m_compose so the general view is rebuilt,
 * then asks for a path and writes m_pages() under a wait cursor. exportWord writes DOCX directly,
 * or writes DOCX into a temporary folder and hands it to the OfficeConverter for other formats.
 * The chosen Word filter and the PDF name are kept between calls. A written file is opened with
 * the desktop; a failure shows an error dialog instead.
 */
#include "ExportCommands.h"

#include "compose/DocxExport.h"
#include "compose/PdfExporter.h"
#include "desktop/Dialogs.h"
#include "platform/AppPaths.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>

namespace {

// The hourglass while a file is written, restored however the writing ends.
class WaitCursor
{
public:
    // The override cursor is a stack: each construction pushes once and each destruction pops
    // once, so copying is deleted to rule out a second pop.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

ExportCommands::ExportCommands(Dialogs& dialogs, Compose compose, Pages pages, QWidget* window)
    : QObject(window), m_dialogs(dialogs), m_compose(std::move(compose)), m_pages(std::move(pages)),
      m_window(window)
{}

// DOCX always comes first, followed by the converter's formats in the order it gives them.
QStringList ExportCommands::exportFilters() const
{
    QStringList filters{kDocxFilter};
    for (const OfficeFormat& format : m_converter.exportFormats())
        filters << format.filter;
    return filters;
}

// A path that does not exist needs no question; otherwise No is the default button, so only an
// explicit Yes allows the overwrite.
bool ExportCommands::confirmReplace(const QString& path)
{
    if (!QFileInfo::exists(path))
        return true;
    return m_dialogs.message(
               m_window, Dialogs::Icon::Question, QStringLiteral("Подтверждение"),
               QStringLiteral("Файл «%1» уже существует.\nЗаменить его?").arg(QDir::toNativeSeparators(path)),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void ExportCommands::saveFailed(const QString& detail)
{
    m_dialogs.message(m_window, Dialogs::Icon::Critical, QStringLiteral("Ошибка"),
                      QStringLiteral("Ошибка сохранения файла.\n") + detail);
}

void ExportCommands::exportWord()
{
    m_compose();

    const QStringList filters = exportFilters();
    Dialogs::FileRequest request;
    request.caption = QStringLiteral("Экспорт");
    request.filters = filters;
    // The remembered filter is offered only while it is still listed, since setOfficeConverter can
    // change the formats.
    request.selectedFilter = filters.contains(m_lastFilter) ? m_lastFilter : kDocxFilter;
    // No default suffix: the dialog would add the type chosen when it opened
    // even after the user picked another; the chosen type's is added below.
    request.confirmOverwrite = true;
    const auto answer = m_dialogs.saveFile(m_window, request);
    if (!answer || answer->path.isEmpty())
        return;

    const QString filter = filters.contains(answer->selectedFilter) ? answer->selectedFilter : kDocxFilter;
    m_lastFilter = filter;
    const QList<OfficeFormat> formats = m_converter.exportFormats();
    const auto format = std::find_if(formats.begin(), formats.end(),
                                     [&](const OfficeFormat& f) { return f.filter == filter; });
    // Suffix example: with a converter format whose suffix is "rtf" and the name "plan" typed, the
    // path becomes "plan.rtf"; with the DOCX filter it becomes "plan.docx".
    const QString suffix = format == formats.end() ? QStringLiteral("docx") : format->suffix;

    QString path = answer->path;
    // A name that already has any suffix is kept as typed, even if the suffix differs from the
    // chosen type.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += u'.' + suffix;
        // The dialog asked about the name as typed, not about this one.
        if (!confirmReplace(path))
            return;
    }

    const rt::PagedDocument& pages = m_pages();
    DocxExport docx;
    // No matching converter format means the DOCX filter was chosen, so the file is written
    // directly.
    if (format == formats.end()) {
        bool written = false;
        {
            WaitCursor wait;
            written = docx.writeFile(pages, path);
        }
        if (!written) {
            saveFailed(docx.errorString());
            return;
        }
    } else {
        // DOCX first, into a private folder, then the converter; its
        // progress dialog shows the wait and offers to cancel.
        QTemporaryDir work(AppPaths::userTmpDir() + QStringLiteral("export-XXXXXX"));
        if (!work.isValid()) {
            saveFailed(QStringLiteral("Не удалось создать временную папку: %1").arg(work.errorString()));
            return;
        }
        // The temporary file takes the output's complete base name with ".docx"; the folder and
        // its contents go away when work leaves scope, after the conversion.
        const QString source = work.filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".docx"));
        bool written = false;
        {
            WaitCursor wait;
            written = docx.writeFile(pages, source);
        }
        if (!written) {
            saveFailed(docx.errorString());
            return;
        }
        // Cancelling ends quietly, with neither an error message nor the file being opened.
        switch (m_converter.convert(source, path, *format, m_window)) {
        case OfficeConverter::Result::Done:
            break;
        case OfficeConverter::Result::Cancelled:
            return;
        case OfficeConverter::Result::Failed:
            saveFailed(m_converter.errorString());
            return;
        }
    }
    m_dialogs.openLocalFile(path);
}

void ExportCommands::exportPdf()
{
    m_compose();

    Dialogs::FileRequest request;
    request.caption = QStringLiteral("Экспорт в PDF");
    request.filters = QStringList{kPdfFilter};
    request.selectedFilter = kPdfFilter;
    request.defaultSuffix = QStringLiteral("pdf");
    request.fileName = m_lastPdfName;
    request.confirmOverwrite = true;
    const auto answer = m_dialogs.saveFile(m_window, request);
    if (!answer || answer->path.isEmpty())
        return;
    // The name is remembered as entered, before any extension is added, and it is kept even if
    // writing then fails.
    m_lastPdfName = answer->path;
    const QString path = PdfExporter::withPdfExtension(answer->path);

    PdfExporter pdf;
    bool written = false;
    {
        WaitCursor wait;
        written = pdf.writeFile(m_pages(), path);
    }
    if (!written) {
        m_dialogs.message(m_window, Dialogs::Icon::Critical, QStringLiteral("Ошибка"),
                          QStringLiteral("Не удалось создать файл PDF.\n") + pdf.errorString());
        return;
    }
    m_dialogs.openLocalFile(path);
}
