#pragma once

#include <QObject>
#include <QPointer>

class Dialogs;
class QWidget;

namespace rt {

class EditorTarget;

// Opens hyperlinks of an editor on Ctrl+click, through Dialogs::openUrl,
// and shows the pointing hand while Ctrl is held over one. Only web, FTP
// and e-mail addresses are handed to the desktop: a document may carry any
// target, and a local program must not start from a click in a card.
class LinkOpener : public QObject
{
    Q_OBJECT

public:
    static QString refusedText(const QString& href)
    {
        return QStringLiteral("Эту ссылку нельзя открыть: %1").arg(href);
    }

    LinkOpener(EditorTarget& target, Dialogs& dialogs, QObject* parent = nullptr);

    // Opens a link as a Ctrl+click on it does; false when it was refused.
    bool open(const QString& href);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EditorTarget& m_target;
    Dialogs& m_dialogs;
    QPointer<QWidget> m_handShownOn;
};

} // namespace rt
