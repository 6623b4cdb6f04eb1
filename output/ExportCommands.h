#pragma once

#include "OfficeConverter.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class Dialogs;
class QWidget;

namespace rt {
class PagedDocument;
}

// The export commands of the main window: Word export (DOCX, or another
// word-processing format through LibreOffice) and PDF export of the general
// view. Both compose the general view first, ask for the file, write it with
// the wait cursor and open the result with the desktop.
class ExportCommands : public QObject
{
    Q_OBJECT

public:
    using Compose = std::function<void()>;
    using Pages = std::function<const rt::PagedDocument&()>;

    static inline const QString kDocxFilter = QStringLiteral("Документ Word (*.docx)");
    static inline const QString kPdfFilter = QStringLiteral("Файл PDF (*.pdf)");

    // `compose` rebuilds the general view; `pages` gives it as laid out.
    ExportCommands(Dialogs& dialogs, Compose compose, Pages pages, QWidget* window);

    void setOfficeConverter(const OfficeConverter& converter) { m_converter = converter; }

    // Word export.
    void exportWord();
    // PDF export.
    void exportPdf();

    // The file types of the Word export, DOCX first.
    QStringList exportFilters() const;
    // The type chosen at the last Word export (kept for the next one).
    QString lastExportFilter() const { return m_lastFilter; }
    // The name chosen at the last PDF export (offered at the next one).
    QString lastPdfName() const { return m_lastPdfName; }

private:
    bool confirmReplace(const QString& path);
    void saveFailed(const QString& detail);

    Dialogs& m_dialogs;
    Compose m_compose;
    Pages m_pages;
    QWidget* m_window;
    OfficeConverter m_converter;
    QString m_lastFilter = kDocxFilter;
    QString m_lastPdfName;
};
