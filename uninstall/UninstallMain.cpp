/*
 * Shows the uninstaller's window and runs the whole removal from the first tick of a one-second
 * timer that starts when the window is shown. Timer1Timer goes through the steps in order: the
 * package check, the confirmation, the running-editor check, the data folder and the program link,
 * the key store entries and the file association, the autosave folder, the shortcuts, and then the
 * self-deletion entry. Each step logs a line and moves the progress bar, and removeFolder collects
 * whatever stayed in m_remaining for the closing warning. keepDrawn lets the window repaint
 * between steps, m_working blocks closing, and finish records the exit code and closes.
 */
#include "UninstallMain.h"

#include "InstallLayout.h"
#include "Param.h"
#include "RegistryAccess.h"
#include "RemoveDir.h"
#include "SelfDeletionEntry.h"

#include "desktop/Dialogs.h"
#include "platform/AppPaths.h"
#include "platform/InstalledPackage.h"
#include "platform/RunningWindows.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("Удаление программы ЗИВ Веленор");

// Renders the SVG into a square pixmap of size logical pixels; with size 56 and ratio 2 the pixmap
// holds 112×112 device pixels, so the picture stays sharp on dense screens, and the transparent
// fill keeps its empty parts see-through.
QPixmap headerPicture(int size, qreal ratio)
{
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(QStringLiteral(":/uninstall/header.svg"));
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(0, 0, size, size));
    return pixmap;
}

// Lets the desktop forget a removed file type or desktop entry at once;
// the tools are optional (desktop-file-utils, shared-mime-info).
void refreshDatabase(const QString& tool, const QString& folder)
{
    const QString program = QStandardPaths::findExecutable(tool);
    // Returns quietly when the tool is not installed or the folder does not exist, so a missing
    // tool never stops the removal.
    if (program.isEmpty() || !QFileInfo(folder).isDir())
        return;
    QProcess process;
    process.setProgram(program);
    process.setArguments({folder});
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Output is discarded, while the tool's errors go to this process's own error stream.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    // Waits at most a minute; a tool that never starts is skipped, and one still running after the
    // wait is killed when process goes out of scope.
    if (process.waitForStarted())
        process.waitForFinished(60000);
}

} // namespace

// The package file list is taken once here, so the owns() checks in Timer1Timer and
// installedProgram all use the same list.
TForm1::TForm1(Dialogs& dialogs, QWidget* parent)
    : QWidget(parent,
              Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      PackageFileList(InstalledPackage::fileList()), m_dialogs(dialogs)
{
    // The picture lives in this static library, which nothing else references.
    Q_INIT_RESOURCE(Uninstall);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(kCaption);
    setWindowIcon(QIcon(headerPicture(64, 1.0)));

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("Panel1"));
    header->setAutoFillBackground(true);
    // The header is filled with the palette's Base colour instead of Window, which sets it apart
    // from the body below.
    QPalette headerPalette = header->palette();
    headerPalette.setColor(QPalette::Window, headerPalette.color(QPalette::Base));
    header->setPalette(headerPalette);

    Label1 = new QLabel(QStringLiteral("Удаление "), header);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont titleFont = Label1->font();
    titleFont.setBold(true);
    // The title is 1.6 times the default size, e.g. 9 pt becomes 14.4 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    Label1->setFont(titleFont);

    Image1 = new QLabel(header);
    Image1->setObjectName(QStringLiteral("Image1"));
    // Drawn at the window's device pixel ratio, while the window icon above uses ratio 1 at 64
    // pixels.
    Image1->setPixmap(headerPicture(56, devicePixelRatioF()));

    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(16, 8, 12, 8);
    headerLayout->addWidget(Label1);
    headerLayout->addStretch();
    headerLayout->addWidget(Image1);

    auto* separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("Bevel1"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    auto* waitLabel = new QLabel(QStringLiteral("Подождите, пока выполняется удаление ЗИВ Веленор..."), this);
    waitLabel->setObjectName(QStringLiteral("Label2"));
    auto* progressLabel = new QLabel(QStringLiteral("Ход процесса:"), this);
    progressLabel->setObjectName(QStringLiteral("Label3"));

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    auto* logLabel = new QLabel(QStringLiteral("Лог:"), this);
    logLabel->setObjectName(QStringLiteral("Label4"));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The log takes the Window colour as its background, the reverse of the header.
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Window));
    Memo1->setPalette(memoPalette);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 10, 16, 16);
    body->setSpacing(6);
    body->addWidget(waitLabel);
    body->addSpacing(6);
    body->addWidget(progressLabel);
    body->addWidget(ProgressBar1);
    body->addSpacing(6);
    body->addWidget(logLabel);
    body->addWidget(Memo1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(separator);
    layout->addLayout(body, 1);
    setFixedSize(460, 380);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    // Only one tick is wanted: Timer1Timer stops the timer first thing.
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
}

TForm1::~TForm1() = default;

