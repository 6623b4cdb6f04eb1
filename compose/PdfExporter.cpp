/*
 * Renders each page of a paged document onto a QPdfWriter through the document's own page painter.
 * The output goes either into a device the caller opened or, through writeFile, into a QSaveFile
 * that is committed only after every page is drawn. Both paths leave the reason for a failure in
 * m_error, which write clears at its start.
 */
#include "PdfExporter.h"

#include "richtext/layout/PagedDocument.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace {

// Enough for lines and pictures to come out sharp; text and borders are
// vectors at any resolution.
constexpr int kPdfResolution = 1200;

} // namespace

QString PdfExporter::withPdfExtension(const QString& fileName)
{
    // The check is case-sensitive: "a.PDF" becomes "a.PDF.pdf".
    if (fileName.endsWith(QLatin1String(".pdf")))
        return fileName;
    return fileName + QStringLiteral(".pdf");
}

bool PdfExporter::write(const rt::PagedDocument& pages, QIODevice* device)
{
    m_error.clear();
    if (!device || !device->isOpen() || !device->isWritable()) {
        m_error = QStringLiteral("Файл PDF не открыт для записи.");
        return false;
    }
    QPdfWriter writer(device);
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_4);
    // At 1200 dots per inch, an A4 sheet is about 9921 × 14031 device pixels, which is the size of
    // the target rectangle below.
    writer.setResolution(kPdfResolution);
    writer.setCreator(QStringLiteral("ЗИВ Веленор 1.0"));
    // The page of the document as it lies, with its margins; painting
    // covers the whole sheet because the page painter places the content
    // inside the margins itself.
    writer.setPageLayout(pages.pageSetup().toPageLayout());

    QPainter painter;
    if (!painter.begin(&writer)) {
        m_error = QStringLiteral("Не удалось начать запись файла PDF.");
        return false;
    }
    const QRectF target = writer.pageLayout().fullRectPixels(writer.resolution());
    const int count = pages.pageCount();
    for (int page = 0; page < count; ++page) {
        // The writer starts with one page, so a new page is requested only before the second and
        // later pages. On failure, the painter is ended before returning.
        if (page > 0 && !writer.newPage()) {
            painter.end();
            m_error = QStringLiteral("Не удалось добавить страницу в файл PDF.");
            return false;
        }
        pages.paintPage(&painter, page, target);
    }
    if (!painter.end()) {
        m_error = QStringLiteral("Не удалось завершить запись файла PDF.");
        return false;
    }
    return true;
}

bool PdfExporter::writeFile(const rt::PagedDocument& pages, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("Не удалось создать файл «%1»: %2")
                      .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    if (!write(pages, &file)) {
        // Cancelling makes the save file discard its temporary data, so the file at `path` stays
        // as it was.
        file.cancelWriting();
        return false;
    }
    // An error the device recorded during painting is checked as well as commit's own result.
    if (file.error() != QFileDevice::NoError || !file.commit()) {
        m_error = QStringLiteral("Не удалось записать файл «%1»: %2")
                      .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}
