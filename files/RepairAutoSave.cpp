/*
 * Drives a top-level window that lists the autosave files of crashed runs supplied by
 * CardAutoSave, previews the general view of the selected file, and loads it into the card through
 * CardCommands. Each show started by the program runs `FormShow`, which centres the window,
 * selects and previews the first file and enables loading only when files are listed. A selection
 * change and a double click both preview through `ListBox1DblClick`. Loading opens the file, moves
 * it to a repair name, leaves the card unsaved with no file name, reports to CardAutoSave and
 * closes. `LoadFile` then lets the close pass; any other close asks for confirmation and hands the
 * listed paths to `declined`.
 */
#include "RepairAutoSave.h"

#include "AutoSave.h"
#include "CardCommands.h"
#include "card/CardDocument.h"
#include "desktop/Dialogs.h"
#include "formats/CardFile.h"
#include "richtext/widgets/FlowEditor.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TForm12::TForm12(CardDocument& card, CardCommands& commands, CardAutoSave& autoSave, Dialogs& dialogs,
                 const QPixmap& background, const QPixmap& logo, QWidget* parent)
    : QWidget(parent, Qt::Window), m_card(card), m_commands(commands), m_autoSave(autoSave),
      m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("Form12"));
    setWindowTitle(QStringLiteral("Просмотр и восстановление файлов автосохранения"));
    // The window stays above other windows.
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPointSize(8);
    setFont(tahoma);
    resize(kClientWidth, kClientHeight);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Top band: a stretched picture, the logo at the left, the bold text.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(kTopBandHeight);
    // Children of `Panel1` have no layout: `Image2` gets its 81×70 geometry here, and `Image1` and
    // `Label1` are placed by `FormResize` on every resize.
    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setScaledContents(true);
    Image1->setPixmap(background);
    Image2 = new QLabel(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(0, 0, 81, 70);
    Image2->setAlignment(Qt::AlignCenter);
    // The logo is scaled to fit the 81×70 box, keeping its aspect ratio.
    Image2->setPixmap(logo.scaled(81, 70, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Label1 = new QLabel(
        QStringLiteral(
            "В этом окне вы можете выбрать и посмотреть все доступные файлы, созданные службой "
            "автосохранения программы Веленор. Для восстановления данных из просмотренного файла и "
            "продолжения работы с ним, нажмите кнопку \"Загрузить\" внизу этого окна."),
        Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    // A light backdrop keeps the text readable over the band's picture.
    Label1->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 200); padding: 2px;"));
    root->addWidget(Panel1);

    // Middle: the list at the left, the preview filling the rest.
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(4, 4, 4, 4);
    GroupBox1 = new QGroupBox(QStringLiteral("Список файлов автосохранения"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setFixedWidth(kListWidth);
    auto* listLayout = new QVBoxLayout(GroupBox1);
    Label2 = new QLabel(QStringLiteral("Для просмотра файла, щёлкните по нему два раза левой кнопкой мыши."),
                        GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    listLayout->addWidget(Label2);
    ListBox1 = new QListWidget(GroupBox1);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    QFont listFont(QStringLiteral("Tahoma"));
    listFont.setPixelSize(16);
    ListBox1->setFont(listFont);
    ListBox1->setStyleSheet(QStringLiteral("QListWidget::item { height: 19px; }"));
    listLayout->addWidget(ListBox1, 1);
    middle->addWidget(GroupBox1);

    GroupBox2 = new QGroupBox(QStringLiteral("Просмотр выбранного файла"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* previewLayout = new QVBoxLayout(GroupBox2);
    RichView1 = new rt::FlowEditor(GroupBox2);
    RichView1->setObjectName(QStringLiteral("RichView1"));
    RichView1->setLocked(true);
    previewLayout->addWidget(RichView1);
    middle->addWidget(GroupBox2, 1);
    root->addLayout(middle, 1);

    // Bottom band: the two buttons, kept at the right by FormResize.
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(kBottomBandHeight);
    BitBtn1 = new QPushButton(QStringLiteral("Загрузить выбранный файл в Веленор"), Panel2);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->resize(262, 25);
    // Enabled by `FormShow` only when files are listed.
    BitBtn1->setEnabled(false);
    BitBtn2 = new QPushButton(QStringLiteral("Закрыть"), Panel2);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->resize(122, 25);
    root->addWidget(Panel2);

    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { ListBox1DblClick(); });
    // Users expect the preview to follow the selection, not only a double click.
    connect(ListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        // While the window is hidden, row changes (e.g. from `clear` in `GetExistsAutoSaveFile`)
        // load no preview.
        if (row >= 0 && isVisible())
            ListBox1DblClick();
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &TForm12::BitBtn2Click);
}

TForm12::~TForm12() = default;

bool TForm12::GetExistsAutoSaveFile()
{
    // Rebuilt on each call; earlier entries and the selection are dropped.
    ListBox1->clear();
    // Only the files of crashed runs that this run was offered: never this
    // run's own file, never a file of a copy that is still running.
    for (const QString& path : m_autoSave.crashedFiles()) {
        const QFileInfo file(path);
        // Missing paths, folders and empty files are left out; the result tells whether anything
        // is left to offer.
        if (file.isFile() && file.size() > 0)
            ListBox1->addItem(file.fileName());
    }
    return ListBox1->count() > 0;
}

QStringList TForm12::listedPaths() const
{
    QStringList paths;
    for (int i = 0; i < ListBox1->count(); ++i)
        paths << m_autoSave.tmpDir() + ListBox1->item(i)->text();
    return paths;
}

QString TForm12::selectedName() const
{
    const QListWidgetItem* item = ListBox1->currentItem();
    return item ? item->text() : QString();
}

bool TForm12::ListBox1DblClick()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return false;
    // Reset on every preview; set again only when this file fails to read.
    ErrorFile = false;
    CardError error;
    std::optional<rt::Document> view;
    // `unpackGeneralView` runs only when the bytes were read; otherwise `error` already holds the
    // read failure.
    if (const auto bytes = CardFile::readFile(m_autoSave.tmpDir() + name, &error))
        view = CardFile::unpackGeneralView(*bytes, m_commands.password(), &error);
    // The error decides, not `view`: a file without a general view and with no error is not
    // reported.
    if (error.isError()) {
        ErrorFile = true;
        // Cleared so the previous file's preview does not stay under the error message.
        RichView1->clearDocument();
        // Damaged files get a fixed message; other failures name the file and give the error's
        // detail.
        if (error.row() == CardError::Row::Damaged) {
            m_dialogs.message(this, Dialogs::Icon::Critical, QStringLiteral("Ошибка чтения файла"),
                              QStringLiteral("Ошибка чтения файла технологической карты. Возможно файл "
                                             "провреждён или не является файлом технологической карты."));
        } else {
            m_dialogs.message(this, Dialogs::Icon::Critical, QStringLiteral("Ошибка чтения файла"),
                              QStringLiteral("Не удалось прочитать файл автосохранения «%1».\n%2")
                                  .arg(name, error.detail()));
        }
        return false;
    }
    RichView1->clearDocument();
    if (!view)
        return false; // an autosave file without the general view previews nothing
    RichView1->loadDocument(*view);
    return true;
}

bool TForm12::BitBtn1Click()
{
    const QString name = selectedName();
    if (name.isEmpty())
        return false;
    // The current card's unsaved changes are settled first; the recovered
    // card replaces it.
    if (!m_commands.AskToSaveChanges())
        return false;
    // The file that was previewed is the one read; only a card that was
    // read completely moves it aside to a "Repair_" name of its own.
    const QString path = m_autoSave.tmpDir() + name;
    // On failure the file stays where it was and the window stays open.
    if (!m_commands.OpenGivenFile(path))
        return false;
    const QString repaired = m_autoSave.moveToRepair(path);
    // When the move fails, the caption shows the autosave path.
    const QString opened = repaired.isEmpty() ? path : repaired;
    // A recovered card belongs to no file and is not saved anywhere yet;
    // the Save dialog proposes the documents folder, never this one.
    m_card.setFName(QString());
    // `OpenGivenFile` set `FName` and the caption to the autosave path and marked the card saved;
    // these lines undo that.
    m_card.setCaptionName(opened);
    m_commands.ProposeSaveName();
    m_card.markModified();
    // Set before `close`, so `FormCloseQuery` lets the window go without the prompt.
    LoadFile = true;
    // Given both the path that was read and the path the file now has.
    m_autoSave.recovered(path, opened);
    close();
    return true;
}

void TForm12::BitBtn2Click()
{
    close();
}

bool TForm12::FormCloseQuery()
{
    // After a load, nothing is left to confirm.
    if (LoadFile)
        return true;
    const auto answer = m_dialogs.message(
        this, Dialogs::Icon::Question, QStringLiteral("Подтверждение удаления"),
        QStringLiteral(
            "Вы не загрузили в Веленор никакой из автосохранёных файлов. Закрытие этого окна приведёт "
            "к удалению автосохранённых данных. Вы действительно хотите закрыть окно восстановления?"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // "No", or closing the box, keeps the window open.
    if (answer != QMessageBox::Yes)
        return false;
    // Declined: the files go at the next start.
    m_autoSave.declined(listedPaths());
    return true;
}

void TForm12::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous shows, such as restoring a minimised window, keep the current selection and
    // preview.
    if (!event->spontaneous())
        FormShow();
}

void TForm12::FormShow()
{
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // Blocks `currentRowChanged` so that selecting the first row does not preview it twice; the
    // preview is started directly below.
    const QSignalBlocker blocker(ListBox1);
    ListBox1->setCurrentRow(ListBox1->count() > 0 ? 0 : -1);
    if (ListBox1->count() > 0)
        ListBox1DblClick();
    // Reset on each show, so a load from an earlier showing does not skip the close prompt.
    LoadFile = false;
    BitBtn1->setEnabled(ListBox1->count() > 0);
}

void TForm12::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TForm12::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FormResize();
}

void TForm12::FormResize()
{
    // The buttons are centred vertically in the bottom band and aligned right with 10 px gaps: at
    // width 800, `BitBtn2` (122 wide) goes to x 668 and `BitBtn1` (262 wide) to x 396.
    const int top = (kBottomBandHeight - BitBtn2->height()) / 2;
    BitBtn2->move(width() - BitBtn2->width() - 10, top);
    BitBtn1->move(BitBtn2->x() - BitBtn1->width() - 10, top);
    Image1->setGeometry(0, 0, width(), kTopBandHeight);
    // The text starts at x 90, right of the 81 px logo, and stops 5 px short of the right edge,
    // with 4 px of space above and below.
    Label1->setGeometry(90, 4, width() - 5 - 90, kTopBandHeight - 8);
}
