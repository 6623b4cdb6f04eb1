/*
 * Builds a scrollable title page for a lesson card: heading fields, topic and lesson type, three
 * purpose row groups inside a goals frame, cross-links and didactic means, a forms-of-work row
 * group and equipment check boxes. Every widget is placed by hand in relayout(), which reads the
 * heights kept per row group and in m_goalsHeight and m_bodyHeight; addRow, removeRow, setData and
 * fill change those heights and then call it. One event filter turns the wheel into page
 * scrolling, moves Enter and Tab along the m_next chain, selects prompts on focus and lays the
 * page out again on resize. The program's own field changes run under Silence, so onEdited emits
 * changed() only for the teacher's edits.
 */
#include "TitlePage.h"

#include "TitlePageLists.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

namespace {

// The page scrolls over a fixed height, whatever it holds.
constexpr int ScrollRange = 1500;
// Used both for wheel scrolling and as the scroll bar's single step, so a notch and an arrow click
// move the page the same distance.
constexpr int WheelPixelsPerNotch = 15;
constexpr int WheelNotch = 120; // angle delta of one wheel notch
// Below this width the page scrolls sideways instead of squeezing the fields.
constexpr int MinContentWidth = 960;

// Type sizes in pixels.
constexpr int CaptionPixels = 19;        // field captions, main group captions
constexpr int PurposeCaptionPixels = 16; // "Образовательные", ...
constexpr int FieldPixels = 16;          // single fields and check boxes
constexpr int RowPixels = 13;            // row fields and "Добавить"
constexpr int RemovePixels = 11;         // "Удалить"

// Row group arithmetic.
constexpr int RowStep = 29;   // "Добавить" moves this far per row
// A group's height runs 56 when empty, 85 with one row, then 29 more per row (114 with two), and
// jumps to its FullHeights entry when its last slot is shown.
constexpr int RowHeight = 28; // a row panel
constexpr int EmptyGroupHeight = 56;
constexpr int OneRowGroupHeight = 85;
constexpr int FullGroupShrink = 2; // a full group loses this when a row goes
// The goals frame starts at 220 pixels, grows 24 for a purpose group's first row and 27 for each
// later one; the body grows 27 for a row in any group.
constexpr int EmptyGoalsHeight = 220;
constexpr int GoalsFirstRowStep = 24;
constexpr int GoalsRowStep = 27;
constexpr int EmptyBodyHeight = 580;
constexpr int BodyRowStep = 27;

// Indexed by group. This is the top of "Добавить" in an empty group and also the top of row 0,
// since row i is placed at this value plus 29 times i.
constexpr std::array<int, TitlePageData::GroupCount> EmptyAddTops = {24, 23, 25, 26};
// Indexed by group: the height once every row slot is shown; revealRow sets it outright instead of
// adding RowStep.
constexpr std::array<int, TitlePageData::GroupCount> FullHeights = {171, 175, 175, 144};

// Fixed places of the design.
constexpr int Margin = 10;
constexpr int HeaderHeight = 92;
constexpr int FieldHeight = 27;
constexpr int GoalsTop = 96;
constexpr int GoalsInnerTop = 22; // first purpose group below the frame's caption
constexpr int EquipmentHeight = 90;
constexpr int RowInset = 10; // rows and "Добавить" from the group's left edge
constexpr int AddWidth = 110;
constexpr int ButtonHeight = 25;
constexpr int RemoveWidth = 80;

// Tahoma as designed; where it is missing, the closest sans at hand.
QFont pagePixelFont(int pixels)
{
    // The family is looked up once, trying the candidates in order; an empty result makes every
    // call fall back to the application's font.
    static const QString family = [] {
        for (const char* candidate : {"Tahoma", "DejaVu Sans", "Liberation Sans"}) {
            const QString name = QString::fromLatin1(candidate);
            if (QFontDatabase::hasFamily(name))
                return name;
        }
        return QString();
    }();
    QFont font = family.isEmpty() ? QApplication::font() : QFont(family);
    font.setPixelSize(pixels);
    return font;
}

// A group box whose caption sits on its frame line, as the design has it;
// a caption above the frame would eat into the fixed group heights.
void styleGroupBox(QGroupBox* box, int captionPixels)
{
    box->setFont(pagePixelFont(captionPixels));
    // A top margin of half the caption size makes the frame line run through the caption. At 19
    // pixels that is 9, because the division is an integer one.
    box->setStyleSheet(
        QStringLiteral("QGroupBox { border: 1px solid palette(mid); border-radius: 3px;"
                       " margin-top: %1px; }"
                       "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
                       " left: 8px; padding: 0px 3px; }")
            .arg(captionPixels / 2));
}

bool isEnterKey(const QKeyEvent* key)
{
    // The keypad flag is masked out so that the keypad's Enter counts as well; any other modifier
    // leaves the key to the widget.
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

bool isTabKey(const QKeyEvent* key)
{
    // Only a plain Tab counts; Shift+Tab and Ctrl+Tab keep Qt's own focus handling.
    return key->key() == Qt::Key_Tab && key->modifiers() == Qt::NoModifier;
}

} // namespace

// Marks the program's own changes of the fields, which are not the user's.
class TitlePage::Silence
{
public:
    // A counter rather than a flag, so guards may nest: setData holds one while setField and
    // revealRow open their own, and the page is quiet until every guard has closed.
    explicit Silence(TitlePage* page) : m_page(page) { ++m_page->m_silent; }
    ~Silence() { --m_page->m_silent; }
    Silence(const Silence&) = delete;
    Silence& operator=(const Silence&) = delete;

private:
    TitlePage* m_page;
};

TitlePage::TitlePage(QWidget* parent) : QWidget(parent)
{
    // The object names of the scroll area and the widgets below are what other code can use to
    // find them.
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ScrollBox1"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("TitlePageContent"));
    // The content keeps a fixed height and a minimum width, so a narrow window gets a horizontal
    // scroll bar while the width above 960 follows the viewport.
    m_content->setFixedHeight(ScrollRange);
    m_content->setMinimumWidth(MinContentWidth);
    m_scroll->setWidget(m_content);
    m_scroll->verticalScrollBar()->setSingleStep(WheelPixelsPerNotch);

    // The widgets must exist before setupEnterChain, which captures their pointers, and before
    // watchWheel, which filters only the children present when it runs.
    buildHeader(m_content);
    buildBody(m_content);
    setupEnterChain();

    m_content->installEventFilter(this); // resizes
    watchWheel(m_content);
    // The viewport and the scroll bar are filtered too, so a wheel over them goes through the same
    // pixel arithmetic as one over a field.
    m_scroll->viewport()->installEventFilter(this);
    m_scroll->verticalScrollBar()->installEventFilter(this);

    // Sets the prompts, hides every row and performs the first layout.
    resetAll();
}

TitlePage::~TitlePage() = default;

QScrollArea* TitlePage::scrollBox() const
{
    return m_scroll;
}

QComboBox* TitlePage::rowField(Group group, int index) const
{
    const RowGroup& g = m_groups.at(std::size_t(group));
    // A hidden slot below maxRows is still returned; an index outside 0..maxRows-1 gives nullptr,
    // and a group outside the array makes at() throw.
    return index >= 0 && index < g.maxRows ? g.fields.at(std::size_t(index)) : nullptr;
}

QPushButton* TitlePage::addButton(Group group) const
{
    return m_groups.at(std::size_t(group)).add;
}

void TitlePage::showField(QWidget* field)
{
    // Widgets that are not on this page are ignored. The margins of 40 and 60 keep some of the
    // surrounding page in view.
    if (!field || !m_content->isAncestorOf(field))
        return;
    m_scroll->ensureWidgetVisible(field, 40, 60);
    field->setFocus(Qt::OtherFocusReason);
}

// ---- Construction ----------------------------------------------------------

QComboBox* TitlePage::makeCombo(QWidget* parent, const char* name, const QStringList& items, int pixels)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    // Editable with NoInsert: Enter never adds the typed text to the list, and duplicates are
    // allowed so the list stays as given.
    combo->setEditable(true);
    // The typed text is the field's content: nothing may complete, insert
    // or re-case it behind the teacher's back.
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setDuplicatesEnabled(true);
    combo->setMaxVisibleItems(20);
    // The wheel scrolls the page; it must not pull the focus along.
    combo->setFocusPolicy(Qt::StrongFocus);
    combo->setFont(pagePixelFont(pixels));
    combo->addItems(items);
    // editTextChanged fires both for typing and for picking an item, so either counts as an edit.
    connect(combo, &QComboBox::editTextChanged, this, &TitlePage::onEdited);
    return combo;
}

