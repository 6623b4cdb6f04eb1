#include "AutoSave.h"

#include "AutoSaveSettings.h"
#include "CardCommands.h"
#include "RepairAutoSave.h"
#include "card/CardDocument.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>

#include <climits>

CardAutoSave::CardAutoSave(CardDocument& card, CardCommands& commands, AutoSaveSettings& settings,
                           Dialogs& dialogs, QTimer& timer, QString tmpDir, QWidget* window, QObject* parent)
    : QObject(parent), m_card(card), m_commands(commands), m_settings(settings), m_dialogs(dialogs),
      m_timer(timer), m_tmp(std::move(tmpDir)), m_window(window)
{
}

void CardAutoSave::setIntervalItems(QList<QPair<QAction*, int>> items, QAction* never)
{
    m_items = std::move(items);
    m_neverItem = never;
}

void CardAutoSave::checkIntervalItems(int minutes)
{
    for (const auto& [item, itemMinutes] : std::as_const(m_items))
        item->setChecked(itemMinutes == minutes);
}

QString CardAutoSave::listPath() const
{
    return m_tmp + kListName;
}

bool CardAutoSave::isAutoSaveName(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{5}\\.svk$"));
    return pattern.match(fileName).hasMatch();
}

bool CardAutoSave::isOwnAutoSavePath(const QString& path) const
{
    if (path.isEmpty())
        return false;
    const QFileInfo file(path);
    if (!file.isAbsolute() || !isAutoSaveName(file.fileName()))
        return false;
    // Compare the folders as the file system resolves them, so that
    // "/tmp/x/../x/" or a link to the folder still counts as the same one.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    const QString own = QFileInfo(m_tmp).canonicalFilePath();
    return !folder.isEmpty() && folder == own;
}

QStringList CardAutoSave::readList() const
{
    QFile file(listPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // The list is small; anything beyond a sane size is not ours to read.
    const QByteArray bytes = file.read(1024 * 1024);
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

bool CardAutoSave::writeList(const QStringList& lines) const
{
    QSaveFile file(listPath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    file.write(bytes);
    return file.commit();
}

void CardAutoSave::EnableAutoSave()
{
    if (!m_card.AutoSaveFileName().isEmpty())
        return;
    // The system generator is seeded from the operating system, so two
    // copies started in the same second draw different names; the exclusive
    // create keeps an existing file (of another copy, or an older run) from
    // being taken over.
    QRandomGenerator* random = QRandomGenerator::system();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString path =
            m_tmp + QStringLiteral("%1.svk").arg(random->bounded(100000), 5, 10, QLatin1Char('0'));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            file.close();
            m_card.setAutoSaveFileName(path);
            break;
        }
        if (!QFileInfo(m_tmp).isDir())
            break;
    }
    if (m_card.AutoSaveFileName().isEmpty()) {
        reportTickFailure(QStringLiteral("не удалось создать файл автосохранения в папке «%1»")
                              .arg(QDir::toNativeSeparators(m_tmp)));
        return;
    }
    QStringList lines = readList();
    lines << m_card.AutoSaveFileName();
    if (!writeList(lines))
        reportTickFailure(QStringLiteral("не удалось записать список файлов автосохранения «%1»").arg(kListName));
}

bool CardAutoSave::AutoSaveTimer()
{
    Q_EMIT tickStarted();
    if (m_card.AutoSaveFileName().isEmpty())
        EnableAutoSave();
    const QString path = m_card.AutoSaveFileName();
    if (path.isEmpty())
        return false;

    m_card.UpdateScaleRichView();
    const CardFile card = m_commands.currentCard(true);
    CardError error;
    const QByteArray bytes = card.pack(m_commands.password(), &error);
    if (bytes.isEmpty()) {
        reportTickFailure(error.detail());
        return false;
    }
    // Written beside the previous autosave and renamed over it only when
    // complete: a crash in the middle of a tick keeps the previous file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        reportTickFailure(file.errorString());
        file.cancelWriting();
        return false;
    }
    if (beforeReplace)
        beforeReplace();
    if (!file.commit()) {
        reportTickFailure(file.errorString());
        return false;
    }
    if (!m_lastError.isEmpty()) {
        m_lastError.clear();
        Q_EMIT statusMessage(QString());
    }
    Q_EMIT autoSaved(path);
    return true;
}

