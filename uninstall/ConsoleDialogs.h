#pragma once

#include "desktop/Dialogs.h"

// Dialogs for the uninstaller's command-line modes, which may run without a
// display: messages go to the standard error stream, questions get their
// default answer, and nothing is opened.
class ConsoleDialogs : public Dialogs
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
