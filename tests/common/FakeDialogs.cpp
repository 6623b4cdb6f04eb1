/*
 * Implements the scripted dialogs. Each override first logs the call, then takes the front of its
 * own answer queue. Message boxes fall back to defaultMessageAnswer and then accept a plain
 * notice. Any other question counts as unexpected, is warned about, and gets the most cancelling
 * button it offers.
 */
#include "FakeDialogs.h"

#include <QDebug>
#include <QDialog>

QMessageBox::StandardButton FakeDialogs::message(QWidget*, Icon icon, const QString& caption,
                                                 const QString& text, QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton)
{
    messages.append(MessageCall{icon, caption, text, buttons});
    if (!messageAnswers.empty()) {
        const auto answer = messageAnswers.front();
        messageAnswers.pop_front();
        return answer;
    }
    if (defaultMessageAnswer)
        return *defaultMessageAnswer;
    if (buttons == QMessageBox::Ok || buttons == QMessageBox::NoButton)
        return QMessageBox::Ok; // a plain notice needs no scripted answer
    ++unexpectedCalls;
    qWarning().noquote() << "FakeDialogs: unexpected question:" << caption << text;
    // Cancel is preferred over No, so a Yes/No/Cancel question backs out rather than declining; a
    // question offering neither gets NoButton.
    if (buttons & QMessageBox::Cancel)
        return QMessageBox::Cancel;
    if (buttons & QMessageBox::No)
        return QMessageBox::No;
    return QMessageBox::NoButton;
}

std::optional<Dialogs::FileAnswer> FakeDialogs::openFile(QWidget*, const FileRequest& request)
{
    // A false save flag marks an open dialog in the files log, which open and save share.
    files.append(FileCall{false, request});
    if (fileAnswers.empty()) {
        ++unexpectedCalls;
        qWarning().noquote() << "FakeDialogs: unexpected open dialog:" << request.caption;
        return std::nullopt;
    }
    // openFile and saveFile draw from the one fileAnswers queue, so answers must be queued in the
    // order the dialogs are asked.
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

std::optional<Dialogs::FileAnswer> FakeDialogs::saveFile(QWidget*, const FileRequest& request)
{
    files.append(FileCall{true, request});
    if (fileAnswers.empty()) {
        ++unexpectedCalls;
        qWarning().noquote() << "FakeDialogs: unexpected save dialog:" << request.caption;
        return std::nullopt;
    }
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
}

int FakeDialogs::exec(QDialog* dialog)
{
    // The class name is logged before the queue is checked, so unexpected dialogs are recorded
    // too.
    execClasses.append(QString::fromLatin1(dialog->metaObject()->className()));
    if (dialogHandlers.empty()) {
        ++unexpectedCalls;
        qWarning().noquote() << "FakeDialogs: unexpected dialog:" << dialog->metaObject()->className();
        return QDialog::Rejected;
    }
    // The handler is popped before it runs, so a dialog it starts itself gets the next queued
    // handler.
    auto handler = std::move(dialogHandlers.front());
    dialogHandlers.pop_front();
    return handler(dialog);
}

bool FakeDialogs::openUrl(const QUrl& url)
{
    // URLs are only logged, and every call reports success.
    openedUrls.append(url);
    return true;
}
