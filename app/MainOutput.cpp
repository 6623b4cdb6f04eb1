// The main window's output commands: export, print preview, page setup and
// printing of the general view.

#include "Main.h"

#include "MainCommands.h"
#include "card/GeneralView.h"
#include "desktop/Dialogs.h"
#include "output/ExportCommands.h"
#include "output/PageSetupDialog.h"
#include "output/PrintCommand.h"
#include "output/PrintPreview.h"
#include "richtext/widgets/PagedView.h"

#include <QAction>

void TForm1::CreateOutputWindows()
{
    Form5 = new TForm5(this);
    Form5->setPages(&generalView->SRichViewEdit1->pagedDocument());
    connect(Form5, &TForm5::printRequested, this, &TForm1::printCard);
    connect(Form5, &TForm5::pageSetupRequested, this, &TForm1::showPageSetup);

    m_exportCommands = new ExportCommands(
        m_dialogs, [this] { m_card->UpdateScaleRichView(); },
        [this]() -> const rt::PagedDocument& { return generalView->SRichViewEdit1->pagedDocument(); }, this);
    m_printCommand = std::make_unique<PrintCommand>(m_dialogs, this);
}

void TForm1::ConnectOutputCommands()
{
    using C = MainCommands;
    const auto wire = [this](C::Id id, void (TForm1::*work)()) {
        QAction* action = m_commands->action(id);
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, work);
    };
    wire(C::ExportWord, &TForm1::exportWord);
    wire(C::ExportWordButton, &TForm1::exportWord);
    // A click on the export button itself is the Word export; its arrow
    // opens the drop-down menu.
    wire(C::ExportButton, &TForm1::exportWord);
    wire(C::ExportPdf, &TForm1::exportPdf);
    wire(C::ExportPdfButton, &TForm1::exportPdf);
    wire(C::Preview, &TForm1::showPrintPreview);
    wire(C::PageSetup, &TForm1::showPageSetup);
    wire(C::Print, &TForm1::printCard);
}

void TForm1::exportWord()
{
    m_exportCommands->exportWord();
}

void TForm1::exportPdf()
{
    m_exportCommands->exportPdf();
}

void TForm1::showPrintPreview()
{
    m_card->UpdateScaleRichView();
    generalView->SRichViewEdit1->toggleDisplayMode();
    Form5->showPreview();
}

void TForm1::showPageSetup()
{
    if (PageSetupDialog::run(m_dialogs, *generalView->SRichViewEdit1, this))
        pageSetupChanged();
}

void TForm1::pageSetupChanged()
{
    // The general view reports the change to the card. Taken into the page
    // settings at once: a composition for export or preview before the
    // general view tab is next hidden would otherwise lay the pages out on
    // the old settings again.
    m_card->InitSetPaper(false);
    if (Form5->isVisible())
        Form5->FormShow();
}

void TForm1::printCard()
{
    // The general view as last composed.
    m_printCommand->run(generalView->SRichViewEdit1->pagedDocument());
}
