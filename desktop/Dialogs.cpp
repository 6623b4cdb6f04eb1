/*
 * Implements the dialog interface with real Qt widgets. A message box is built from the
 * interface's icon, buttons and default button. Opening and saving share one file-dialog routine
 * that differs only in accept mode and file mode. Running a prepared dialog and opening an address
 * are passed straight to Qt.
 */
#include "Dialogs.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>

namespace {

// Maps the interface's icon to Qt's; Icon::None leaves the switch and becomes NoIcon.
QMessageBox::Icon qtIcon(Dialogs::Icon icon)
{
    switch (icon) {
    case Dialogs::Icon::Information:
        return QMessageBox::Information;
    case Dialogs::Icon::Warning:
        return QMessageBox::Warning;
    case Dialogs::Icon::Critical:
        return QMessageBox::Critical;
    case Dialogs::Icon::Question:
        return QMessageBox::Question;
    case Dialogs::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Builds a modal file dialog from the request, applying only the request fields that are set.
// Returns nothing when the user cancels or no file is selected.
std::optional<Dialogs::FileAnswer> runFileDialog(QWidget* parent, const Dialogs::FileRequest& request,
                                                 QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, request.caption, request.directory);
    dialog.setAcceptMode(mode);
    // Opening accepts only an existing file; saving accepts any name, including a new one.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilters(request.filters);
    if (!request.selectedFilter.isEmpty())
        dialog.selectNameFilter(request.selectedFilter);
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.confirmOverwrite)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // The answer takes the first selected file with the filter in effect at that moment, which may
    // differ from request.selectedFilter.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return Dialogs::FileAnswer{dialog.selectedFiles().constFirst(), dialog.selectedNameFilter()};
}

} // namespace

QMessageBox::StandardButton QtDialogs::message(QWidget* parent, Icon icon, const QString& caption,
                                               const QString& text, QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(qtIcon(icon), caption, text, buttons, parent);
    // With NoButton, Qt picks the default button itself.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // The box holds only standard buttons, so the result code of exec() is one of them.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

std::optional<Dialogs::FileAnswer> QtDialogs::openFile(QWidget* parent, const FileRequest& request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptOpen);
}

std::optional<Dialogs::FileAnswer> QtDialogs::saveFile(QWidget* parent, const FileRequest& request)
{
    return runFileDialog(parent, request, QFileDialog::AcceptSave);
}

int QtDialogs::exec(QDialog* dialog)
{
    return dialog->exec();
}

bool QtDialogs::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}