void TForm1::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Centres only on the first showing and only as a top-level window; a later showing keeps the
    // place the user moved it to.
    if (!m_centred && !parentWidget()) {
        m_centred = true;
        if (const QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    FormShow();
}

void TForm1::FormShow()
{
    // Each showing restarts the timer; the m_working check in Timer1Timer keeps a second tick from
    // running the removal again.
    Timer1->start();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Once confirmed, the removal runs to its end.
    if (m_working)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

bool TForm1::SovarelAppDetect()
{
    // Any open window whose title contains the editor's caption prefix is enough to refuse the
    // removal.
    return RunningWindows().countContaining(QStringLiteral("ЗИВ Веленор 1.0 - ")) > 0;
}

// The removal runs on the interface thread. Between its steps and files the
// window is redrawn where a closed message box or another window uncovered
// it, and answers the window manager; input stays blocked and closing is
// refused while it works.
void TForm1::keepDrawn()
{
    // Throttles to one event pass per 100 ms, so a folder with thousands of files is not slowed by
    // redrawing; an invalid timer (the first call, or right after log) always passes.
    if (m_sinceDrawn.isValid() && m_sinceDrawn.elapsed() < 100)
        return;
    // Clicks and keys are not delivered here; they wait in the queue until a later pass without
    // this flag.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_sinceDrawn.restart();
}

void TForm1::log(const QString& line)
{
    Memo1->appendPlainText(line);
    // repaint draws the new line at once, and invalidating the timer makes the following keepDrawn
    // pass events even if one ran less than 100 ms ago.
    Memo1->repaint();
    m_sinceDrawn.invalidate();
    keepDrawn();
}

void TForm1::setProgress(int value)
{
    // Skips the repaint when nothing changes, which is common once the bar sits at its maximum.
    if (ProgressBar1->value() == value)
        return;
    ProgressBar1->setValue(value);
    ProgressBar1->repaint();
}

void TForm1::advanceProgress(int step)
{
    // Clamped to the maximum, e.g. at 98 a step of 5 gives min(103, 100) = 100, and further steps
    // leave it there.
    setProgress(qMin(ProgressBar1->value() + step, ProgressBar1->maximum()));
    keepDrawn();
}

void TForm1::finish(int exitCode)
{
    m_exitCode = exitCode;
    // Cleared before close(), because closeEvent ignores every close while m_working is set.
    m_working = false;
    close();
}

void TForm1::Timer1Timer()
{
    // Stopped first, so the timer cannot fire again while the message boxes below run their own
    // event loops.
    Timer1->stop();
    if (m_working)
        return;
    m_working = true;

    AllUsersRoot = AppPaths::allUsersRoot();
    PrDataDir = QDir::cleanPath(AllUsersRoot + QLatin1Char('/') + AppPaths::dataDirName());
    // The package manager owns what a package installed, and removes it
    // for every user at once.
    if (InstalledPackage::owns(PackageFileList, PrDataDir)) {
        m_dialogs.message(this, Dialogs::Icon::Critical, QStringLiteral("Удаление невозможно"),
                          QStringLiteral("Программа ЗИВ Веленор установлена из пакета «%1». Удалите её "
                                         "средствами управления пакетами, например командой:\n"
                                         "sudo apt remove %1")
                              .arg(InstalledPackage::name()),
                          QMessageBox::Ok);
        // Exit code 1 marks a refused removal; main returns it.
        finish(1);
        return;
    }

    if (m_dialogs.message(this, Dialogs::Icon::Question, QStringLiteral("Удаление ЗИВ Веленор"),
                          QStringLiteral("Будет выполнено удаление программы Веленор. Продолжить?"),
                          QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        // Any answer but Yes leaves everything in place and exits with 0.
        finish();
        return;
    }

    log(QStringLiteral("Обнаружение программы Веленор в памяти"));
    if (SovarelAppDetect()) {
        m_dialogs.message(
            this, Dialogs::Icon::Critical, QStringLiteral("Удаление невозможно"),
            QStringLiteral(
                "Обнаружена не закрытая программа Веленор. Закройте эту программу и перезапустите удаление."),
            QMessageBox::Ok);
        finish(1);
        return;
    }

    log(QStringLiteral("Удаляем файлы программы"));
    m_remaining.clear();
    // The data directory's "sovarel" links to the installed program; both go.
    const QString program = installedProgram();
    removeFolder(PrDataDir);
    // A failed remove counts as remaining only if the file still exists, so a file already gone is
    // not reported.
    if (!program.isEmpty() && !QFile::remove(program) && QFileInfo::exists(program)) {
        m_remaining.append(QDir::toNativeSeparators(program));
        log(QStringLiteral("Не удалось удалить: %1").arg(QDir::toNativeSeparators(program)));
    }

    log(QStringLiteral("Удаляем записи в настройках пользователя"));
    RegistryAccess registry;
    // Each of the three key trees is deleted in turn; the results are not checked, so one failure
    // does not stop the others.
    for (const QString& key :
         {InstallLayout::uninstallKey(), InstallLayout::extensionKey(), InstallLayout::programKey()})
        registry.deleteKeyTree(key);
    removeFileAssociation();
    advanceProgress(5);
    // The user's autosave folder: autosave files and recovered copies.
    removeFolder(QDir::cleanPath(AppPaths::userTmpDirPath()));

    log(QStringLiteral("Удаляем ярлыки в меню приложений и Рабочем столе"));
    removeShortcuts();
    // Jumps to 99 whatever the per-file steps reached, then to 100 once the self-deletion entry is
    // handled.
    setProgress(99);

    log(QStringLiteral("Создаём запись в настройках пользователя на автоматическое удаление деинсталятора"));
    scheduleSelfDeletion();
    setProgress(100);

    log(QStringLiteral("Готово!"));
    // Whatever stayed (files in use, no rights) is not passed off as removed.
    if (!m_remaining.isEmpty()) {
        m_dialogs.message(
            this, Dialogs::Icon::Warning, QStringLiteral("Удаление ЗИВ Веленор"),
            QStringLiteral("Не удалось удалить:\n%1\n\nВозможно, файлы заняты другой программой "
                           "или у вас нет прав на их удаление. Удалите их вручную.")
                .arg(m_remaining.join(QLatin1Char('\n'))),
            QMessageBox::Ok);
    }
    // Shown even after the warning about remaining files, since the rest of the removal did run.
    m_dialogs.message(this, Dialogs::Icon::Information, QStringLiteral("Завершено"),
                      QStringLiteral("Удаление завершено! Программа деинсталяции будет удалена при следующем "
                                     "входе в систему."),
                      QMessageBox::Ok);
    finish();
}

QString TForm1::installedProgram() const
{
    const QFileInfo link(InstallLayout::editorPath(PrDataDir));
    // A regular file or a missing entry yields empty; only a link leads to a program outside the
    // data folder.
    if (!link.isSymLink())
        return QString();
    const QFileInfo target(link.symLinkTarget());
    // Only the editor's own file, and never one the package manager owns.
    if (target.fileName() != QFileInfo(link).fileName() || !target.isFile() ||
        InstalledPackage::owns(PackageFileList, target.absoluteFilePath()))
        return QString();
    return target.absoluteFilePath();
}

void TForm1::removeFileAssociation()
{
    // The desktop's side of the association: the card file type and the
    // entry that opens cards with the editor.
    const QString dataHome = AppPaths::xdgDataHome() + QLatin1Char('/');
    // Only the type and entry results decide which database is refreshed; the icon's result is not
    // used.
    const bool typeRemoved = QFile::remove(InstallLayout::associationMimePackage());
    QFile::remove(InstallLayout::associationMimeIcon());
    const bool entryRemoved = QFile::remove(InstallLayout::associationDesktopEntry());
    if (typeRemoved)
        refreshDatabase(QStringLiteral("update-mime-database"), dataHome + QStringLiteral("mime"));
    if (entryRemoved)
        refreshDatabase(QStringLiteral("update-desktop-database"), dataHome + QStringLiteral("applications"));
}

void TForm1::removeShortcuts()
{
    // The menu folder comes from the key store's shell-folders key; an empty answer means unknown,
    // and no group is removed.
    const QString programs = RegReadKeyString(m_dialogs, QStringLiteral("HKEY_CURRENT_USER"),
                                              RegistryAccess::shellFoldersKey(), QStringLiteral("Programs"));
    if (!programs.isEmpty())
        removeFolder(programs + QLatin1Char('/') + InstallLayout::menuGroupName());

    // The desktop folder is read from the Explorer Shell Folders key; an empty answer skips the
    // shortcut.
    const QString desktop = RegReadKeyString(
        m_dialogs, QStringLiteral("HKEY_CURRENT_USER"),
        QStringLiteral("Software\\MicroSoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
        QStringLiteral("Desktop"));
    if (!desktop.isEmpty())
        QFile::remove(desktop + QLatin1Char('/') + InstallLayout::desktopShortcutName());
}

void TForm1::removeFolder(const QString& path)
{
    // Every non-folder entry passed adds 5 to the bar through advanceProgress, which also keeps
    // the window drawn.
    MyRemoveDir(path, [this] { advanceProgress(5); });
    QDir().rmdir(path); // once more, for a folder emptied meanwhile
    const QFileInfo left(path);
    // isSymLink catches a dangling link left behind, which exists() reports as absent.
    if (left.exists() || left.isSymLink()) {
        m_remaining.append(QDir::toNativeSeparators(path));
        log(QStringLiteral("Не удалось удалить: %1").arg(QDir::toNativeSeparators(path)));
    }
}

void TForm1::scheduleSelfDeletion()
{
    // The uninstaller's path is derived from the all-users root read at the start; a failed write
    // only shows an error, and the removal still reports completion.
    if (!SelfDeletionEntry::write(InstallLayout::uninstallerPath(AllUsersRoot)))
        RegShowError(m_dialogs, QStringLiteral("Ошибка записи значения настроек пользователя!"), this);
}
