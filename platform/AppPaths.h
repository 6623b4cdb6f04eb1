#pragma once

#include <QString>

// Where the program keeps its shared data and the user's private files.
//
// The all-users root comes from ALLUSERSPROFILE (as on Windows) or /var/lib;
// the data directory "ЗИВ Веленор" below it is created by the installation,
// never by the program. The user's temporary, configuration and cache
// folders follow the XDG base directory rules and are private (0700).
class AppPaths
{
public:
    static QString dataDirName();  // "ЗИВ Веленор"
    static QString allUsersRoot(); // no trailing separator
    static QString dataDir();      // with trailing separator
    static QString dataFile(const QString& relative);

    // The user's private temporary directory, created when missing (mode 0700),
    // with its trailing separator. It survives a reboot, unlike /tmp.
    static QString userTmpDir();
    // The same folder's path, without creating anything (the uninstaller).
    static QString userTmpDirPath();
    static QString userConfigDir(); // XDG config home + "/ЗИВ Веленор/", created (0700)
    static QString userCacheDir();  // XDG cache home + "/ЗИВ Веленор/", created (0700)

    // The user's documents folder (the XDG documents folder when it
    // exists, else the home folder), with its trailing separator.
    static QString userDocumentsDir();

    // Plain XDG homes (no program folder appended, nothing created).
    static QString xdgConfigHome();
    static QString xdgCacheHome();
    static QString xdgDataHome();

    // Creates a directory and its parents; the last component gets mode 0700.
    static bool ensurePrivateDir(const QString& path);
};
