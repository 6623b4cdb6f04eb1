#pragma once

#include "richtext/model/Document.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Helpers of the output tests: small documents whose pages are easy to tell
// apart, and what poppler's tools say about a PDF.
namespace outfix {

// `count` pages; page N holds the single line "Лист N" (N from 1).
rt::Document numberedPages(int count);

// Runs a program (arguments as a list), returns its standard output.
QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr,
            QString* standardError = nullptr);

struct PdfInfo
{
    int pages = 0;
    QSizeF sizePt; // of the first page
    QString version;
};
PdfInfo pdfInfo(const QString& pdf);
// The text of one page (from 1).
QString pdfPageText(const QString& pdf, int page);
// Its lines, trimmed, without empty ones.
QStringList pdfPageLines(const QString& pdf, int page);
// Numbers N of the "Лист N" lines, page by page.
QList<int> sheetOrder(const QString& pdf);
// The "emb" column of pdffonts, one entry per font.
QStringList embeddedFlags(const QString& pdf);

// The words of a PDF with their boxes (points, from the page's top left),
// page by page, as pdftotext -bbox gives them.
struct PdfWord
{
    QRectF box;
    QString text;
};
struct PdfPage
{
    QSizeF sizePt;
    QList<PdfWord> words;
};
QList<PdfPage> pdfWords(const QString& pdf);

// Whether a tool is missing; under CI (variable CI set) a missing tool is a
// failure, elsewhere the test is skipped.
bool missing(const QString& tool);

} // namespace outfix

#define OUTFIX_REQUIRE(tool, package)                                                                        \
    do {                                                                                                     \
        if (outfix::missing(QStringLiteral(tool))) {                                                         \
            if (qEnvironmentVariableIsSet("CI"))                                                             \
                QFAIL(tool " is not installed (Debian package " package ")");                                \
            QSKIP(tool " is not installed (Debian package " package ")");                                    \
        }                                                                                                    \
    } while (false)
