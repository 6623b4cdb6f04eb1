#pragma once

#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "app/Main.h"
#include "app/MainCommands.h"

#include <QString>

#include <memory>

class QAction;

// The editor's main window in a private world: its own data directory, home
// and temporary folder (TestEnv), every dialog answered by FakeDialogs, and
// the card extension registered, so that start-up asks nothing. The window
// is made by `create` (or `start`), so that a test can prepare the world
// first: start-up reads the data directory and the settings.
class MainWindowFixture
{
public:
    MainWindowFixture();
    virtual ~MainWindowFixture();

    TestEnv env;
    FakeDialogs dialogs;
    std::unique_ptr<TForm1> w;

    // Makes the window unless it exists.
    TForm1& create(TForm1::Options options = {});
    // Makes the window unless it exists, shows it and waits for its
    // first-shown step; false when that step did not run.
    bool start();

    // A tab change as the user makes it.
    void userOpensTab(int index) const;
    // A main menu item by its role.
    QAction* command(MainCommands::Id id) const;
    template <typename T> T* find(const char* name) const
    {
        return w->findChild<T*>(QString::fromLatin1(name));
    }
};
