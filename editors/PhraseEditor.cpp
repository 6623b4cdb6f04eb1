/*
 * Edits one phrase list in a list widget and writes it back to its file. OpenList reads the file,
 * fills the list and shows the window. The handlers keep the enabled states of the move, delete
 * and OK buttons in step with the selection. Adding and changing go through the item dialog Form3,
 * whose phraseEntered signal returns to phraseEntered; m_editRow remembers which row was being
 * changed. OK writes the file, emits PopupGenerationRequested and accepts. Every way of closing
 * passes through done() and FormClose, which cancel an open item dialog and clear the list.
 */
#include "PhraseEditor.h"

#include "desktop/Dialogs.h"
#include "formats/PhraseListFile.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

// Indexed by the `list` argument of listName and OpenList; std::array fixes the size at
// kListCount.
const std::array<const char*, TForm2::kListCount> kListNames = {
    "Этапы урока",
    "Деятельность учителя",
    "Деятельность учащихся",
    "Личностные результаты",
    "Метапредметные - Регулятивные результаты",
    "Метапредметные - Познавательные результаты",
    "Метапредметные - Коммуникативные результаты",
};

// Wraps a name in straight double quotes for the title and heading; an empty name gives "".
QString quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Uses the desktop theme's icon when it has one, and the style's standard icon otherwise.
QIcon themeIcon(const char* name, QStyle* style, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QString::fromLatin1(name), style->standardIcon(fallback));
}

} // namespace

TForm2::TForm2(Dialogs& dialogs, QWidget* parent) : QDialog(parent), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(kClientWidth, kClientHeight);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont headingFont = Label1->font();
    // Scales the inherited size, for example 10 pt becomes 14 pt.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    headingFont.setBold(true);
    Label1->setFont(headingFont);
    Label1->setWordWrap(true); // the long list names take two lines
    Label2 = new QLabel(QStringLiteral("Для редактирования пункта меню, дважды щёлкните по нему."), this);
    Label2->setObjectName(QStringLiteral("Label2"));

    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setSortingEnabled(false);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setToolTip(QStringLiteral("Поднять пункт меню вверх"));
    SpeedButton1->setIcon(themeIcon("go-up", style(), QStyle::SP_ArrowUp));
    // The move buttons start disabled until a row is selected; OK starts disabled until something
    // changes.
    SpeedButton1->setEnabled(false);
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setToolTip(QStringLiteral("Опустить пункт меню вниз"));
    SpeedButton2->setIcon(themeIcon("go-down", style(), QStyle::SP_ArrowDown));
    SpeedButton2->setEnabled(false);
    for (QToolButton* b : {SpeedButton1, SpeedButton2})
        b->setIconSize(QSize(24, 24));

    BitBtn1 = new QPushButton(themeIcon("list-add", style(), QStyle::SP_FileDialogNewFolder),
                              QStringLiteral("Добавить"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(themeIcon("list-remove", style(), QStyle::SP_TrashIcon),
                              QStringLiteral("Удалить"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setEnabled(false);
    CanBtn =
        new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Отмена"), this);
    CanBtn->setObjectName(QStringLiteral("CanBtn"));
    // Enter in the list must not press a button by surprise.
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, CanBtn}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* moves = new QVBoxLayout;
    moves->addStretch(1);
    moves->addWidget(SpeedButton1);
    moves->addWidget(SpeedButton2);
    moves->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(ListBox1, 1);
    middle->addLayout(moves);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn3);
    buttons->addWidget(CanBtn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 12);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    // The item dialog is a child of the editor, so it is destroyed with the editor; its result
    // comes back only through the signal.
    Form3 = new TForm3(this);
    connect(Form3, &TForm3::phraseEntered, this, &TForm2::phraseEntered);

    // A click and a move of the selection with the keyboard alike.
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, &TForm2::ListBox1Click);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &TForm2::ListBox1DblClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm2::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TForm2::SpeedButton2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm2::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm2::BitBtn3Click);
    connect(CanBtn, &QPushButton::clicked, this, &TForm2::CanBtnClick);
}