QLineEdit* TitlePage::makeEdit(QWidget* parent, const char* name, int pixels)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFont(pagePixelFont(pixels));
    connect(edit, &QLineEdit::textChanged, this, &TitlePage::onEdited);
    return edit;
}

QLabel* TitlePage::makeLabel(QWidget* parent, const QString& text, int pixels)
{
    auto* label = new QLabel(text, parent);
    label->setFont(pagePixelFont(pixels));
    label->adjustSize();
    return label;
}

void TitlePage::buildHeader(QWidget* content)
{
    m_header = new QWidget(content);
    m_header->setObjectName(QStringLiteral("Panel3"));

    m_subjectLabel = makeLabel(m_header, QStringLiteral("Название предмета:"), CaptionPixels);
    m_subject = makeCombo(m_header, "ComboBox1", TitlePageLists::subjects(), FieldPixels);
    m_classLabel = makeLabel(m_header, QStringLiteral("Класс:"), CaptionPixels);
    m_class = makeCombo(m_header, "ComboBox2", TitlePageLists::classes(), FieldPixels);
    m_numberLabel = makeLabel(m_header, QStringLiteral("№ урока:"), CaptionPixels);
    m_lessonNumber = makeCombo(m_header, "ComboBox15", TitlePageLists::lessonNumbers(), FieldPixels);
    m_dateLabel = makeLabel(m_header, QStringLiteral("Дата:"), CaptionPixels);

    m_date = new QDateEdit(m_header);
    m_date->setObjectName(QStringLiteral("DateTimePicker1"));
    m_date->setFont(pagePixelFont(FieldPixels));
    // Any month or day names the display format contains are shown in Russian whatever the system
    // locale is.
    m_date->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    m_date->setDisplayFormat(TitlePageData::DateFormat);
    m_date->setCalendarPopup(true);
    m_date->setFocusPolicy(Qt::StrongFocus);
    connect(m_date, &QDateEdit::dateChanged, this, &TitlePage::onEdited);

    m_topicLabel = makeLabel(m_header, QStringLiteral("Тема урока:"), CaptionPixels);
}

