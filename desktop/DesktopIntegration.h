#pragma once

#include <QString>
#include <QStringList>

class Dialogs;
class QWidget;

// What a Linux desktop needs, for the current user, so that a double click on
// a file of the program's own type opens it with the program: a
// shared-mime-info type with its glob and icon, and a desktop entry that
// handles the type. Everything goes below the XDG data home; nothing here
// needs administrator rights.
class DesktopIntegration
{
public:
    struct FileType
    {
        QString packageName;  // file name of the declaration, without ".xml"
        QString mimeType;     // "application/x-sovarel-card"
        QString comment;      // shown by file managers
        QString glob;         // "*.svk"
        QString subClassOf;   // "application/zip", may be empty
        QString scalableIcon; // an SVG installed as the type's icon, may be empty
    };

    struct Application
    {
        QString desktopFileId; // "sovarel.desktop"
        QString name;
        QString genericName;
        QString comment;
        QString icon;            // absolute path of a PNG or SVG, may be empty
        QString program;         // absolute path of the program
        QStringList environment; // "NAME=value" given to the program through env
        QStringList mimeTypes;
    };

    // Writes <data home>/mime/packages/<packageName>.xml and the icon.
    static bool installFileType(const FileType& type, QString* error = nullptr);
    // Writes <data home>/applications/<desktopFileId>.
    static bool installApplication(const Application& app, QString* error = nullptr);
    // Runs update-mime-database and update-desktop-database on the user's
    // folders when those tools exist; silent otherwise.
    static void refreshDatabases(Dialogs& dialogs, QWidget* parent = nullptr);

    // Whether the desktop has a program for web pages: the default
    // application of text/html (xdg-mime), $BROWSER, or the system's
    // x-www-browser / www-browser. Without one, opening a page quietly
    // does nothing.
    static bool canOpenWebPages();

    static QString mimePackagePath(const QString& packageName);
    static QString mimeIconPath(const QString& mimeType);
    static QString desktopEntryPath(const QString& desktopFileId);

    // The Exec value (before the file's own string escaping) that starts
    // `program` on one file, with `environment` set through env.
    static QString execLine(const QString& program, const QStringList& environment);
    // One argument of an Exec line, quoted when it holds a reserved character.
    static QString quoteExecArgument(const QString& argument);
    // The escapes of a desktop entry's string values (\\, \n, \t, \r, \s).
    static QString escapeDesktopString(const QString& value);
};