void CardAutoSave::reportTickFailure(const QString& reason)
{
    // A tick must not interrupt the teacher with a box every few minutes:
    // the failure stays in the status bar until a tick succeeds again.
    m_lastError = reason;
    Q_EMIT statusMessage(
        QStringLiteral("Автосохранение не выполнено: %1. Сохраните карту командой «Сохранить».").arg(reason));
}

void CardAutoSave::DeleteAutoSaveFile()
{
    if (!QFileInfo::exists(listPath()))
        return;
    QStringList lines = readList();
    lines.removeAll(m_card.AutoSaveFileName());
    writeList(lines);
    if (isOwnAutoSavePath(m_card.AutoSaveFileName()))
        QFile::remove(m_card.AutoSaveFileName());
    m_settings.setShutdownAppNormal(true, false);
}

void CardAutoSave::DellAllAutoSave()
{
    if (!QFileInfo::exists(listPath()))
        return;
    // Lines that do not name an autosave file of this user's temporary
    // directory are dropped without deleting anything.
    for (const QString& line : readList()) {
        if (isOwnAutoSavePath(line))
            QFile::remove(line);
    }
    QFile::remove(listPath());
}

void CardAutoSave::IntervalClick(int minutes)
{
    if (m_never) {
        m_never = false;
        EnableAutoSave();
    }
    m_timer.setInterval(minutes * msPerMinute);
    m_timer.start();
    checkIntervalItems(minutes);
    m_settings.setAutoSaveMinutes(minutes);
}

void CardAutoSave::N26Click()
{
    if (m_never) {
        if (m_neverItem)
            m_neverItem->setChecked(true);
        return;
    }
    checkIntervalItems(0);
    m_timer.stop();
    m_settings.setAutoSaveNone();
    DellAllAutoSave();
    m_card.setAutoSaveFileName(QString());
    if (m_neverItem)
        m_neverItem->setChecked(true);
    m_never = true;
}

void CardAutoSave::CleanUpAtStart(int instanceCount)
{
    if (instanceCount <= 1 && m_settings.shutdownAppNormal())
        DellAllAutoSave();
}

void CardAutoSave::StartFromSettings(const QString& value)
{
    m_card.setAutoSaveFileName(QString());
    bool ok = false;
    const int minutes = value.trimmed().toInt(&ok);
    // Anything but a sensible whole number of minutes ("none" among them)
    // counts as "none".
    if (!ok || minutes <= 0 || minutes > INT_MAX / msPerMinute) {
        if (m_neverItem)
            m_neverItem->setChecked(true);
        m_timer.stop();
        m_never = true;
        return;
    }
    m_never = false;
    checkIntervalItems(minutes);
    EnableAutoSave();
    m_timer.setInterval(minutes * msPerMinute);
    m_timer.start();
}

void CardAutoSave::OfferRecovery(int instanceCount)
{
    if (m_settings.shutdownAppNormal())
        return;
    if (!m_timer.isActive())
        return;
    if (instanceCount > 1)
        return;
    if (!m_recovery || !m_recovery->GetExistsAutoSaveFile())
        return;
    const auto answer = m_dialogs.message(
        m_window, Dialogs::Icon::Question, QStringLiteral("Восстановление данных"),
        QStringLiteral("Во время предыдущего сеанса работы, программа Веленор была аварийно завершена. "
                       "Восстановить ваши данные из файлов автосохранения?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        m_recovery->show();
}
