/*
 * Implements Dialogs for runs without a display: each message is printed to standard error as
 * "caption: text" and answered at once without asking, file requests come back empty, dialogs come
 * back rejected, and no URL is opened.
 */
#include "ConsoleDialogs.h"

#include <QDialog>

#include <cstdio>

QMessageBox::StandardButton ConsoleDialogs::message(QWidget*, Icon, const QString& caption,
                                                    const QString& text, QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton)
{
    std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
    // A given default wins. Otherwise the first of Ok, No and Cancel found in buttons is returned,
    // so Yes|No with no default answers No. When none of them is offered, NoButton is returned.
    if (defaultButton != QMessageBox::NoButton)
        return defaultButton;
    for (const auto b : {QMessageBox::Ok, QMessageBox::No, QMessageBox::Cancel}) {
        if (buttons & b)
            return b;
    }
    return QMessageBox::NoButton;
}

std::optional<Dialogs::FileAnswer> ConsoleDialogs::openFile(QWidget*, const FileRequest&)
{
    return std::nullopt;
}

std::optional<Dialogs::FileAnswer> ConsoleDialogs::saveFile(QWidget*, const FileRequest&)
{
    return std::nullopt;
}

int ConsoleDialogs::exec(QDialog*)
{
    return QDialog::Rejected;
}

bool ConsoleDialogs::openUrl(const QUrl&)
{
    return false;
}