void TitlePage::buildBody(QWidget* content)
{
    m_body = new QWidget(content);
    m_body->setObjectName(QStringLiteral("Panel4"));

    m_topic = makeEdit(m_body, "Edit1", FieldPixels);
    m_typeLabel = makeLabel(m_body, QStringLiteral("Тип урока:"), CaptionPixels);
    m_lessonType = makeCombo(m_body, "ComboBox6", TitlePageLists::lessonTypes(), FieldPixels);

    m_goals = new QGroupBox(QStringLiteral("Цели урока"), m_body);
    m_goals->setObjectName(QStringLiteral("GroupBox6"));
    styleGroupBox(m_goals, CaptionPixels);
    // The name list holds one triplet per row slot, in row order: field, "Удалить" button, panel.
    // Only triplets below the group's maxRows are read, which is why the forms group may pass null
    // for its fifth.
    buildRowGroup(TitlePageData::Educational, m_goals, "GroupBox8", QStringLiteral("Образовательные"),
                  PurposeCaptionPixels,
                  {"ComboBox11", "BitBtn4", "Panel12", "ComboBox10", "BitBtn3", "Panel11", "ComboBox4",
                   "BitBtn2", "Panel6", "ComboBox8", "BitBtn9", "Panel9", "ComboBox3", "BitBtn1", "Panel5"},
                  "BitBtn10");
    buildRowGroup(TitlePageData::Developmental, m_goals, "GroupBox9", QStringLiteral("Развивающие"),
                  PurposeCaptionPixels,
                  {"ComboBox16", "BitBtn17", "Panel17", "ComboBox14", "BitBtn15", "Panel15", "ComboBox13",
                   "BitBtn14", "Panel14", "ComboBox12", "BitBtn13", "Panel13", "ComboBox9", "BitBtn11",
                   "Panel10"},
                  "BitBtn12");
    buildRowGroup(TitlePageData::Upbringing, m_goals, "GroupBox7", QStringLiteral("Воспитательные"),
                  PurposeCaptionPixels,
                  {"ComboBox18", "BitBtn19", "Panel19", "ComboBox17", "BitBtn18", "Panel18", "ComboBox19",
                   "BitBtn20", "Panel20", "ComboBox20", "BitBtn21", "Panel21", "ComboBox7", "BitBtn7",
                   "Panel8"},
                  "BitBtn8");

    m_crossLinksLabel = makeLabel(m_body, QStringLiteral("Межпредметные связи:"), CaptionPixels);
    m_crossLinks = makeEdit(m_body, "Edit4", FieldPixels);
    m_didacticLabel = makeLabel(m_body, QStringLiteral("Дидактические средства:"), CaptionPixels);
    m_didactic = makeEdit(m_body, "Edit2", FieldPixels);

    buildRowGroup(TitlePageData::FormsOfWork, m_body, "GroupBox1", QStringLiteral("Формы работы на уроке"),
                  CaptionPixels,
                  {"ComboBox23", "BitBtn23", "Panel23", "ComboBox22", "BitBtn22", "Panel22", "ComboBox21",
                   "BitBtn16", "Panel16", "ComboBox5", "BitBtn5", "Panel7", nullptr, nullptr, nullptr},
                  "BitBtn6");

    m_equipment = new QGroupBox(QStringLiteral("Оборудование"), m_body);
    m_equipment->setObjectName(QStringLiteral("GroupBox5"));
    styleGroupBox(m_equipment, CaptionPixels);
    // adjustSize gives each box its natural width, which relayout uses to space the boxes along
    // the row.
    const auto makeCheck = [this](const char* name, const QString& text) {
        auto* box = new QCheckBox(text, m_equipment);
        box->setObjectName(QString::fromLatin1(name));
        box->setFont(pagePixelFont(FieldPixels));
        box->adjustSize();
        return box;
    };
    m_computer = makeCheck("CheckBox1", QStringLiteral("Компьютер"));
    m_projector = makeCheck("CheckBox2", QStringLiteral("Проектор"));
    m_whiteboard = makeCheck("CheckBox3", QStringLiteral("Интерактивная доска"));
    m_other = makeCheck("CheckBox4", QStringLiteral("Другое (дополнительное)"));
    m_otherText = makeEdit(m_equipment, "Edit3", FieldPixels);
    for (QCheckBox* box : {m_computer, m_projector, m_whiteboard})
        connect(box, &QCheckBox::toggled, this, &TitlePage::onEdited);
    // "Другое" is not connected to onEdited directly: onOtherToggled also enables or clears the
    // text field and then emits changed() itself.
    connect(m_other, &QCheckBox::toggled, this, &TitlePage::onOtherToggled);
}

