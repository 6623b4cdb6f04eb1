/*
 * Lets a user open an editor's hyperlinks with Ctrl+click. The constructor installs this object as
 * an event filter on every surface the editor reports and turns on mouse tracking, so moves arrive
 * without a held button. A Ctrl+left press over an anchor is consumed and passed to open. open
 * checks the target with HyperlinkDialog::isOpenable and either shows a warning or calls
 * Dialogs::openUrl. Mouse moves only switch the cursor and are never consumed. m_handShownOn
 * remembers which surface shows the hand, so the cursor changes only on a transition.
 */
#include "richtext/widgets/LinkOpener.h"

#include "desktop/Dialogs.h"
#include "richtext/widgets/EditorTarget.h"
#include "richtext/widgets/HyperlinkDialog.h"

#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

namespace rt {

LinkOpener::LinkOpener(EditorTarget& target, Dialogs& dialogs, QObject* parent)
    : QObject(parent), m_target(target), m_dialogs(dialogs)
{
    for (QWidget* w : target.linkSurfaces()) {
        w->installEventFilter(this);
        w->setMouseTracking(true);
    }
}

bool LinkOpener::open(const QString& href)
{
    const QUrl url(href, QUrl::TolerantMode);
    if (!HyperlinkDialog::isOpenable(url)) {
        m_dialogs.message(m_target.widget(), Dialogs::Icon::Warning, HyperlinkDialog::caption(),
                          refusedText(href));
        return false;
    }
    return m_dialogs.openUrl(url);
}

bool LinkOpener::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Presses without Ctrl, or with another button, pass through, so ordinary clicks still
        // place the caret and start selections.
        if (e->button() != Qt::LeftButton || !(e->modifiers() & Qt::ControlModifier))
            return false;
        const QString href = m_target.anchorAt(w, e->position().toPoint());
        if (href.isEmpty())
            return false;
        open(href);
        // The press is consumed even when open refuses the link, so the editor does not also act
        // on that click.
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Requiring no held button keeps the hand from showing during a Ctrl+drag selection.
        const bool overLink = (e->modifiers() & Qt::ControlModifier) && e->buttons() == Qt::NoButton &&
                              !m_target.anchorAt(w, e->position().toPoint()).isEmpty();
        if (overLink && m_handShownOn != w) {
            w->setCursor(Qt::PointingHandCursor);
            m_handShownOn = w;
        } else if (!overLink && m_handShownOn == w) {
            w->setCursor(Qt::IBeamCursor);
            m_handShownOn = nullptr;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace rt
