#pragma once

#include "platform/InstallNames.h"

#include "platform/KeyStore.h"

#include <QString>

#include <functional>

class Dialogs;
class QWidget;

// Ties the editor into the desktop: the registration of card files (".svk")
// for the current user, so that a double click on a card opens it in the
// editor, and the help. The registration writes the program's class keys
// into the user's key store and, for the Linux desktop, a MIME type for
// "*.svk" and a desktop entry that opens cards with the editor.
class ShellIntegration
{
public:
    static constexpr const char* kExtensionKey = "\\Software\\Classes\\.svk";
    static constexpr const char* kOpenWithKey = "SOFTWARE\\Classes\\.svk\\OpenWithProgids";
    static constexpr const char* kProgId = "Sovarel.exe";
    static constexpr const char* kIconKey = "SOFTWARE\\Classes\\Sovarel.exe\\DefaultIcon";
    static constexpr const char* kOpenKey = "SOFTWARE\\Classes\\Sovarel.exe\\Shell\\Open";
    static constexpr const char* kCommandKey = "SOFTWARE\\Classes\\Sovarel.exe\\Shell\\Open\\command";
    static constexpr const char* kMimeType = InstallNames::kCardMimeType;
    static constexpr const char* kMimePackage = InstallNames::kCardMimePackage;
    static constexpr const char* kDesktopFileId = InstallNames::kDesktopFileId;

    // `dataDir`: the data directory with its trailing separator.
    // `programPath`: the editor program that the association starts.
    ShellIntegration(QString dataDir, QString programPath, Dialogs& dialogs, QWidget* parent = nullptr,
                     KeyStore keyStore = KeyStore());

    // True when the card extension's key exists for the current user, or
    // when the editor runs from the Debian package, whose desktop entry and
    // card file type already open cards for every user.
    bool ExtRegisterSystem() const;
    // Writes the association. Stops at the first write that fails, tells the
    // user and returns false.
    bool RegisterFileType();
    // The start-up offer: asks while the extension is not registered and
    // registers on Yes.
    void OfferRegistration();

    // The command value: the program's path and %1, each in double quotes.
    QString commandValue() const;
    QString iconPath() const;
    QString helpFile() const;
    // Opens the help in the browser; without one, says where the help file is.
    void OpenHelp();
    // Replaces the check for a browser (tests).
    void setWebPageCheck(std::function<bool()> check) { m_canOpenWebPages = std::move(check); }
    // dpkg's file list of the package (tests point it elsewhere).
    void setPackageFileList(const QString& path) { m_packageFileList = path; }

    KeyStore& keyStore() { return m_keys; }

private:
    bool fail(const QString& error);

    QString m_dataDir;
    QString m_program;
    Dialogs& m_dialogs;
    QWidget* m_parent;
    KeyStore m_keys;
    std::function<bool()> m_canOpenWebPages;
    QString m_packageFileList;
};
