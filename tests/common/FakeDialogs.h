#pragma once

#include "desktop/Dialogs.h"

#include <QList>
#include <QUrl>

#include <deque>
#include <functional>

// A scripted stand-in for the real dialogs: every call is recorded, and
// answers are taken in order from queues that the test fills. A call with no
// queued answer fails the test (QFAIL-like message through qWarning) and gets
// a cancelling answer, so a forgotten question cannot hang or pass silently.
class FakeDialogs : public Dialogs
{
public:
    struct MessageCall
    {
        Icon icon;
        QString caption;
        QString text;
        QMessageBox::StandardButtons buttons;
    };
    struct FileCall
    {
        bool save;
        FileRequest request;
    };

    // Answers, consumed in order.
    std::deque<QMessageBox::StandardButton> messageAnswers;
    std::deque<std::optional<FileAnswer>> fileAnswers;
    // Each handler gets the prepared dialog, may fill it, and returns its result code.
    std::deque<std::function<int(QDialog*)>> dialogHandlers;

    // What was asked.
    QList<MessageCall> messages;
    QList<FileCall> files;
    QList<QString> execClasses; // metaObject()->className() of each dialog run
    QList<QUrl> openedUrls;
    int unexpectedCalls = 0; // calls that found no queued answer

    // Answer every message box with the same button instead of failing.
    std::optional<QMessageBox::StandardButton> defaultMessageAnswer;

    QMessageBox::StandardButton message(QWidget* parent, Icon icon, const QString& caption,
                                        const QString& text, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    std::optional<FileAnswer> openFile(QWidget* parent, const FileRequest& request) override;
    std::optional<FileAnswer> saveFile(QWidget* parent, const FileRequest& request) override;
    int exec(QDialog* dialog) override;
    bool openUrl(const QUrl& url) override;

    // Convenience for assertions.
    QString lastMessageText() const { return messages.isEmpty() ? QString() : messages.constLast().text; }
};
