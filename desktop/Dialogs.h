#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QDialog;
class QWidget;

// Everything the program asks of the user through a dialog, and every
// document or address it hands to the desktop, goes through this interface.
// The product uses QtDialogs; tests answer through a scripted fake.
class Dialogs
{
public:
    enum class Icon { None, Information, Warning, Critical, Question };

    struct FileRequest
    {
        QString caption;
        QString directory;
        QString fileName;       // preselected name (may be a full path)
        QStringList filters;    // "Технологическая карта (*.svk)", ...
        QString selectedFilter; // one of `filters`
        QString defaultSuffix;  // without the dot
        bool confirmOverwrite = true;
    };

    struct FileAnswer
    {
        QString path;
        QString selectedFilter;
    };

    virtual ~Dialogs() = default;

    // A message box with the given caption, text, icon and standard buttons;
    // returns the button pressed (Escape or the close box give the Cancel,
    // No or default button as Qt does).
    virtual QMessageBox::StandardButton
    message(QWidget* parent, Icon icon, const QString& caption, const QString& text,
            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) = 0;

    // Nothing when the user cancels.
    virtual std::optional<FileAnswer> openFile(QWidget* parent, const FileRequest& request) = 0;
    virtual std::optional<FileAnswer> saveFile(QWidget* parent, const FileRequest& request) = 0;

    // Runs any prepared modal dialog (own dialogs and Qt's font, colour, print
    // and page setup dialogs) and returns its result code.
    virtual int exec(QDialog* dialog) = 0;

    // Opens a document or an address with the desktop.
    virtual bool openUrl(const QUrl& url) = 0;

    bool openLocalFile(const QString& path) { return openUrl(QUrl::fromLocalFile(path)); }
};

// The real dialogs of Qt.
class QtDialogs : public Dialogs
{
public:
    QMessageBox::StandardButton message(QWidget* parent, Icon icon, const QString& caption,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    std::optional<FileAnswer> openFile(QWidget* parent, const FileRequest& request) override;
    std::optional<FileAnswer> saveFile(QWidget* parent, const FileRequest& request) override;
    int exec(QDialog* dialog) override;
    bool openUrl(const QUrl& url) override;
};
