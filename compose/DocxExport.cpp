/*
 * Turns a paged document's page setup and page number settings into a DOCX section, then hands
 * that section, the document and the file properties to the project's DOCX writer. writeFile
 * builds the section itself, so callers pass only the pages and a path.
 */
#include "DocxExport.h"

#include "richtext/layout/PagedDocument.h"

#include <QDateTime>

rt::DocxSection DocxExport::section(const rt::PagedDocument& pages)
{
    const rt::PageSetup& setup = pages.pageSetup();
    rt::DocxSection section;
    // The sheet size is taken in points; orientation goes separately, as the landscape flag.
    const QSizeF sheet = setup.paper.size(QPageSize::Point);
    section.paperWidthPt = sheet.width();
    section.paperHeightPt = sheet.height();
    section.landscape = setup.orientation == QPageLayout::Landscape;
    section.leftMarginPt = setup.marginsPt.left();
    section.topMarginPt = setup.marginsPt.top();
    section.rightMarginPt = setup.marginsPt.right();
    section.bottomMarginPt = setup.marginsPt.bottom();
    section.pageNumbers = pages.pageNumbersVisible();
    const QFont font = pages.pageNumberFont();
    section.footerFontFamily = font.family();
    // A font sized in pixels reports no point size (-1), so the section's footer size is then left
    // as it was.
    if (font.pointSizeF() > 0)
        section.footerFontSizePt = font.pointSizeF();
    // The page number sits in the middle of the bottom margin, as on screen.
    section.footerDistancePt = setup.marginsPt.bottom() / 2;
    return section;
}

bool DocxExport::writeFile(const rt::PagedDocument& pages, const QString& path)
{
    rt::DocxWriter writer;
    writer.setSection(section(pages));
    rt::DocxProperties properties;
    properties.application = QStringLiteral("ЗИВ Веленор 1.0");
    properties.created = QDateTime::currentDateTimeUtc();
    writer.setProperties(properties);
    const bool ok = writer.writeFile(pages.document(), path);
    // The error is cleared on success, so errorString describes the latest call.
    m_error = ok ? QString() : writer.errorString();
    return ok;
}
