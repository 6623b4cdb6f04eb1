/*
 * Checks the update server for a newer update number and offers the download. run() fetches the
 * list file through GetInetFile while a wait cursor is shown and the About box is disabled. It
 * then parses a number from the list and compares it with kUpdateNumber. On a confirmed offer it
 * shows the download window and closes the About box. abort() cancels the fetch through the
 * transfer pointer delivered by the running callback. StartupCheck and setCheckOnStart keep the
 * menu item in step with the setting.
 */
#include "UpdateCheck.h"

#include "DownloadUpdate.h"
#include "GetInetFile.h"
#include "UpdateNames.h"
#include "formats/UpdateList.h"

#include "desktop/Dialogs.h"
#include "platform/AppPaths.h"
#include "services/Settings.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QWidget>

namespace {

// Restores the cursor and the About box on every way out of a check.
class BusyScope
{
public:
    // The box's earlier enabled state is saved, so a box that was already disabled stays disabled.
    // The QPointer avoids touching a box deleted during the wait.
    explicit BusyScope(QWidget* about) : m_about(about)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (m_about) {
            m_wasEnabled = m_about->isEnabled();
            m_about->setEnabled(false);
        }
    }
    ~BusyScope()
    {
        if (m_about)
            m_about->setEnabled(m_wasEnabled);
        QApplication::restoreOverrideCursor();
    }

private:
    QPointer<QWidget> m_about;
    bool m_wasEnabled = true;
};

} // namespace

UpdateCheck::UpdateCheck(Dialogs& dialogs, const ProgramConfig& config, TForm10* downloadWindow,
                         QObject* parent)
    : QObject(parent), m_dialogs(dialogs), m_config(config), m_download(downloadWindow)
{}

std::optional<qint64> UpdateCheck::parseUpdateList(const QByteArray& content)
{
    return UpdateList::number(content);
}

QWidget* UpdateCheck::messageParent() const
{
    // Dialogs attach to the About box while it is visible, otherwise to its parent, and otherwise
    // to no window.
    if (m_about && m_about->isVisible())
        return m_about;
    return m_about ? m_about->parentWidget() : nullptr;
}

void UpdateCheck::showError()
{
    m_dialogs.message(messageParent(), Dialogs::Icon::Critical, QStringLiteral("Ошибка проверки обновлений"),
                      QStringLiteral("В процессе проверки обновлений возникла ошибка. Проверьте, есть ли "
                                     "соединение с интернетом."));
}

UpdateCheck::Outcome UpdateCheck::run(bool silent)
{
    if (m_running)
        return Outcome::Busy;
    m_running = true;
    m_aborted = false;
    // The fetch and the dialogs run nested event loops, in which this object may be deleted. After
    // each wait, self is checked before any member is touched.
    QPointer<UpdateCheck> self(this);

    const QString localCopy = AppPaths::userTmpDir() + UpdateNames::listFile();
    InetFileOptions options;
    options.extraCaCertificates = m_config.updateCaCertificates();
    options.timeoutMs = m_timeoutMs;
    options.maxBytes = kMaxListSize;
    // The callback stores the transfer, or nullptr once it has ended, so abort() can reach it only
    // while it runs.
    options.running = [self](SecureTransfer* transfer) {
        if (self)
            self->m_transfer = transfer;
    };

    SecureTransfer::Error error = SecureTransfer::Error::None;
    bool downloaded = false;
    {
        // The inner scope ends the busy state before any message appears, so the cursor and the
        // About box are restored first.
        BusyScope busy(m_about);
        downloaded =
            GetInetFile(m_config.updateUrl(UpdateNames::listPath()).toString(), localCopy, options, &error);
    }
    if (!self)
        return Outcome::Aborted;
    m_running = false;
    // m_aborted also covers an abort() that came too late to cancel the transfer; in both cases no
    // message is shown.
    if (error == SecureTransfer::Error::Canceled || m_aborted)
        return Outcome::Aborted;
    if (!downloaded) {
        showError();
        return Outcome::Failed;
    }

    QByteArray content;
    {
        QFile file(localCopy);
        // If the file cannot be opened, the content stays empty; at most kMaxListSize bytes are
        // read.
        if (file.open(QIODevice::ReadOnly))
            content = file.read(kMaxListSize);
    }
    QFile::remove(localCopy);

    const std::optional<qint64> number = parseUpdateList(content);
    if (!number) {
        showError();
        return Outcome::Failed;
    }
    // Example: with a listed number of 7 and a kUpdateNumber of 7, there is no update; only a
    // larger number leads to the question.
    if (*number <= kUpdateNumber) {
        if (!silent)
            m_dialogs.message(messageParent(), Dialogs::Icon::Information,
                              QStringLiteral("Проверка обновлений"),
                              QStringLiteral("В настоящий момент обновлений нет."));
        return Outcome::NoUpdate;
    }
    const auto answer = m_dialogs.message(
        messageParent(), Dialogs::Icon::Question, QStringLiteral("Подтверждение обновления"),
        QStringLiteral("Вышло обновление программы \"Веленор\". Выполнить установку обновления?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // self is checked again because the question dialog runs its own event loop.
    if (answer != QMessageBox::Yes || !self)
        return Outcome::Declined;
    if (m_download) {
        m_download->show();
        m_download->raise();
    }
    if (m_about)
        m_about->close();
    return Outcome::Accepted;
}

void UpdateCheck::abort()
{
    if (!m_running)
        return;
    // Setting the flag makes run() return Aborted even if the transfer ended before the cancel
    // reached it.
    m_aborted = true;
    if (m_transfer)
        m_transfer->cancel();
}

bool UpdateCheck::StartupCheck(const Settings& settings, QAction* checkOnStartItem, bool check)
{
    const bool enabled = settings.autoVerUpdate();
    if (checkOnStartItem)
        checkOnStartItem->setChecked(enabled);
    // A silent run hides only the "no update" note; errors and the update question are still
    // shown.
    if (enabled && check)
        run(true);
    return enabled;
}

bool UpdateCheck::setCheckOnStart(Settings& settings, bool on, QAction* checkOnStartItem)
{
    if (settings.setAutoVerUpdate(on))
        return true;
    // When saving fails, the menu item is set back to the opposite of the requested state.
    if (checkOnStartItem)
        checkOnStartItem->setChecked(!on);
    return false;
}
