/*
 * Builds a main window wired to the fake dialogs. The constructor creates the shell extension key
 * first; create builds the window once, and start shows it and waits up to ten seconds for
 * firstShown.
 */
#include "MainWindowFixture.h"

#include "app/ShellIntegration.h"
#include "platform/KeyStore.h"

#include <QSignalSpy>
#include <QTabWidget>

MainWindowFixture::MainWindowFixture()
{
    KeyStore().createKey(QString::fromLatin1(ShellIntegration::kExtensionKey));
}

MainWindowFixture::~MainWindowFixture() = default;

TForm1& MainWindowFixture::create(TForm1::Options options)
{
    // Later calls ignore their options and return the existing window.
    if (!w)
        w = std::make_unique<TForm1>(dialogs, std::move(options));
    return *w;
}

bool MainWindowFixture::start()
{
    create();
    // The spy is attached before show, so a signal emitted during show is not missed.
    QSignalSpy shown(w.get(), &TForm1::firstShown);
    w->show();
    return shown.wait(10000);
}

void MainWindowFixture::userOpensTab(int index) const
{
    w->PageControl1->setCurrentIndex(index);
}

QAction* MainWindowFixture::command(MainCommands::Id id) const
{
    return w->commands()->action(id);
}