void TitlePage::buildRowGroup(Group group, QWidget* parent, const char* boxName, const QString& caption,
                              int captionPixels,
                              const std::array<const char*, 3 * TitlePageData::MostRows>& names,
                              const char* addName)
{
    // Constants are copied into the group once. purpose marks the three goal groups, whose rows
    // also grow the goals frame.
    RowGroup& g = m_groups[group];
    g.maxRows = TitlePageData::MaxRows[group];
    g.emptyAddTop = EmptyAddTops[group];
    g.fullHeight = FullHeights[group];
    g.purpose = group != TitlePageData::FormsOfWork;

    g.box = new QGroupBox(caption, parent);
    g.box->setObjectName(QString::fromLatin1(boxName));
    styleGroupBox(g.box, captionPixels);

    const QStringList items = TitlePageLists::rowItems(group);
    for (int i = 0; i < g.maxRows; ++i) {
        auto* panel = new QWidget(g.box);
        panel->setObjectName(QString::fromLatin1(names[3 * i + 2]));
        g.panels[i] = panel;
        g.fields[i] = makeCombo(panel, names[3 * i], items, RowPixels);
        auto* remove = new QPushButton(QStringLiteral("Удалить"), panel);
        remove->setObjectName(QString::fromLatin1(names[3 * i + 1]));
        remove->setFont(pagePixelFont(RemovePixels));
        // A button that the Enter chain lands on answers Enter as a click does.
        remove->setAutoDefault(true);
        // The button is bound to its slot, not to a text: removing slot i shifts the texts below
        // it up one slot, so the panels themselves never move.
        connect(remove, &QPushButton::clicked, this, [this, group, i] { removeRow(group, i); });
        g.removes[i] = remove;
    }

    g.add = new QPushButton(QStringLiteral("Добавить"), g.box);
    g.add->setObjectName(QString::fromLatin1(addName));
    g.add->setFont(pagePixelFont(RowPixels));
    g.add->setAutoDefault(true);
    connect(g.add, &QPushButton::clicked, this, [this, group] { addRow(group); });
}

void TitlePage::setupEnterChain()
{
    using TD = TitlePageData;
    // A fixed rule always leads to the same widget; the other rules compute their target when the
    // key arrives, because the number of shown rows changes.
    const auto fixed = [](QWidget* w) { return [w]() -> QWidget* { return w; }; };

    m_next.insert(m_subject, fixed(m_class));
    m_next.insert(m_class, fixed(m_lessonNumber));
    m_next.insert(m_lessonNumber, fixed(m_date));
    m_next.insert(m_date, fixed(m_topic));
    m_next.insert(m_topic, fixed(m_lessonType));
    // Leads to the first educational row when one is shown, otherwise to that group's "Добавить".
    m_next.insert(m_lessonType, [this] { return rowOrAdd(TD::Educational, 0); });
    m_next.insert(m_crossLinks, fixed(m_didactic));
    m_next.insert(m_didactic, [this] { return rowOrAdd(TD::FormsOfWork, 0); });

    for (int group = 0; group < TD::GroupCount; ++group) {
        const RowGroup& g = m_groups[group];
        for (int i = 0; i < g.maxRows; ++i) {
            std::function<QWidget*()> next;
            // Example: Enter in row 1 of a group with two rows shown goes to "Добавить", because
            // rowOrAdd finds index 2 not below count 2; with three rows shown it goes to row 2.
            if (i + 1 < g.maxRows) {
                next = [this, group, i] { return rowOrAdd(Group(group), i + 1); };
            } else if (group == TD::Educational) {
                next = [this] { return rowOrAdd(TD::Developmental, 0); };
            } else if (group == TD::Developmental) {
                next = [this] { return rowOrAdd(TD::Upbringing, 0); };
            } else if (group == TD::Upbringing) {
                next = fixed(m_crossLinks);
            } else {
                next = fixed(m_computer);
            }
            m_next.insert(g.fields[i], next);
        }
    }

    m_next.insert(m_computer, fixed(m_projector));
    m_next.insert(m_projector, fixed(m_whiteboard));
    m_next.insert(m_whiteboard, fixed(m_other));
    // When the text field is disabled the rule yields null; the filter then lets the key through
    // to the check box.
    m_next.insert(m_other, [this]() -> QWidget* { return m_otherText->isEnabled() ? m_otherText : nullptr; });

    // The combo boxes and the date picker pass the focus on to their inner
    // line edits; the keys may arrive at either.
    const auto keys = m_next.keys();
    // Only the chain's own widgets get this filter. Every combo made by makeCombo is editable, so
    // lineEdit() exists for each of them.
    for (QObject* field : keys) {
        field->installEventFilter(this);
        if (auto* combo = qobject_cast<QComboBox*>(field))
            combo->lineEdit()->installEventFilter(this);
    }
}

void TitlePage::watchWheel(QWidget* root)
{
    root->installEventFilter(this);
    // findChildren searches recursively, so nested rows and panels are covered as well, hidden
    // ones included.
    const auto children = root->findChildren<QWidget*>();
    for (QWidget* child : children) {
        // Pop-ups (drop-down lists, the calendar) scroll on their own.
        bool inPopup = false;
        // Climbs from the child toward root; a window on the way means the child belongs to a
        // separate top-level widget.
        for (QWidget* w = child; w && w != root; w = w->parentWidget()) {
            if (w->isWindow()) {
                inPopup = true;
                break;
            }
        }
        if (!inPopup)
            child->installEventFilter(this);
    }
}

// ---- Events ------------------------------------------------------------

