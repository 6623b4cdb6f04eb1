#include "AutoSave.h"

#include "CardCommands.h"
#include "RepairAutoSave.h"
#include "card/CardDocument.h"
#include "desktop/Dialogs.h"
#include "services/AutoSaveSettings.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTimer>

#include <climits>

CardAutoSave::CardAutoSave(CardDocument& card, CardCommands& commands, AutoSaveSettings& settings,
                           Dialogs& dialogs, QTimer& timer, QString tmpDir, QWidget* window, QObject* parent)
    : QObject(parent), m_card(card), m_commands(commands), m_settings(settings), m_dialogs(dialogs),
      m_timer(timer), m_tmp(std::move(tmpDir)), m_list(m_tmp), m_window(window)
{
    connect(&m_commands, &CardCommands::cardSaved, this, &CardAutoSave::cardSaved);
    // New and Open put another card in place of a recovered one.
    connect(&m_card, &CardDocument::aboutToReplace, this, [this] { m_repairFile.clear(); });
}

CardAutoSave::~CardAutoSave() = default;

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

bool CardAutoSave::isAutoSaveName(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{5}\\.svk$"));
    return pattern.match(fileName).hasMatch();
}

bool CardAutoSave::isRepairName(const QString& fileName)
{
    return fileName.startsWith(kRepairPrefix) && fileName.endsWith(QStringLiteral(".svk")) &&
           fileName.size() > kRepairPrefix.size() + 4 && !fileName.contains(QLatin1Char('/'));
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

// ---- This run's autosave file -------------------------------------------

void CardAutoSave::EnableAutoSave()
{
    if (!m_card.AutoSaveFileName().isEmpty())
        return;
    // The system generator is seeded from the operating system, so two
    // copies started in the same second draw different names. The lock file
    // is created first and the autosave file after it, both exclusively: a
    // name whose file exists (another run's, an older one) is never taken,
    // and no other run ever sees this file without its lock held.
    QRandomGenerator* random = QRandomGenerator::system();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString path =
            m_tmp + QStringLiteral("%1.svk").arg(random->bounded(100000), 5, 10, QLatin1Char('0'));
        FileLock lock;
        const FileLock::Status status = lock.tryLock(lockPathOf(path), FileLock::Open::CreateNew);
        if (status == FileLock::Status::Busy)
            continue;
        if (status != FileLock::Status::Locked)
            break; // the folder refuses new files: no other name would do better
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            lock.removeAndUnlock();
            continue;
        }
        file.close();
        m_ownLock = std::move(lock);
        m_card.setAutoSaveFileName(path);
        break;
    }
    if (m_card.AutoSaveFileName().isEmpty()) {
        reportTickFailure(QStringLiteral("не удалось создать файл автосохранения в папке «%1»")
                              .arg(QDir::toNativeSeparators(m_tmp)));
        return;
    }
    if (!m_list.append(m_card.AutoSaveFileName()))
        reportTickFailure(
            QStringLiteral("не удалось записать список файлов автосохранения «%1»").arg(kListName));
}

bool CardAutoSave::tick()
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

void CardAutoSave::DeleteOwnAutoSave()
{
    const QString own = m_card.AutoSaveFileName();
    // Should the run die halfway, the next start finishes the removal.
    if (m_ownLock.isLocked())
        m_ownLock.writeState(kEnded);
    if (isOwnAutoSavePath(own))
        QFile::remove(own);
    if (!own.isEmpty() && QFileInfo::exists(m_list.path()))
        m_list.remove(own);
    m_ownLock.removeAndUnlock();
}

void CardAutoSave::DeleteAutoSaveFile()
{
    const bool listed = QFileInfo::exists(m_list.path());
    DeleteOwnAutoSave();
    releaseCrashed();
    if (listed)
        m_settings.setShutdownAppNormal(true, false);
}

// ---- The interval menu ---------------------------------------------------

void CardAutoSave::setInterval(int minutes)
{
    if (minutes <= 0) {
        switchOff();
        return;
    }
    if (m_never) {
        m_never = false;
        EnableAutoSave();
    }
    m_timer.setInterval(minutes * msPerMinute);
    m_timer.start();
    checkIntervalItems(minutes);
    m_settings.setAutoSaveMinutes(minutes);
}

