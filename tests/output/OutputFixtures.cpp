/*
 * Runs external programs and reads what poppler's tools print about a PDF. run starts a program,
 * blocks until it ends and returns its standard output decoded as UTF-8. The PDF helpers each call
 * run with pdfinfo, pdftotext or pdffonts and pick values out of the text with regular
 * expressions, or, for word boxes, with an XML stream reader. sheetOrder pairs with numberedPages:
 * it asks pdfinfo once for the page count, then pdftotext once per page.
 */
#include "OutputFixtures.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace outfix {

rt::Document numberedPages(int count)
{
    rt::Document doc;
    for (int i = 0; i < count; ++i) {
        rt::Paragraph p;
        // No break before the first paragraph, so count 3 gives three pages, "Лист 1" to "Лист 3",
        // separated by two breaks.
        p.pageBreakBefore = i > 0;
        p.items.push_back(rt::TextItem{0, QStringLiteral("Лист %1").arg(i + 1), QString(), false});
        doc.body.push_back(p);
    }
    return doc;
}

QString run(const QString& program, const QStringList& arguments, int* exitCode, QString* standardError)
{
    QProcess process;
    process.start(program, arguments);
    // -1 waits with no timeout, so a program that never ends blocks the test.
    process.waitForFinished(-1);
    // A crash reports -1 rather than whatever exitCode() would hold.
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    if (standardError)
        *standardError = QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

PdfInfo pdfInfo(const QString& pdf)
{
    PdfInfo info;
    const QString out = run(QStringLiteral("pdfinfo"), {pdf});
    // When a line is missing, captured(1) is empty and the conversion gives 0; size and version
    // likewise stay zero or empty.
    info.pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out).captured(1).toInt();
    const auto size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
    info.sizePt = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    info.version = QRegularExpression(QStringLiteral("PDF version:\\s+(\\S+)")).match(out).captured(1);
    return info;
}

QString pdfPageText(const QString& pdf, int page)
{
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), pdf,
                QStringLiteral("-")});
}

QStringList pdfPageLines(const QString& pdf, int page)
{
    QStringList lines;
    for (const QString& line : pdfPageText(pdf, page).split(u'\n')) {
        // Trimming on both sides of the removal also strips the form feed pdftotext puts at a
        // page's end when spaces surround it.
        const QString trimmed = line.trimmed().remove(QChar(0x0c)).trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines;
}

QList<int> sheetOrder(const QString& pdf)
{
    QList<int> order;
    const int pages = pdfInfo(pdf).pages;
    static const QRegularExpression sheet(QStringLiteral("Лист (\\d+)"));
    // A page with no "Лист N" line adds 0, so the list keeps one entry per page.
    for (int page = 1; page <= pages; ++page)
        order << sheet.match(pdfPageText(pdf, page)).captured(1).toInt();
    return order;
}

QStringList embeddedFlags(const QString& pdf)
{
    QStringList flags;
    const QStringList lines = run(QStringLiteral("pdffonts"), {pdf}).split(u'\n', Qt::SkipEmptyParts);
    // Two header lines; then name, type, (encoding,) emb, sub, uni, object, id.
    static const QRegularExpression row(
        QStringLiteral("\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$"));
    // The three yes/no columns are emb, sub and uni; capture 1 is emb. Lines without that tail are
    // dropped.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const auto match = row.match(lines.at(i));
        if (match.hasMatch())
            flags << match.captured(1);
    }
    return flags;
}

QList<PdfPage> pdfWords(const QString& pdf)
{
    // pdftotext -bbox: <page width=".." height=".."> with <word xMin=".." yMin=".." xMax=".." yMax="..">.
    QList<PdfPage> pages;
    QXmlStreamReader xml(
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    while (!xml.atEnd()) {
        // Only start elements matter; a word's attributes are read before readElementText moves
        // the reader past its end tag.
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const auto number = [&](const char* name) { return a.value(QLatin1String(name)).toDouble(); };
        if (xml.name() == QLatin1String("page")) {
            pages.append(PdfPage{QSizeF(number("width"), number("height")), {}});
        } else if (xml.name() == QLatin1String("word") && !pages.isEmpty()) {
            const QRectF box(QPointF(number("xMin"), number("yMin")),
                             QPointF(number("xMax"), number("yMax")));
            pages.last().words.append(PdfWord{box, xml.readElementText()});
        }
    }
    return pages;
}

bool missing(const QString& tool)
{
    // An absolute name such as /usr/bin/python3 is checked as given; a bare name is looked up on
    // PATH.
    return QStandardPaths::findExecutable(tool).isEmpty();
}

} // namespace outfix
