/*
 * Prints a paged document through a QPrinter and does copies and collation itself. run starts the
 * printer from the document's page setup, shows the print dialog, and reads range, copies and
 * collation back into a Job. It then sets the printer's copy count to 1 and calls print. pageOrder
 * expands a job into the zero-based page indexes in printing order. print paints each of them on
 * its own printer page, scaled to the sheet and centred.
 */
#include "PrintCommand.h"

#include "desktop/Dialogs.h"
#include "richtext/layout/PagedDocument.h"

#include <QApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

PrintCommand::PrintCommand(Dialogs& dialogs, QWidget* parent) : m_dialogs(dialogs), m_parent(parent) {}

QList<int> PrintCommand::pageOrder(const Job& job)
{
    QList<int> order;
    // Example: pages 2 to 3, two copies. Collated gives 1,2,1,2; uncollated gives 1,1,2,2. A first
    // page below 1, an end before the start or no copies gives an empty list.
    if (job.from < 1 || job.to < job.from || job.copies < 1)
        return order;
    if (job.collate) {
        for (int copy = 0; copy < job.copies; ++copy)
            for (int page = job.from; page <= job.to; ++page)
                order << page - 1;
    } else {
        for (int page = job.from; page <= job.to; ++page)
            for (int copy = 0; copy < job.copies; ++copy)
                order << page - 1;
    }
    return order;
}

bool PrintCommand::print(const rt::PagedDocument& pages, QPrinter& printer, const Job& job, QString* error)
{
    const int count = pages.pageCount();
    Job clamped = job;
    // Example with 5 pages: a job of 4..9 becomes 4..5, and a start of 0 becomes 1. max(count, 1)
    // keeps clamp's lower bound no higher than its upper one when there are no pages, and order is
    // forced empty then.
    clamped.from = std::clamp(job.from, 1, std::max(count, 1));
    clamped.to = std::clamp(job.to, clamped.from, std::max(count, 1));
    const QList<int> order = count > 0 ? pageOrder(clamped) : QList<int>();
    if (order.isEmpty())
        return false;

    // Full-page mode puts the painter's origin at the paper's corner, matching the paper rectangle
    // in device pixels used for placement below.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        if (error)
            *error = QStringLiteral("Не удалось начать печать.");
        return false;
    }
    const QRectF sheet = printer.paperRect(QPrinter::DevicePixel);
    const QSizeF pageSize = pages.pageSizePt();
    for (qsizetype i = 0; i < order.size(); ++i) {
        // begin already opened the first page, so a new page is requested before every page but
        // the first. On refusal the painter is ended before returning.
        if (i > 0 && !printer.newPage()) {
            painter.end();
            if (error)
                *error = QStringLiteral("Принтер не принял следующую страницу.");
            return false;
        }
        // The whole page, as large as the sheet allows, in the middle of it.
        const QSizeF fitted = pageSize.scaled(sheet.size(), Qt::KeepAspectRatio);
        const QRectF target(QPointF(sheet.left() + (sheet.width() - fitted.width()) / 2,
                                    sheet.top() + (sheet.height() - fitted.height()) / 2),
                            fitted);
        pages.paintPage(&painter, order.at(i), target);
    }
    // The result of ending the painter becomes the result of the job; a failure at this point
    // leaves error unset.
    return painter.end();
}

bool PrintCommand::run(const rt::PagedDocument& pages, QPrinter& printer)
{
    const int count = pages.pageCount();
    if (count == 0)
        return false;

    // The sheet of the general view's page unless the user picks another.
    const rt::PageSetup& setup = pages.pageSetup();
    // The document's paper and orientation are the dialog's starting values. The range starts as
    // all pages 1..count, collated.
    printer.setPageSize(setup.paper);
    printer.setPageOrientation(setup.orientation);
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(1, count);
    printer.setCollateCopies(true);

    QPrintDialog dialog(&printer, m_parent);
    dialog.setWindowTitle(QStringLiteral("Печать"));
    dialog.setMinMax(1, count);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange |
                      QAbstractPrintDialog::PrintCollateCopies | QAbstractPrintDialog::PrintShowPageSize);
    if (m_dialogs.exec(&dialog) != QDialog::Accepted)
        return false;

    Job job;
    job.copies = std::max(1, printer.copyCount());
    job.collate = printer.collateCopies();
    // Copies are already repeated in the page order. Leaving the printer's own count in place
    // would multiply them a second time.
    printer.setCopyCount(1);
    // A page range whose end lies before its start is narrowed to the single start page. Any other
    // choice prints every page.
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        job.from = printer.fromPage();
        job.to = std::max(printer.fromPage(), printer.toPage());
    } else {
        job.from = 1;
        job.to = count;
    }

    QString error;
    bool printed = false;
    {
        // print returns normally on every failure, so the cursor is always restored.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        printed = print(pages, printer, job, &error);
        QApplication::restoreOverrideCursor();
    }
    // A message appears only when print gave a reason. An empty page order or a failure while
    // ending returns false silently.
    if (!printed && !error.isEmpty())
        m_dialogs.message(m_parent, Dialogs::Icon::Critical, QStringLiteral("Ошибка"), error);
    return printed;
}

void PrintCommand::run(const rt::PagedDocument& pages)
{
    if (pages.pageCount() == 0)
        return;
    QPrinter printer(QPrinter::HighResolution);
    run(pages, printer);
}