void CardAutoSave::switchOff()
{
    if (m_never) {
        if (m_neverItem)
            m_neverItem->setChecked(true);
        return;
    }
    checkIntervalItems(0);
    m_timer.stop();
    m_settings.setAutoSaveNone();
    // Only this run's file: the other runs' files hold their work.
    DeleteOwnAutoSave();
    m_card.setAutoSaveFileName(QString());
    if (m_neverItem)
        m_neverItem->setChecked(true);
    m_never = true;
}

// ---- Start-up -------------------------------------------------------------

CardAutoSave::Verdict CardAutoSave::settle(const QString& path, std::vector<Held>& crashed) const
{
    const bool exists = QFileInfo::exists(path);
    FileLock lock;
    // A file without a lock file (left by an older edition of the program)
    // gets one here, so that its state can be decided like any other.
    switch (
        lock.tryLock(lockPathOf(path), exists ? FileLock::Open::CreateIfMissing : FileLock::Open::Existing)) {
    case FileLock::Status::Locked:
        break;
    case FileLock::Status::Busy:
        return Verdict::Alive;
    case FileLock::Status::Missing:
        return exists ? Verdict::Undecided : Verdict::Gone;
    case FileLock::Status::Failed:
        return Verdict::Undecided;
    }
    const QFileInfo file(path);
    if (!file.exists()) {
        lock.removeAndUnlock();
        return Verdict::Gone;
    }
    const QByteArray state = lock.readState().trimmed();
    // Deleted: a run that was ending normally, a recovery the teacher
    // declined, a name reserved by a run that never got to its first tick.
    if (state == kEnded || state == kDeclined || (file.isFile() && file.size() == 0)) {
        if (!QFile::remove(path) && QFileInfo::exists(path))
            return Verdict::Undecided;
        lock.removeAndUnlock();
        return Verdict::Gone;
    }
    if (!file.isFile())
        return Verdict::Undecided;
    crashed.push_back(Held{path, std::move(lock)});
    return Verdict::Crashed;
}

void CardAutoSave::CleanUpAtStart()
{
    releaseCrashed();
    std::vector<Held> crashed;
    m_list.change([&](QStringList& lines) {
        QStringList kept;
        QSet<QString> seen;
        for (const QString& line : std::as_const(lines)) {
            // Lines that name nothing of this user's are dropped, and
            // nothing is deleted for them.
            if (!isOwnAutoSavePath(line) || seen.contains(line))
                continue;
            seen.insert(line);
            if (settle(line, crashed) != Verdict::Gone)
                kept << line;
        }
        // Autosave files the list lost (a list that could not be written):
        // a crashed run's work is listed again, an empty name goes.
        const QStringList names = QDir(m_tmp).entryList({QStringLiteral("?????.svk")}, QDir::Files);
        for (const QString& name : names) {
            const QString path = m_tmp + name;
            if (!isAutoSaveName(name) || seen.contains(path))
                continue;
            if (settle(path, crashed) == Verdict::Crashed)
                kept << path;
        }
        lines = kept;
    });
    m_crashed = std::move(crashed);
    removeOrphanLocks();
    removeSettledRepairFiles();
}

void CardAutoSave::removeOrphanLocks() const
{
    // Lock files whose autosave file is gone, once nobody holds them.
    const QStringList names = QDir(m_tmp).entryList({QStringLiteral("?????.svk") + kLockSuffix}, QDir::Files);
    for (const QString& name : names) {
        const QString path = m_tmp + name.chopped(kLockSuffix.size());
        if (!isAutoSaveName(QFileInfo(path).fileName()) || QFileInfo::exists(path))
            continue;
        FileLock lock;
        if (lock.tryLock(m_tmp + name, FileLock::Open::Existing) == FileLock::Status::Locked &&
            !QFileInfo::exists(path))
            lock.removeAndUnlock();
    }
}