bool TitlePage::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Wheel: {
        // Over the page the wheel always scrolls the page, 15 pixels a notch;
        // it never turns the value of the field under the mouse.
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Unspent angle is carried between events. A notch of 120 gives 15 pixels and leaves 0; a
        // touchpad delta of 4 gives 0 pixels and keeps 4, and two such deltas make 8, which gives
        // 1 pixel, and the 8 are taken off again.
        m_wheelRest += wheel->angleDelta().y();
        const int pixels = m_wheelRest * WheelPixelsPerNotch / WheelNotch;
        m_wheelRest -= pixels * WheelNotch / WheelPixelsPerNotch;
        // A positive delta (wheel turned away from the user) lowers the value and so scrolls up.
        // Only the vertical part is used.
        QScrollBar* bar = m_scroll->verticalScrollBar();
        bar->setValue(bar->value() - pixels);
        // Consumed, so no field under the mouse ever sees the wheel.
        return true;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isEnterKey(key) && !isTabKey(key))
            break;
        QObject* field = watched;
        // A key that reaches a combo's inner line edit is looked up under the combo that owns it;
        // the topic and other plain edits are keys themselves and stay as they are.
        if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && !m_next.contains(edit))
            field = edit->parentWidget();
        const auto rule = m_next.constFind(field);
        if (rule == m_next.constEnd())
            break;
        // A null target hands the key back to the widget, so Tab then follows Qt's own focus
        // order.
        if (QWidget* target = (*rule)()) {
            moveFocusTo(target);
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        if (auto* combo = qobject_cast<QComboBox*>(watched))
            selectPrompt(combo);
        break;
    case QEvent::Resize:
        // The content's width follows the viewport, so every width change lays the page out again.
        if (watched == m_content)
            relayout();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

QString TitlePage::promptOf(const QComboBox* combo) const
{
    if (combo == m_subject)
        return TitlePageData::SubjectPrompt;
    if (combo == m_class)
        return TitlePageData::ClassPrompt;
    if (combo == m_lessonType)
        return TitlePageData::LessonTypePrompt;
    // All row fields share one prompt. The lesson number, the date and the plain edits have none,
    // which makes selectPrompt do nothing for them.
    for (const RowGroup& g : m_groups) {
        if (std::find(g.fields.begin(), g.fields.end(), combo) != g.fields.end())
            return TitlePageData::RowPrompt;
    }
    return QString();
}

void TitlePage::selectPrompt(QComboBox* combo)
{
    // A field that still holds its prompt has it selected, so that typing
    // replaces the prompt instead of adding to it. Selected once the focus
    // change is over: a click would otherwise put the caret back at once.
    const QString prompt = promptOf(combo);
    // A field whose text differs from its prompt, even only in case, keeps the caret where the
    // click put it.
    if (prompt.isEmpty() || combo->currentText() != prompt || !combo->lineEdit())
        return;
    // The check is repeated because the focus or the text may have changed by the time the queued
    // call runs; the line edit as context cancels the call if it is destroyed first.
    QTimer::singleShot(0, combo->lineEdit(), [combo, prompt] {
        if (combo->hasFocus() && combo->currentText() == prompt)
            combo->lineEdit()->selectAll();
    });
}

void TitlePage::moveFocusTo(QWidget* target)
{
    target->setFocus(Qt::TabFocusReason);
    // A margin of one row keeps the widget from landing right at the edge of the view.
    m_scroll->ensureWidgetVisible(target, 0, RowStep);
}

QWidget* TitlePage::rowOrAdd(Group group, int index) const
{
    const RowGroup& g = m_groups[group];
    // A hidden "Добавить" is never returned: it hides only when count equals maxRows, and every
    // index passed is then below count.
    return index < g.count ? static_cast<QWidget*>(g.fields[index]) : g.add;
}

void TitlePage::onEdited()
{
    if (m_silent == 0)
        Q_EMIT changed();
}

void TitlePage::onOtherToggled(bool on)
{
    // A change made by the program is left alone here; setOtherEquipment and resetLayout set the
    // text field themselves.
    if (m_silent > 0)
        return;
    {
        Silence silence(this);
        // Clearing runs under Silence so that its textChanged adds no second signal; exactly one
        // changed() follows.
        if (!on)
            m_otherText->clear();
        m_otherText->setEnabled(on);
    }
    Q_EMIT changed();
    if (on)
        moveFocusTo(m_otherText);
}

// ---- Row groups --------------------------------------------------------

void TitlePage::BitBtn10Click()
{
    // Each of these handlers does what clicking its group's "Добавить" does.
    addRow(TitlePageData::Educational);
}

void TitlePage::BitBtn12Click()
{
    addRow(TitlePageData::Developmental);
}

void TitlePage::BitBtn8Click()
{
    addRow(TitlePageData::Upbringing);
}

void TitlePage::BitBtn6Click()
{
    addRow(TitlePageData::FormsOfWork);
}

void TitlePage::addRow(Group group)
{
    // A full group ignores the request and emits nothing.
    if (m_groups[group].count >= m_groups[group].maxRows)
        return;
    {
        // revealRow writes the prompt into the new field, which would otherwise emit changed()
        // before the row is in place.
        Silence silence(this);
        revealRow(group);
    }
    Q_EMIT changed();
}

// Shows the next row with the row prompt and grows the group, the purposes
// frame and the body panel.
void TitlePage::revealRow(Group group)
{
    RowGroup& g = m_groups[group];
    const int n = g.count;
    // fills is true when the new row takes the last slot; the group then jumps to its full height.
    const bool fills = n + 1 == g.maxRows;
    if (n == 0)
        g.height = OneRowGroupHeight;
    else if (fills)
        g.height = g.fullHeight;
    else
        g.height += RowStep;
    // Keeps "Добавить" just under the newest row: in the educational group it moves from 24 to 53
    // after the first row, while row 0 itself sits at 24.
    g.addTop += RowStep;

    setField(g.fields[n], TitlePageData::RowPrompt);
    g.panels[n]->show();
    if (fills) {
        // Hiding a focused button would send the focus off somewhere down
        // the page; the new row is where the teacher goes next.
        if (g.add->hasFocus())
            g.fields[n]->setFocus(Qt::TabFocusReason);
        g.add->hide();
    }
    g.count = n + 1;

    // The goals frame grows only for the three purpose groups; the body grows for every group,
    // because the frame lies inside it.
    if (g.purpose)
        m_goalsHeight += n == 0 ? GoalsFirstRowStep : GoalsRowStep;
    m_bodyHeight += BodyRowStep;
    relayout();
}

void TitlePage::removeRow(TitlePageData::Group group, int index)
{
    RowGroup& g = m_groups[group];
    const int n = g.count;
    if (index < 0 || index >= n)
        return;
    {
        Silence silence(this);
        // Texts move up one slot from the removed index: with A, B, C shown, removing slot 0
        // leaves B, C, and the third panel is hidden and given the prompt.
        for (int i = index; i < n - 1; ++i)
            setField(g.fields[i], g.fields[i + 1]->currentText());

        QWidget* last = g.panels[n - 1];
        // Focus inside the panel that is about to hide would otherwise land somewhere down the
        // page; "Добавить" is shown first so that it can take the focus.
        if (QWidget* focus = QApplication::focusWidget(); focus && last->isAncestorOf(focus)) {
            g.add->show();
            g.add->setFocus(Qt::TabFocusReason);
        }
        last->hide();
        setField(g.fields[n - 1], TitlePageData::RowPrompt);

        // Each group goes through its own entry point; all four pass the count before the removal
        // to shrinkGroup.
        switch (group) {
        case TitlePageData::Educational:
            InVisibleEduPurpose(n);
            break;
        case TitlePageData::Developmental:
            InVisibleDevPurpose(n);
            break;
        case TitlePageData::Upbringing:
            InVisibleParentPurpose(n);
            break;
        case TitlePageData::FormsOfWork:
            InVisibleFormLesson(n);
            break;
        }
        // The count drops only after shrinkGroup, which took the old count as its argument.
        g.count = n - 1;
    }
    Q_EMIT changed();
}

void TitlePage::InVisibleEduPurpose(int shownBefore)
{
    shrinkGroup(TitlePageData::Educational, shownBefore);
}

void TitlePage::InVisibleDevPurpose(int shownBefore)
{
    shrinkGroup(TitlePageData::Developmental, shownBefore);
}

void TitlePage::InVisibleParentPurpose(int shownBefore)
{
    shrinkGroup(TitlePageData::Upbringing, shownBefore);
}

void TitlePage::InVisibleFormLesson(int shownBefore)
{
    shrinkGroup(TitlePageData::FormsOfWork, shownBefore);
}

// Heights after a removal are computed relatively, so a group that was full
// ends 2 pixels shorter than the same number of rows reached by adding.
void TitlePage::shrinkGroup(Group group, int shownBefore)
{
    // Example: a full educational group at 171 becomes 169 after one removal and then 140 after
    // the next. Removing the only row always sets 56 and takes back the 24 the goals frame gained
    // for it.
    RowGroup& g = m_groups[group];
    g.addTop -= RowStep;
    m_bodyHeight -= BodyRowStep;
    if (shownBefore == 1) {
        g.height = EmptyGroupHeight;
        if (g.purpose)
            m_goalsHeight -= GoalsFirstRowStep;
    } else {
        if (shownBefore == g.maxRows) {
            g.height -= FullGroupShrink;
            g.add->show();
        } else {
            g.height -= RowStep;
        }
        if (g.purpose)
            m_goalsHeight -= GoalsRowStep;
    }
    relayout();
}

// ---- Reading -------------------------------------------------------------

int TitlePage::rowCount(Group group) const
{
    return m_groups[group].count;
}

QString TitlePage::rowText(Group group, int index) const
{
    const RowGroup& g = m_groups[group];
    // Hidden slots below maxRows can be read as well; they hold the prompt or whatever text was
    // last set in them.
    if (index < 0 || index >= g.maxRows)
        return {};
    return g.fields[index]->currentText();
}

TitlePageData TitlePage::data() const
{
    TitlePageData d;
    d.subject = m_subject->currentText();
    d.schoolClass = m_class->currentText();
    d.lessonNumber = m_lessonNumber->currentText();
    d.date = m_date->date();
    d.topic = m_topic->text();
    d.lessonType = m_lessonType->currentText();
    d.crossLinks = m_crossLinks->text();
    d.didacticMeans = m_didactic->text();
    for (int group = 0; group < TitlePageData::GroupCount; ++group) {
        const RowGroup& g = m_groups[group];
        d.counts[group] = g.count;
        // Every group is given MostRows texts; slots past a group's maxRows come back empty, and
        // hidden slots keep their texts, so setData can write them back.
        for (int i = 0; i < TitlePageData::MostRows; ++i)
            d.rows[group][i] = i < g.maxRows ? g.fields[i]->currentText() : QString();
    }
    d.computer = m_computer->isChecked();
    d.projector = m_projector->isChecked();
    d.whiteboard = m_whiteboard->isChecked();
    d.other = m_other->isChecked();
    d.otherText = m_otherText->text();
    return d;
}

// ---- Setting -------------------------------------------------------------

// The combo box's current item follows the text only where the text is an
// item exactly, so that picking that item again restores it as listed.
void TitlePage::setField(QComboBox* combo, const QString& text)
{
    Silence silence(this);
    // A text that is no list item gives index -1, which leaves no item current, and setEditText
    // then shows the text anyway. A text that differs from an item only in case is not treated as
    // that item.
    combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    combo->setEditText(text);
}

void TitlePage::resetAll()
{
    resetSingleFields();
    resetLayout();
}

void TitlePage::resetSingleFields()
{
    // The lesson number gets a default value instead of a prompt, and the date becomes today's.
    Silence silence(this);
    m_didactic->clear();
    m_topic->clear();
    setField(m_lessonType, TitlePageData::LessonTypePrompt);
    setField(m_subject, TitlePageData::SubjectPrompt);
    setField(m_class, TitlePageData::ClassPrompt);
    setField(m_lessonNumber, TitlePageData::DefaultLessonNumber);
    m_date->setDate(QDate::currentDate());
}

void TitlePage::resetGroup(Group group)
{
    RowGroup& g = m_groups[group];
    g.count = 0;
    // The height and the "Добавить" position go back to the empty values; every slot, hidden or
    // not, gets the prompt again.
    g.height = EmptyGroupHeight;
    g.addTop = g.emptyAddTop;
    for (int i = 0; i < g.maxRows; ++i) {
        setField(g.fields[i], TitlePageData::RowPrompt);
        g.panels[i]->hide();
    }
    g.add->show();
}

void TitlePage::resetLayout()
{
    Silence silence(this);
    for (int group = 0; group < TitlePageData::GroupCount; ++group)
        resetGroup(Group(group));
    // The heights are reset after the groups and before relayout, which reads them, and the page
    // returns to its top.
    m_goalsHeight = EmptyGoalsHeight;
    m_bodyHeight = EmptyBodyHeight;
    m_crossLinks->clear();
    m_otherText->clear();
    m_otherText->setEnabled(false);
    for (QCheckBox* box : {m_computer, m_projector, m_whiteboard, m_other})
        box->setChecked(false);
    relayout();
    m_scroll->verticalScrollBar()->setValue(0);
}

void TitlePage::setHeading(const TitlePageData& d)
{
    setSubject(d.subject);
    setSchoolClass(d.schoolClass);
    setLessonNumber(d.lessonNumber);
    setDate(d.date);
    setTopic(d.topic);
    setLessonType(d.lessonType);
}

void TitlePage::setEquipment(const TitlePageData& d)
{
    setComputer(d.computer);
    setProjector(d.projector);
    setWhiteboard(d.whiteboard);
    setOtherEquipment(d.other, d.otherText);
}

void TitlePage::setData(const TitlePageData& d)
{
    // One guard for the whole restore, so no changed() is emitted however many fields are set.
    Silence silence(this);
    resetLayout();
    setHeading(d);
    setCrossLinks(d.crossLinks);
    setDidacticMeans(d.didacticMeans);
    for (int group = 0; group < TitlePageData::GroupCount; ++group) {
        RowGroup& g = m_groups[group];
        // Example: a count of 9 shows at most maxRows rows and a negative count shows none. All
        // slots up to maxRows are then written, hidden ones too, so a data()/setData() round trip
        // keeps them.
        const int shown = std::clamp(d.counts[group], 0, g.maxRows);
        for (int i = 0; i < shown; ++i)
            revealRow(Group(group));
        for (int i = 0; i < g.maxRows; ++i)
            setField(g.fields[i], d.rows[group][i]);
    }
    setEquipment(d);
}

void TitlePage::fill(const TitlePageData& d)
{
    // Unlike setData, only the first d.counts texts of each group are appended, hidden slots keep
    // the prompt, and rows beyond maxRows are refused by appendRow. Each setter opens its own
    // Silence guard.
    resetLayout();
    setHeading(d);
    for (int g = 0; g < TitlePageData::GroupCount; ++g) {
        for (int row = 0; row < d.counts[g]; ++row)
            appendRow(TitlePageData::Group(g), d.rows[g][row]);
    }
    setCrossLinks(d.crossLinks);
    setDidacticMeans(d.didacticMeans);
    setEquipment(d);
}

void TitlePage::setSubject(const QString& text)
{
    setField(m_subject, text);
}

void TitlePage::setSchoolClass(const QString& text)
{
    setField(m_class, text);
}

void TitlePage::setLessonNumber(const QString& text)
{
    setField(m_lessonNumber, text);
}

void TitlePage::setDate(const QDate& date)
{
    Silence silence(this);
    m_date->setDate(date);
}

void TitlePage::setTopic(const QString& text)
{
    Silence silence(this);
    m_topic->setText(text);
}

void TitlePage::setLessonType(const QString& text)
{
    setField(m_lessonType, text);
}

void TitlePage::setCrossLinks(const QString& text)
{
    Silence silence(this);
    m_crossLinks->setText(text);
}

void TitlePage::setDidacticMeans(const QString& text)
{
    Silence silence(this);
    m_didactic->setText(text);
}

bool TitlePage::appendRow(Group group, const QString& text)
{
    RowGroup& g = m_groups[group];
    // A full group returns false and leaves everything as it was.
    if (g.count >= g.maxRows)
        return false;
    Silence silence(this);
    revealRow(group);
    // revealRow has already raised count, so the new row is count - 1; its prompt is replaced
    // here.
    setField(g.fields[g.count - 1], text);
    return true;
}

void TitlePage::setRowText(Group group, int index, const QString& text)
{
    RowGroup& g = m_groups[group];
    // An index outside 0..maxRows-1 is ignored; a hidden slot takes the text without being shown.
    if (index >= 0 && index < g.maxRows)
        setField(g.fields[index], text);
}

void TitlePage::setComputer(bool on)
{
    Silence silence(this);
    m_computer->setChecked(on);
}

void TitlePage::setProjector(bool on)
{
    Silence silence(this);
    m_projector->setChecked(on);
}

void TitlePage::setWhiteboard(bool on)
{
    Silence silence(this);
    m_whiteboard->setChecked(on);
}

void TitlePage::setOtherEquipment(bool on, const QString& text)
{
    Silence silence(this);
    // The text field is enabled here by hand because onOtherToggled does nothing while silent;
    // with the box off the given text is dropped and the field cleared.
    m_other->setChecked(on);
    m_otherText->setEnabled(on);
    m_otherText->setText(on ? text : QString());
}

// ---- Geometry --------------------------------------------------------------

void TitlePage::layoutRowGroup(RowGroup& g, int x, int y, int width)
{
    g.box->setGeometry(x, y, width, g.height);
    const int rowWidth = width - 2 * RowInset;
    for (int i = 0; i < g.maxRows; ++i) {
        // The fifth educational row is one pixel taller than the others.
        const bool tall = &g == &m_groups[TitlePageData::Educational] && i == 4;
        const int height = RowHeight + (tall ? 1 : 0);
        // Every panel gets its slot's place, shown or hidden: the third educational row, for
        // instance, lies at 24 + 2 × 29 = 82.
        g.panels[i]->setGeometry(RowInset, g.emptyAddTop + RowStep * i, rowWidth, height);
        // The field leaves room for the button and an 8-pixel gap; the button ends 2 pixels short
        // of the row's right edge.
        g.fields[i]->setGeometry(0, 2, rowWidth - RemoveWidth - 8, 24);
        g.removes[i]->setGeometry(rowWidth - RemoveWidth - 2, 2, RemoveWidth, 24);
    }
    g.add->setGeometry(RowInset, g.addTop, AddWidth, ButtonHeight);
}

void TitlePage::relayout()
{
    const int width = m_content->width();
    const int inner = width - 2 * Margin;

    // Header: subject stretches, class, number and date keep their widths.
    m_header->setGeometry(0, 0, width, HeaderHeight);
    constexpr int gap = 16, dateWidth = 140, numberWidth = 90, classWidth = 120;
    // Laid out from the right: at width 960 the date starts at 810, the number at 704 and the
    // class at 568, and the subject takes 542 pixels from 10.
    const int dateX = width - Margin - dateWidth;
    const int numberX = dateX - gap - numberWidth;
    const int classX = numberX - gap - classWidth;
    const int labelTop = 6, fieldTop = 31;
    m_subjectLabel->move(Margin, labelTop);
    m_subject->setGeometry(Margin, fieldTop, classX - gap - Margin, FieldHeight);
    m_classLabel->move(classX, labelTop);
    m_class->setGeometry(classX, fieldTop, classWidth, FieldHeight);
    m_numberLabel->move(numberX, labelTop);
    m_lessonNumber->setGeometry(numberX, fieldTop, numberWidth, FieldHeight);
    m_dateLabel->move(dateX, labelTop);
    m_date->setGeometry(dateX, fieldTop, dateWidth, FieldHeight);
    m_topicLabel->move(Margin, 66);

    // Body, top to bottom.
    m_body->setGeometry(0, HeaderHeight, width, m_bodyHeight);
    m_topic->setGeometry(Margin, 2, inner, FieldHeight);
    m_typeLabel->move(Margin, 36);
    m_lessonType->setGeometry(Margin, 61, inner, FieldHeight);

    m_goals->setGeometry(Margin, GoalsTop, inner, m_goalsHeight);
    int y = GoalsInnerTop;
    // Stacked top to bottom inside the goals frame, each group placed by the height it has now, so
    // a group that grows pushes the groups below it down.
    for (Group group :
         {TitlePageData::Educational, TitlePageData::Developmental, TitlePageData::Upbringing}) {
        // The purpose groups sit inside the frame, 10 pixels in from each side.
        layoutRowGroup(m_groups[group], Margin, y, inner - 2 * Margin);
        y += m_groups[group].height;
    }

    // The next fields start 8 pixels under the goals frame, in the body's coordinates.
    y = GoalsTop + m_goalsHeight + 8;
    // Both edits start 12 pixels after the wider of the two labels, so they stay aligned.
    const int editX = Margin + std::max(m_crossLinksLabel->width(), m_didacticLabel->width()) + 12;
    m_crossLinksLabel->move(Margin, y + 2);
    m_crossLinks->setGeometry(editX, y, width - Margin - editX, FieldHeight);
    y += FieldHeight + 7;
    m_didacticLabel->move(Margin, y + 2);
    m_didactic->setGeometry(editX, y, width - Margin - editX, FieldHeight);
    y += FieldHeight + 8;

    RowGroup& forms = m_groups[TitlePageData::FormsOfWork];
    layoutRowGroup(forms, Margin, y, inner);
    // Equipment follows the forms group, whose height changes with its rows.
    y += forms.height + 8;

    m_equipment->setGeometry(Margin, y, inner, EquipmentHeight);
    int x = 12;
    // The boxes stand left to right at their natural widths, 30 pixels apart.
    for (QCheckBox* box : {m_computer, m_projector, m_whiteboard, m_other}) {
        box->move(x, 28);
        x += box->width() + 30;
    }
    m_otherText->setGeometry(12, 56, inner - 24, FieldHeight);
}
