#pragma once

#include <QList>
#include <QString>

class Dialogs;
class QPrinter;
class QWidget;

namespace rt {
class PagedDocument;
}

// Printing of the general view: the print dialog with page range, copies
// and collation, then the pages painted by the one page painter. The
// program repeats and collates the copies itself and sets the printer's own
// copy count back to 1, so every driver prints the same sheets.
class PrintCommand
{
public:
    // What to print: pages `from` to `to` (from 1), `copies` times.
    struct Job
    {
        int from = 1;
        int to = 1;
        int copies = 1;
        bool collate = true;
    };

    PrintCommand(Dialogs& dialogs, QWidget* parent);

    // The print command on the default printer. Nothing happens when there
    // are no pages.
    void run(const rt::PagedDocument& pages);
    // The same on a given printer; true when something was printed.
    bool run(const rt::PagedDocument& pages, QPrinter& printer);

    // The pages (from 0) in the order they go to the printer.
    static QList<int> pageOrder(const Job& job);
    // Prints the job; each page is scaled to the sheet and centred on it.
    static bool print(const rt::PagedDocument& pages, QPrinter& printer, const Job& job,
                      QString* error = nullptr);

private:
    Dialogs& m_dialogs;
    QWidget* m_parent;
};