TForm2::~TForm2() = default;

QString TForm2::listName(int list)
{
    // Out of range gives an empty name, and the heading then shows "".
    if (list < 0 || list >= kListCount)
        return QString();
    return QString::fromUtf8(kListNames[std::size_t(list)]);
}

bool TForm2::OpenList(int list, const QString& path)
{
    QStringList phrases;
    const bool exists = QFileInfo::exists(path);
    if (exists) {
        PhraseListFile file;
        // Returns before touching any state, so the previous path and window contents stay as they
        // were.
        if (!file.readFile(path, phrases)) {
            m_dialogs.message(parentWidget(), Dialogs::Icon::Critical, QStringLiteral("Ошибка чтения"),
                              file.errorString() +
                                  QStringLiteral("\n\nСписок фраз не открыт для редактирования, "
                                                 "чтобы не потерять фразы файла."),
                              QMessageBox::Ok);
            return false;
        }
    }

    const QString name = quoted(listName(list));
    setWindowTitle(QStringLiteral("Редактор меню подстановки - ") + name);
    Label1->setText(QStringLiteral("Пункты меню ") + name);
    ListBox1->clear();
    ListBox1->addItems(phrases);
    // The Clear flag also drops any selection, so no row starts selected.
    ListBox1->setCurrentRow(-1, QItemSelectionModel::Clear);
    BitBtn2->setEnabled(exists);
    // Nothing is selected, so neither move has anything to move.
    SpeedButton1->setEnabled(false);
    SpeedButton2->setEnabled(false);
    BitBtn3->setEnabled(false);
    // Stored only after a successful open; BitBtn3Click writes to this path.
    m_path = path;

    show();
    raise();
    activateWindow();
    ListBox1->setFocus();
    return true;
}

QStringList TForm2::phrases() const
{
    QStringList result;
    for (int i = 0; i < ListBox1->count(); ++i)
        result << ListBox1->item(i)->text();
    return result;
}

// Runs on every selection change, including one made in code by selectRow. Example with 3 rows:
// row 0 enables only down, row 1 enables both moves, row 2 enables only up.
void TForm2::ListBox1Click()
{
    const int index = ListBox1->currentRow();
    if (index < 0)
        return;
    // The current row can remain set after its selection is cleared (for example with Ctrl+click);
    // only delete is switched off then, and the move handlers check the selection again
    // themselves.
    if (!ListBox1->item(index)->isSelected()) {
        BitBtn2->setEnabled(false);
        return;
    }
    const int count = ListBox1->count();
    BitBtn2->setEnabled(true);
    SpeedButton1->setEnabled(index > 0 && count >= 2);
    SpeedButton2->setEnabled(index < count - 1 && count > 1);
}

