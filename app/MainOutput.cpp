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
    connect(Form5, &TForm5::printRequested, this, &TForm1::N9Click);
    connect(Form5, &TForm5::pageSetupRequested, this, &TForm1::N23Click);

    m_exportCommands = new ExportCommands(
        m_dialogs, [this] { m_card->UpdateScaleRichView(); },
        [this]() -> const rt::PagedDocument& { return generalView->SRichViewEdit1->pagedDocument(); }, this);
    m_printCommand = std::make_unique<PrintCommand>(m_dialogs, this);
}

void TForm1::ConnectOutputCommands()
{
    const auto wire = [this](QAction* action, void (TForm1::*handler)()) {
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, handler);
    };
    wire(m_commands->MicrosoftOfficeWord1, &TForm1::MicrosoftOfficeWord1Click);
    wire(m_commands->ExportWord1, &TForm1::MicrosoftOfficeWord1Click);
    // A click on the export button itself is the Word export; its arrow
    // opens the drop-down menu.
    wire(m_commands->ExportButtonAction, &TForm1::MicrosoftOfficeWord1Click);
    wire(m_commands->PDF2, &TForm1::PDF2Click);
    wire(m_commands->ExportPdf1, &TForm1::PDF2Click);
    wire(m_commands->N8, &TForm1::N8Click);
    wire(m_commands->N23, &TForm1::N23Click);
    wire(m_commands->N9, &TForm1::N9Click);
}

void TForm1::MicrosoftOfficeWord1Click()
{
    m_exportCommands->MicrosoftOfficeWord1Click();
}

void TForm1::PDF2Click()
{
    m_exportCommands->PDF2Click();
}

void TForm1::N8Click()
{
    m_card->UpdateScaleRichView();
    generalView->SRichViewEdit1->toggleDisplayMode();
    Form5->showPreview();
}

void TForm1::N23Click()
{
    if (PageSetupDialog::run(m_dialogs, *generalView->SRichViewEdit1, this))
        SRVEFilesrvActionPageSetup1Change();
}

void TForm1::SRVEFilesrvActionPageSetup1Change()
{
    // The general view reports the change to the card. Taken into the page
    // settings at once: a composition for export or preview before the
    // general view tab is next hidden would otherwise lay the pages out on
    // the old settings again.
    m_card->InitSetPaper(false);
    if (Form5->isVisible())
        Form5->FormShow();
}

void TForm1::N9Click()
{
    // The general view as last composed.
    m_printCommand->run(generalView->SRichViewEdit1->pagedDocument());
}