void CardAutoSave::removeSettledRepairFiles() const
{
    // A "Repair_" file is the copy a recovered card was loaded from: kept
    // until that card was saved after it, or for 30 days.
    const QDateTime oldest = QDateTime::currentDateTime().addDays(-kRepairKeepDays);
    const QDir dir(m_tmp);
    for (const QString& name : dir.entryList({kRepairPrefix + QStringLiteral("*.svk")}, QDir::Files)) {
        if (!isRepairName(name))
            continue;
        const QString path = m_tmp + name;
        const QString marker = path + kSavedSuffix;
        const QDateTime written = QFileInfo(path).lastModified();
        bool settled = written < oldest;
        if (!settled) {
            QFile file(marker);
            if (file.open(QIODevice::ReadOnly)) {
                const QFileInfo card(QString::fromUtf8(file.read(64 * 1024)).trimmed());
                settled = card.isAbsolute() && card.isFile() && card.lastModified() >= written;
            }
        }
        if (settled && QFile::remove(path))
            QFile::remove(marker);
    }
    for (const QString& name :
         dir.entryList({kRepairPrefix + QStringLiteral("*.svk") + kSavedSuffix}, QDir::Files)) {
        if (!QFileInfo::exists(m_tmp + name.chopped(kSavedSuffix.size())))
            QFile::remove(m_tmp + name);
    }
}

void CardAutoSave::StartFromSettings(int minutes)
{
    m_card.setAutoSaveFileName(QString());
    // The settings give 0 for "none" and for anything that is not a
    // sensible whole number of minutes.
    if (minutes <= 0 || minutes > INT_MAX / msPerMinute) {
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

void CardAutoSave::OfferRecovery()
{
    // With autosave off nothing is offered; the files stay for a start
    // with autosave on.
    if (!m_timer.isActive() || m_crashed.empty() || !m_recovery || !m_recovery->GetExistsAutoSaveFile()) {
        releaseCrashed();
        return;
    }
    const auto answer = m_dialogs.message(
        m_window, Dialogs::Icon::Question, QStringLiteral("Восстановление данных"),
        QStringLiteral("Во время предыдущего сеанса работы, программа Веленор была аварийно завершена. "
                       "Восстановить ваши данные из файлов автосохранения?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    // "Нет" deletes nothing: the files stay with this run, and are offered
    // again at the next start.
    if (answer == QMessageBox::Yes)
        m_recovery->show();
}

// ---- Recovery -------------------------------------------------------------

QStringList CardAutoSave::crashedFiles() const
{
    QStringList paths;
    for (const Held& held : m_crashed)
        paths << held.path;
    return paths;
}

void CardAutoSave::releaseCrashed()
{
    m_crashed.clear(); // each lock is let go with its object
}

QString CardAutoSave::moveToRepair(const QString& path)
{
    const QFileInfo source(path);
    const QString base = source.completeBaseName();
    // The move never replaces a file: an older "Repair_" file of the same
    // name may hold a recovered card that was never saved.
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? kRepairPrefix + source.fileName()
                                    : QStringLiteral("%1%2 (%3).svk").arg(kRepairPrefix, base).arg(n);
        const QString target = m_tmp + name;
        if (QFileInfo::exists(target))
            continue;
        if (QFile::rename(path, target))
            return target;
        if (!QFileInfo::exists(path))
            return QString();
    }
    return QString();
}

void CardAutoSave::recovered(const QString& path, const QString& openedPath)
{
    if (isRepairName(QFileInfo(openedPath).fileName()))
        m_repairFile = openedPath;
    // The recovered work is in this run's own autosave before the crashed
    // run's file lets go of it.
    if (m_timer.isActive())
        tick();
    const auto held =
        std::find_if(m_crashed.begin(), m_crashed.end(), [&](const Held& h) { return h.path == path; });
    if (held == m_crashed.end())
        return;
    if (QFileInfo::exists(path)) // not moved: it stays listed and is offered again
        return;
    m_list.remove(path);
    held->lock.removeAndUnlock();
    m_crashed.erase(held);
}

void CardAutoSave::declined(const QStringList& paths)
{
    for (auto it = m_crashed.begin(); it != m_crashed.end();) {
        if (paths.contains(it->path)) {
            it->lock.writeState(kDeclined);
            it = m_crashed.erase(it);
        } else {
            ++it;
        }
    }
}

void CardAutoSave::cardSaved(const QString& path)
{
    if (m_repairFile.isEmpty())
        return;
    // Records which card the "Repair_" file became; once that card file is
    // newer than the "Repair_" file, the start-up clean-up removes it.
    QSaveFile marker(m_repairFile + kSavedSuffix);
    if (marker.open(QIODevice::WriteOnly)) {
        marker.write(QFileInfo(path).absoluteFilePath().toUtf8());
        marker.commit();
    }
}
