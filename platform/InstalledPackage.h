#pragma once

#include <QString>

// The Debian package "sovarel" as dpkg records it: an installation from the
// package belongs to the package manager. The editor leaves the file
// association to it, and the uninstaller refuses to remove it.
class InstalledPackage
{
public:
    static QString name(); // "sovarel"
    // dpkg's list of the package's files.
    static QString fileList();
    // Whether `fileList` names `path` (compared as a clean path).
    static bool owns(const QString& fileList, const QString& path);
};
