/*
 * Shows the update download window and starts one download a second after it is shown. Timer1Timer
 * resets the bar and calls DownloadURL, which starts a SecureTransfer into the user's temporary
 * folder; its signals scale the bar and fill in the byte counter. When the transfer finishes,
 * onTransferFinished turns its error into a message or, on success, verifyAndOffer checks the
 * signature, strips the signature block and asks whether to install. install closes the main
 * window first and then starts the updater through m_launcher; downloadEnded is emitted after each
 * finished transfer while the window still exists.
 */
#include "DownloadUpdate.h"

#include "ScreenCentre.h"
#include "SecureTransfer.h"
#include "UpdateLauncher.h"
#include "UpdateNames.h"
#include "UpdateSignature.h"

#include "desktop/Dialogs.h"
#include "platform/AppPaths.h"

#include <QCloseEvent>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

namespace {

QString interruptedText()
{
    return QStringLiteral(
        "Загрузка обновления прервалась: сервер перестал отвечать или соединение разорвано. "
        "Файл обновления удалён, попробуйте загрузить обновление позже.");
}

} // namespace

TForm10::TForm10(Dialogs& dialogs, const ProgramConfig& config, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint |
                          Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_dialogs(dialogs), m_config(config), m_launcher(&UpdateLauncher::startDetached)
{
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("Загрузка обновления"));

    Label1 = new QLabel(QStringLiteral("Ход загрузки файла обновления программы Веленор:"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label2->setVisible(false);
    // The hidden text keeps its room, so the window does not jump.
    QSizePolicy keep = Label2->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    Label2->setSizePolicy(keep);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TForm10::Timer1Timer);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(8);
    layout->addWidget(Label1);
    layout->addWidget(ProgressBar1);
    layout->addWidget(Label2);
    setFixedSize(470, 116);
}

TForm10::~TForm10()
{
    // The transfer, a child of this window, removes a partial file itself.
    Timer1->stop();
}

QUrl TForm10::updateAddress() const
{
    return m_config.updateUrl(UpdateNames::programPath());
}

QString TForm10::targetFile()
{
    return AppPaths::userTmpDir() + UpdateNames::updateProgramFile();
}

bool TForm10::isDownloading() const
{
    return m_transfer && m_transfer->isRunning();
}

void TForm10::setVisible(bool visible)
{
    // Centred only when going from hidden to visible, so repeated show calls do not move the
    // window.
    if (visible && !isVisible())
        centreOnScreen(this);
    QWidget::setVisible(visible);
}

void TForm10::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Restoring from the task bar is not a new showing.
    if (!event->spontaneous())
        FormShow();
}

void TForm10::FormShow()
{
    // A window shown again while a transfer runs does not schedule a second download.
    if (!isDownloading())
        Timer1->start();
}

void TForm10::Timer1Timer()
{
    Timer1->stop();
    // Range and value are reset because an earlier download's onBodyStarting may have scaled the
    // range.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    Canceled = false;
    DownloadURL(updateAddress().toString());
}

void TForm10::closeEvent(QCloseEvent* event)
{
    // The transfer's resulting Canceled error ends in onTransferFinished without any message.
    Canceled = true;
    // Closed within the first second: no download may start behind the user's back.
    Timer1->stop();
    if (isDownloading())
        m_transfer->cancel();
    // Closing is always accepted, even in the middle of a download.
    event->accept();
}

void TForm10::DownloadURL(const QString& url)
{
    // Only one transfer runs at a time; a call while one runs is ignored.
    if (isDownloading())
        return;
    m_target = targetFile();

    SecureTransfer::Options options;
    options.userAgent = UpdateNames::downloadAgent();
    options.extraCaCertificates = m_config.updateCaCertificates();
    // Reads in 4096-byte blocks, stops a body larger than kMaxUpdateSize and gives up after
    // m_stallTimeoutMs without data.
    options.blockSize = 4096;
    options.maxBytes = kMaxUpdateSize;
    options.idleTimeoutMs = m_stallTimeoutMs;
    options.noCacheHeader = true;

    auto* transfer = new SecureTransfer(QUrl(url), m_target, options, this);
    m_transfer = transfer;
    connect(transfer, &SecureTransfer::bodyStarting, this, &TForm10::onBodyStarting);
    connect(transfer, &SecureTransfer::progress, this, &TForm10::onProgress);
    // Queued: the messages and the question run outside the network code.
    connect(transfer, &SecureTransfer::finished, this, &TForm10::onTransferFinished, Qt::QueuedConnection);
    transfer->start();
}

void TForm10::onBodyStarting(qint64 contentLength)
{
    m_scale = 1;
    // Divides by powers of 1024 until the length fits the bar's int range; e.g. 3221225472 bytes
    // exceeds INT_MAX (2147483647), so m_scale becomes 1024 and the range is 0 to 3145728.
    while (contentLength / m_scale > INT_MAX)
        m_scale *= 1024;
    ProgressBar1->setRange(0, int(contentLength / m_scale));
    ProgressBar1->setValue(0);
    Label2->clear();
    Label2->setVisible(true);
}