void TForm2::selectRow(int row)
{
    // ClearAndSelect makes the row both current and the only selected one, which fires
    // itemSelectionChanged and so refreshes the buttons.
    ListBox1->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

void TForm2::setChanged()
{
    BitBtn3->setEnabled(true);
}

void TForm2::SpeedButton1Click()
{
    const int i = ListBox1->currentRow();
    // Needs a selected row below the top. takeItem and insertItem swap it with the row above: in
    // [a, b, c], i = 2 gives [a, c, b] with row 1 selected.
    if (i <= 0 || i >= ListBox1->count() || !ListBox1->item(i)->isSelected())
        return;
    ListBox1->insertItem(i - 1, ListBox1->takeItem(i));
    selectRow(i - 1);
    if (i - 1 == 0)
        SpeedButton1->setEnabled(false);
    // The moved row now has at least one row below it, so it can always move down.
    SpeedButton2->setEnabled(true);
    setChanged(); // a new order is a change worth saving
}

void TForm2::SpeedButton2Click()
{
    const int i = ListBox1->currentRow();
    // Needs a selected row that is not the last. With 3 rows and i = 1, the item lands on row 2,
    // the last, and down is switched off.
    if (i < 0 || i + 1 >= ListBox1->count() || !ListBox1->item(i)->isSelected())
        return;
    ListBox1->insertItem(i + 1, ListBox1->takeItem(i));
    selectRow(i + 1);
    if (i + 1 == ListBox1->count() - 1)
        SpeedButton2->setEnabled(false);
    SpeedButton1->setEnabled(true);
    setChanged();
}

void TForm2::BitBtn1Click()
{
    // -1 marks an addition, so that phraseEntered changes no existing row.
    m_editRow = -1;
    Form3->showFor(TForm3::Mode::Add);
}

void TForm2::ListBox1DblClick()
{
    // Takes the current row rather than the clicked item; the double click has already made that
    // row current.
    const int row = ListBox1->currentRow();
    if (ListBox1->count() == 0 || row < 0)
        return;
    // Remembered because the new text arrives later, through the signal.
    m_editRow = row;
    Form3->showFor(TForm3::Mode::Edit, ListBox1->item(row)->text());
}

void TForm2::phraseEntered(TForm3::Mode mode, const QString& text)
{
    // A text of blanks only changes nothing, but counts as a change all the
    // same (the user pressed "OK").
    if (!text.trimmed().isEmpty()) {
        if (mode == TForm3::Mode::Add) {
            // A new phrase goes to the end of the list and becomes the selected row.
            ListBox1->addItem(text);
            selectRow(ListBox1->count() - 1);
        } else if (m_editRow >= 0 && m_editRow < ListBox1->count()) {
            ListBox1->item(m_editRow)->setText(text);
        }
    }
    m_editRow = -1;
    setChanged();
}

void TForm2::BitBtn2Click()
{
    // Single selection leaves at most one item, so only the first is taken; takeItem hands
    // ownership over, hence the delete.
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    if (!selected.isEmpty())
        delete ListBox1->takeItem(ListBox1->row(selected.first()));
    if (ListBox1->count() > 0) {
        // The last row is selected, not the deleted row's neighbour: deleting row 1 of 4 leaves 3
        // rows with row 2 selected.
        selectRow(ListBox1->count() - 1);
    } else {
        BitBtn2->setEnabled(false);
        SpeedButton1->setEnabled(false);
        SpeedButton2->setEnabled(false);
    }
    setChanged();
}

void TForm2::BitBtn3Click()
{
    // An emptied list is not written: a phrase menu cannot be emptied from
    // here, and its file keeps the phrases it had.
    const QStringList list = phrases();
    if (!list.isEmpty()) {
        PhraseListFile file;
        if (!file.writeFile(m_path, list)) {
            m_dialogs.message(this, Dialogs::Icon::Critical, QStringLiteral("Ошибка сохранения"),
                              file.errorString() +
                                  QStringLiteral("\n\nИзменения не сохранены и остаются в окне редактора."),
                              QMessageBox::Ok);
            return;
        }
    }
    // Emitted before accept(), whose done() clears the list, so receivers can still read phrases()
    // and listPath().
    Q_EMIT PopupGenerationRequested();
    accept();
}

void TForm2::CanBtnClick()
{
    // reject() also ends in done(), and so in FormClose.
    reject();
}

void TForm2::done(int result)
{
    // Runs before the base class hides the dialog, so the item dialog is closed first.
    FormClose();
    QDialog::done(result);
}

void TForm2::FormClose()
{
    // Cancels the item dialog, which emits nothing, so a half-typed phrase cannot reach an editor
    // that is already closed.
    if (Form3->isVisible())
        Form3->BitBtn2Click();
    // Resets OK and the list so the next OpenList starts clean.
    BitBtn3->setEnabled(false);
    ListBox1->clear();
}
