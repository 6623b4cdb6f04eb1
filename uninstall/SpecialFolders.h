#pragma once

#include <QString>

// The shell's special folders of the current user, answered on Linux from
// the XDG locations: the applications menu folder stands for the Start menu
// programs, the XDG desktop folder for the desktop, the XDG autostart folder
// for the start-up folder. Folders that have no Linux counterpart are unknown
// (an empty path), as the shell answers for a folder it does not have.
class SpecialFolders
{
public:
    // Shell special-folder numbers.
    enum Id : int {
        Desktop = 0x0000,          // CSIDL_DESKTOP
        Programs = 0x0002,         // CSIDL_PROGRAMS
        Startup = 0x0007,          // CSIDL_STARTUP
        DesktopDirectory = 0x0010, // CSIDL_DESKTOPDIRECTORY
        AppData = 0x001a,          // CSIDL_APPDATA
        CommonAppData = 0x0023,    // CSIDL_COMMON_APPDATA
        Windows = 0x0024,          // CSIDL_WINDOWS
        System = 0x0025,           // CSIDL_SYSTEM
        Profile = 0x0028,          // CSIDL_PROFILE
    };

    // The folder's path without a trailing separator, or empty when unknown.
    static QString path(int id);

    static QString applicationsDir(); // XDG data home + "/applications"
    static QString desktopDir();      // XDG_DESKTOP_DIR of user-dirs.dirs, or ~/Desktop
    static QString autostartDir();    // XDG config home + "/autostart"
    static QString systemDir();       // where the basic system tools (rm) live
};