void TForm10::onProgress(qint64 received, qint64 contentLength)
{
    Label2->setText(QStringLiteral("Скачано ") + QString::number(received) + QStringLiteral(" из ") +
                    QString::number(contentLength) + QStringLiteral(" байт.."));
    // Clamped to the range, so received bytes beyond the announced length do not push the bar past
    // its end.
    ProgressBar1->setValue(int(qMin<qint64>(received / m_scale, ProgressBar1->maximum())));
}

void TForm10::onTransferFinished()
{
    // sender() tells which transfer finished; a call that did not come from a transfer is ignored.
    auto* transfer = qobject_cast<SecureTransfer*>(sender());
    if (!transfer)
        return;
    // Error and bodyStarted are read before deleteLater, and m_transfer is cleared only while it
    // still points at this transfer, so a newer one stays tracked.
    const SecureTransfer::Error error = transfer->error();
    const bool bodyStarted = transfer->bodyStarted();
    transfer->deleteLater();
    if (m_transfer == transfer)
        m_transfer = nullptr;

    // The messages below run their own event loops, during which this window may be deleted; the
    // guard keeps downloadEnded from being emitted on a destroyed object.
    QPointer<TForm10> self(this);
    switch (error) {
    case SecureTransfer::Error::None:
        Label2->setVisible(false);
        verifyAndOffer();
        break;
    case SecureTransfer::Error::Canceled:
        break;
    case SecureTransfer::Error::Session:
        plainMessage(QStringLiteral("Ошибка открытия сессии!"));
        break;
    case SecureTransfer::Error::Open:
        plainMessage(QStringLiteral("Ошибка инициализации сессии!"));
        break;
    case SecureTransfer::Error::LocalFile:
    case SecureTransfer::Error::Write:
        Label2->setVisible(false);
        plainMessage(QStringLiteral("Ошибка записи файла обновления в локальный файл."));
        break;
    case SecureTransfer::Error::Timeout:
        // A timeout before any body byte is treated as a session failure; once the body has
        // started it is the same interrupted case as a read error.
        if (!bodyStarted) {
            plainMessage(QStringLiteral("Ошибка инициализации сессии!"));
            break;
        }
        [[fallthrough]];
    case SecureTransfer::Error::Read:
    case SecureTransfer::Error::TooLarge:
        Label2->setVisible(false);
        plainMessage(interruptedText());
        break;
    }
    if (self)
        Q_EMIT downloadEnded();
}

void TForm10::verifyAndOffer()
{
    const UpdateSignature::Result check =
        UpdateSignature::verifyFile(m_target, m_config.updatePublicKey(), m_config.updatePublisher());
    // Any status other than Valid deletes the file, so an unchecked file is never offered for
    // installation.
    if (check.status != UpdateSignature::Status::Valid) {
        QFile::remove(m_target);
        m_dialogs.message(
            this, Dialogs::Icon::Critical, QStringLiteral("Ошибка проверки обновления"),
            QStringLiteral("Не удалось проверить подлинность загруженного обновления программы "
                           "Веленор: файл не подписан издателем «%1» или повреждён. Файл обновления "
                           "удалён, обновление не будет установлено.")
                .arg(m_config.updatePublisher()));
        return;
    }
    // What runs is exactly the program the publisher built.
    if (!UpdateSignature::removeBlock(m_target, check)) {
        QFile::remove(m_target);
        plainMessage(QStringLiteral("Ошибка записи файла обновления в локальный файл."));
        return;
    }
    // Yes is the default button.
    const auto answer =
        m_dialogs.message(this, Dialogs::Icon::Question, QStringLiteral("Подтверждение обновления"),
                          QStringLiteral("Скачивание обновления завершено. Установить обновление?"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        install();
}

void TForm10::install()
{
    QPointer<TForm10> self(this);
    // The target, dialogs and launcher are copied to locals because closing the main window may
    // delete this window; self tells whether hide can still be called.
    const QString target = m_target;
    // The main window's own closing asks to save the card; when the user
    // cancels there, the editor stays open and the update waits.
    if (m_mainWindow && !m_mainWindow->close())
        return;
    Dialogs& dialogs = m_dialogs;
    const Launcher launcher = m_launcher;
    if (self)
        hide();
    QString error;
    // The launcher receives the file path and fills error with a reason on failure; the message
    // has no parent because this window may already be gone.
    if (!launcher(target, &error))
        dialogs.message(nullptr, Dialogs::Icon::Critical, QStringLiteral("Ошибка обновления"),
                        QStringLiteral("Не удалось запустить программу обновления. ") + error);
}

void TForm10::plainMessage(const QString& text)
{
    // No icon and an empty title: the text alone.
    m_dialogs.message(this, Dialogs::Icon::None, QString(), text);
}
