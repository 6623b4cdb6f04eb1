/*
 * Drives a TitlePage form through QtTest and pins down its behaviour: the items its drop-downs
 * offer, its empty state, how rows are added to and removed from four row groups with exact pixel
 * heights and positions, the Enter/Tab focus chain, the equipment check boxes, when `changed`
 * fires, the two resets, wheel scrolling and fonts. The `Groups` table describes each row group by
 * the object names of its widgets and by its expected geometry. The helpers in the anonymous
 * namespace find widgets by object name, so every test relies on those names being unique, which
 * `objectNamesAreUnique` checks. `init` builds a fresh page before each test function and
 * `cleanup` destroys it. Tests that need real focus or keyboard input call `showPage` first;
 * `appendRow` is used as the silent way to fill rows, and clicks must emit `changed` once per
 * action.
 */
#include "card/TitlePage.h"
#include "card/TitlePageLists.h"

#include <QCryptographicHash>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using TD = TitlePageData;

namespace {

// The drop-down lists as the form offers them.
const QStringList LessonTypes = TitlePageLists::lessonTypes();

// The text each row field shows while its row holds nothing; `filledRowsSkipPrompts` checks that
// the data treats exactly this string as a blank row.
const QString RowPrompt = u"Введите текст или выберите из списка"_s;

// One row group of the form as it is laid out.
struct GroupInfo
{
    // Also the index of this entry in `Groups`, because `infoOf` and the data-driven tests index
    // the table by the enum value.
    TD::Group group;
    // Object names of the group box, its "Добавить" button, and then per row the field, the
    // "Удалить" button and the panel. Each list is ordered top to bottom on screen, not by the
    // number in the name.
    const char* box;
    const char* add;
    QList<const char*> fields;  // rows 1.. top to bottom
    QList<const char*> removes; // their "Удалить" buttons
    QList<const char*> panels;  // their row panels
    // The y of "Добавить" inside the group box while the group has no rows; each shown row pushes
    // it down by 29 pixels.
    int emptyAddTop;
    // The last entry breaks the 29-pixel step (educational 172 then 171), and it is the height of
    // the full group, when "Добавить" is hidden.
    QList<int> addedHeights; // group height after adding row 1, 2, ...
    // True for the three groups inside "Цели урока" (GroupBox6); only these make that box taller
    // when rows are added.
    bool purpose;
};

// Entries follow the enum order of TD::Group, since `Groups[group]` is looked up by that value.
// The forms-of-work group has four rows, the others five.
const QList<GroupInfo> Groups = {
    {TD::Educational,
     "GroupBox8",
     "BitBtn10",
     {"ComboBox11", "ComboBox10", "ComboBox4", "ComboBox8", "ComboBox3"},
     {"BitBtn4", "BitBtn3", "BitBtn2", "BitBtn9", "BitBtn1"},
     {"Panel12", "Panel11", "Panel6", "Panel9", "Panel5"},
     24,
     {85, 114, 143, 172, 171},
     true},
    {TD::Developmental,
     "GroupBox9",
     "BitBtn12",
     {"ComboBox16", "ComboBox14", "ComboBox13", "ComboBox12", "ComboBox9"},
     {"BitBtn17", "BitBtn15", "BitBtn14", "BitBtn13", "BitBtn11"},
     {"Panel17", "Panel15", "Panel14", "Panel13", "Panel10"},
     23,
     {85, 114, 143, 172, 175},
     true},
    {TD::Upbringing,
     "GroupBox7",
     "BitBtn8",
     {"ComboBox18", "ComboBox17", "ComboBox19", "ComboBox20", "ComboBox7"},
     {"BitBtn19", "BitBtn18", "BitBtn20", "BitBtn21", "BitBtn7"},
     {"Panel19", "Panel18", "Panel20", "Panel21", "Panel8"},
     25,
     {85, 114, 143, 172, 175},
     true},
    {TD::FormsOfWork,
     "GroupBox1",
     "BitBtn6",
     {"ComboBox23", "ComboBox22", "ComboBox21", "ComboBox5"},
     {"BitBtn23", "BitBtn22", "BitBtn16", "BitBtn5"},
     {"Panel23", "Panel22", "Panel16", "Panel7"},
     26,
     {85, 114, 143, 144},
     false},
};

// Relies on `Groups` being in enum order; an enum value without an entry would index past the end.
const GroupInfo& infoOf(TD::Group group)
{
    // Returns a reference into the static table, so it stays valid for the whole run.
    return Groups[group];
}

// Finds a descendant of `page` by object name, searching recursively, and returns null when the
// name is missing or the type does not match.
template <class T> T* get(const QWidget& page, const char* name)
{
    return page.findChild<T*>(QString::fromLatin1(name));
}

// Maps a group to the page's own row counter, so tests check the count the page keeps rather than
// counting visible panels.
int countOf(const TitlePage& page, TD::Group group)
{
    switch (group) {
    case TD::Educational:
        return page.EduPurpose();
    case TD::Developmental:
        return page.DevelopPurpose();
    case TD::Upbringing:
        return page.ParentPurpose();
    case TD::FormsOfWork:
        return page.FormLesson();
    }
    // Reached only for a value outside the four enum cases; -1 then fails any count comparison
    // instead of passing by accident.
    return -1;
}

// -1 for a missing widget makes a height comparison fail rather than dereference null.
int height(const QWidget& page, const char* name)
{
    auto* w = get<QWidget>(page, name);
    return w ? w->height() : -1;
}

// The y of the group's "Добавить" relative to its parent (the group box), or -1 when the button is
// missing.
int addTop(const QWidget& page, TD::Group group)
{
    auto* w = get<QWidget>(page, infoOf(group).add);
    return w ? w->y() : -1;
}

// `isVisibleTo(&page)` asks whether the widget would be visible if the page were shown, so it also
// works in tests that never call `showPage`.
bool shown(const QWidget& page, const char* name)
{
    auto* w = get<QWidget>(page, name);
    return w && w->isVisibleTo(&page);
}

// Combo boxes are tried first; for a line edit the plain text is returned.
QString text(const QWidget& page, const char* name)
{
    if (auto* combo = get<QComboBox>(page, name))
        return combo->currentText();
    if (auto* edit = get<QLineEdit>(page, name))
        return edit->text();
    // A missing widget yields a text naming it, so a failed QCOMPARE shows which object name was
    // not found.
    return u"<missing %1>"_s.arg(QString::fromLatin1(name));
}

// Types `text` character by character, as a keyboard would (Cyrillic too).
void type(QWidget* w, const QString& text)
{
    // Each character goes through press and release events carrying only text with
    // Qt::Key_unknown, so it enters the field through key handling rather than a setter, and
    // letters with no Qt::Key code still arrive.
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

// The title page form: fields, item lists, the row groups and their pixel
// arithmetic, the Enter chain, the equipment rules, change notification and
// the resets.
class TestTitlePage : public QObject
{
    Q_OBJECT

private:
    // Owned here and replaced by `init` before every test function, so no test sees rows, focus or
    // geometry left by another.
    std::unique_ptr<TitlePage> m_page;

    // Shows `n` rows of `group` with the given texts, silently.
    void fill(TD::Group group, const QStringList& texts)
    {
        // Each text becomes one more shown row of the group, in order; `appendRow` reports false
        // once the group is full, and QVERIFY then fails.
        for (const QString& t : texts)
            QVERIFY(m_page->appendRow(group, t));
    }
    // Keyboard and focus tests need the window exposed and active, because
    // QApplication::focusWidget is only set inside the active window.
    void showPage()
    {
        // The same size as in `init`, repeated so the layout a shown page gets matches the one the
        // hidden-page tests measure.
        m_page->resize(1366, 700);
        m_page->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
        m_page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_page.get()));
    }

private Q_SLOTS:
    void init()
    {
        // Sized but not shown: tests that only read geometry or data run without a window on
        // screen.
        m_page = std::make_unique<TitlePage>();
        m_page->resize(1366, 700);
    }
    // Destroys the page after each test function, so the next `init` starts from an empty form.
    void cleanup() { m_page.reset(); }

    void itemLists_data();
    void itemLists();
    void listTextsAsTeachersKnowThem();
    void emptyPage();
    void objectNamesAreUnique();
    void addRows_data();
    void addRows();
    void removeRow_data();
    void removeRow();
    void removeFromFullThenAddAgain();
    void removeMovesFocusToAdd_data();
    void removeMovesFocusToAdd();
    void enterChain_data();
    void enterChain();
    void otherKeysStayInField();
    void otherEquipmentBox();
    void plainEquipmentBoxes();
    void userEditsNotifyOnce_data();
    void userEditsNotifyOnce();
    void choosingItemKeepsBlanks_data();
    void choosingItemKeepsBlanks();
    void typedTextIsKept_data();
    void typedTextIsKept();
    void settersAreSilent();
    void readerStyleFill();
    void dataRoundTrip();
    void resets_data();
    void resets();
    void wheelScrollsPage_data();
    void wheelScrollsPage();
    void fonts_data();
    void fonts();
    void filledRowsSkipPrompts();
};

// One row per drop-down: the four single fields, then every row field of every group, each named
// by its object name.
void TestTitlePage::itemLists_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("subjects") << u"ComboBox1"_s << TitlePageLists::subjects();
    QTest::newRow("classes") << u"ComboBox2"_s << TitlePageLists::classes();
    QTest::newRow("lesson numbers") << u"ComboBox15"_s << TitlePageLists::lessonNumbers();
    QTest::newRow("lesson types") << u"ComboBox6"_s << LessonTypes;
    // Every row of a group offers the list of its first row.
    for (const GroupInfo& g : Groups) {
        // All rows of a group share one reference list, `TitlePageLists::rowItems` for that group.
        for (const char* field : g.fields)
            QTest::newRow(field) << QString::fromLatin1(field) << TitlePageLists::rowItems(g.group);
    }
}

// Checks that the drop-down is editable and offers exactly the reference items, in order,
// duplicates included.
void TestTitlePage::itemLists()
{
    QFETCH(QString, field);
    QFETCH(QStringList, items);
    auto* combo = m_page->findChild<QComboBox*>(field);
    QVERIFY(combo);
    QVERIFY(combo->isEditable());
    QStringList actual;
    for (int i = 0; i < combo->count(); ++i)
        actual << combo->itemText(i);
    QCOMPARE(actual, items);
}

// The lists' texts are the teachers' own, quirks included: trailing and
// doubled blanks, no-break spaces (\u00A0), the ellipsis character (\u2026)
// and items that repeat. The fingerprint covers every text of every list,
// so that any change to a list is a deliberate one.
void TestTitlePage::listTextsAsTeachersKnowThem()
{
    // Subjects hold 20 entries, and "ИЗО" appears twice, at 13 and 17; a list that dropped
    // duplicates would fail here.
    const QStringList subjects = TitlePageLists::subjects();
    QCOMPARE(subjects.size(), 20);
    QCOMPARE(subjects.at(13), u"ИЗО"_s);
    QCOMPARE(subjects.at(17), u"ИЗО"_s);
    const QStringList educational = TitlePageLists::rowItems(TD::Educational);
    QCOMPARE(educational.at(1), u"Научить анализировать, выделять (главное, существенное)\u2026"_s);
    // Repeated items in a row list keep their places too: educational item 11 is the same text as
    // item 1.
    QCOMPARE(educational.at(11), educational.at(1));
    QCOMPARE(TitlePageLists::rowItems(TD::Developmental).at(4), u"Развивать эмоции учащихся\u0020"_s);
    const QStringList upbringing = TitlePageLists::rowItems(TD::Upbringing);
    QVERIFY(upbringing.at(2).endsWith(u"значимости\u0020"_s));
    QVERIFY(upbringing.at(3).contains(u"своём\u0020\u0020интеллектуальном"_s));
    QVERIFY(upbringing.at(6).contains(u"раскрытие\u0020\u0020следующих"_s));
    // The lesson types are listed in full because their trailing ordinary and no-break spaces must
    // survive exactly; `choosingItemKeepsBlanks` relies on them.
    QCOMPARE(LessonTypes, (QStringList{
                              u"Урок усвоения новых знаний\u0020\u00A0\u0020"_s,
                              u"Урок формирования первоначальных предметных навыков, овладения предметными "
                              u"умениями\u0020\u00A0\u0020"_s,
                              u"Урок применения метапредметных и предметных знаний\u0020"_s,
                              u"Урок обобщения и систематизации предметных знаний\u00A0\u0020"_s,
                              u"Урок повторения предметных знаний\u0020"_s,
                              u"Контрольный урок\u0020"_s,
                              u"Коррекционный урок\u0020\u00A0\u0020"_s,
                              u"Интегрированный урок\u0020"_s,
                              u"Комбинированный урок\u0020"_s,
                              u"Учебная экскурсия\u0020\u0020\u00A0\u0020"_s,
                              u"Лабораторный практикум"_s,
                              u"Урок решения практических, проектных задач"_s,
                          }));

    // The eight lists in a fixed order; reordering them here changes the fingerprint as surely as
    // editing a text.
    const QList<QStringList> lists = {subjects,
                                      TitlePageLists::classes(),
                                      TitlePageLists::lessonNumbers(),
                                      LessonTypes,
                                      educational,
                                      TitlePageLists::rowItems(TD::Developmental),
                                      upbringing,
                                      TitlePageLists::rowItems(TD::FormsOfWork)};
    // Items within a list are joined by one newline and lists by a blank line, so moving an item
    // from the end of one list to the start of the next also changes the hash.
    QStringList joined;
    for (const QStringList& list : lists)
        joined << list.join(u'\n');
    // SHA-256 over the UTF-8 bytes, compared as lowercase hex.
    const QByteArray fingerprint =
        QCryptographicHash::hash(joined.join(u"\n\n"_s).toUtf8(), QCryptographicHash::Sha256).toHex();
    QCOMPARE(fingerprint, QByteArray("79024d3b72de9ed6e88d092874f8c0e77161f3f6c2ff760ddd1dd07b010c9e47"));
}

// The state of a freshly built, never shown page: prompts in the drop-downs, empty line edits,
// today's date, no rows and the base pixel heights every other test adds to.
void TestTitlePage::emptyPage()
{
    const TitlePage& page = *m_page;
    QCOMPARE(text(page, "ComboBox1"), u"Выберите из списка"_s);
    QCOMPARE(text(page, "ComboBox2"), u"Выберите"_s);
    // The lesson number starts at "1", not at a prompt.
    QCOMPARE(text(page, "ComboBox15"), u"1"_s);
    QCOMPARE(text(page, "Edit1"), QString());
    QCOMPARE(text(page, "ComboBox6"), u"Выберите из списка или введите вручную"_s);
    QCOMPARE(text(page, "Edit4"), QString());
    QCOMPARE(text(page, "Edit2"), QString());
    QCOMPARE(text(page, "Edit3"), QString());

    // The date picker offers a calendar popup and shows only day, month and year, written as
    // dd.MM.yyyy (for example 14.12.2015).
    auto* date = get<QDateEdit>(page, "DateTimePicker1");
    QVERIFY(date);
    QCOMPARE(date->date(), QDate::currentDate());
    QVERIFY(date->calendarPopup());
    QCOMPARE(date->displayedSections(),
             QDateTimeEdit::DaySection | QDateTimeEdit::MonthSection | QDateTimeEdit::YearSection);
    QCOMPARE(date->text(), QDate::currentDate().toString(u"dd.MM.yyyy"_s));

    // Every group starts empty at height 56 with "Добавить" at its empty top and shown; every row
    // already exists, holding the prompt, with its panel hidden.
    for (const GroupInfo& g : Groups) {
        QCOMPARE(countOf(page, g.group), 0);
        QCOMPARE(height(page, g.box), 56);
        QCOMPARE(addTop(page, g.group), g.emptyAddTop);
        QVERIFY(shown(page, g.add));
        for (int i = 0; i < g.fields.size(); ++i) {
            QCOMPARE(text(page, g.fields[i]), RowPrompt);
            QVERIFY(!shown(page, g.panels[i]));
            // The "Удалить" buttons exist even while hidden; tests click them by name later.
            QVERIFY(get<QWidget>(page, g.removes[i]));
            // The row's field and button sit on the row's panel.
            QCOMPARE(get<QWidget>(page, g.fields[i])->parentWidget(), get<QWidget>(page, g.panels[i]));
        }
    }
    // Base heights: "Цели урока" 220 and the page body Panel4 580. Rows add to these in `addRows`,
    // `removeRow` and `dataRoundTrip`.
    QCOMPARE(height(page, "GroupBox6"), 220);
    QCOMPARE(height(page, "Panel4"), 580);
    for (const char* box : {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4"})
        QVERIFY(!get<QCheckBox>(page, box)->isChecked());
    // The free equipment field is disabled while "Другое" is unticked.
    QVERIFY(!get<QLineEdit>(page, "Edit3")->isEnabled());

    // The page scrolls over a fixed range of 1500 pixels.
    auto* scroll = get<QScrollArea>(page, "ScrollBox1");
    QVERIFY(scroll);
    QCOMPARE(scroll->widget()->height(), 1500);
    // The range is the content height less the viewport, so with a 600-pixel viewport the bar
    // would run from 0 to 900.
    QCOMPARE(scroll->verticalScrollBar()->maximum(), 1500 - scroll->viewport()->height());
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);

    // The purpose groups sit inside "Цели урока", the panels in their order.
    for (const char* box : {"GroupBox8", "GroupBox9", "GroupBox7"})
        QCOMPARE(get<QWidget>(page, box)->parentWidget(), get<QWidget>(page, "GroupBox6"));
    QCOMPARE(get<QGroupBox>(page, "GroupBox6")->title(), u"Цели урока"_s);
    QCOMPARE(get<QGroupBox>(page, "GroupBox8")->title(), u"Образовательные"_s);
    QCOMPARE(get<QGroupBox>(page, "GroupBox9")->title(), u"Развивающие"_s);
    QCOMPARE(get<QGroupBox>(page, "GroupBox7")->title(), u"Воспитательные"_s);
    QCOMPARE(get<QGroupBox>(page, "GroupBox1")->title(), u"Формы работы на уроке"_s);
    QCOMPARE(get<QGroupBox>(page, "GroupBox5")->title(), u"Оборудование"_s);
    // The header panel ends above the body panel; the two never overlap.
    QVERIFY(get<QWidget>(page, "Panel3")->geometry().bottom() < get<QWidget>(page, "Panel4")->y());
}

// `get` returns the first match, so a duplicated name would let a test act on the wrong widget;
// every name used by the tests must match exactly one widget.
void TestTitlePage::objectNamesAreUnique()
{
    QStringList names = {
        u"ScrollBox1"_s,      u"Panel3"_s,    u"Panel4"_s,    u"ComboBox1"_s, u"ComboBox2"_s, u"ComboBox15"_s,
        u"DateTimePicker1"_s, u"Edit1"_s,     u"ComboBox6"_s, u"GroupBox6"_s, u"Edit4"_s,     u"Edit2"_s,
        u"GroupBox5"_s,       u"CheckBox1"_s, u"CheckBox2"_s, u"CheckBox3"_s, u"CheckBox4"_s, u"Edit3"_s};
    // Adds every row-group name from the table, so a new group or row there is checked here too.
    for (const GroupInfo& g : Groups) {
        names << QString::fromLatin1(g.box) << QString::fromLatin1(g.add);
        for (int i = 0; i < g.fields.size(); ++i)
            names << QString::fromLatin1(g.fields[i]) << QString::fromLatin1(g.removes[i])
                  << QString::fromLatin1(g.panels[i]);
    }
    for (const QString& name : names)
        QCOMPARE(m_page->findChildren<QWidget*>(name).size(), 1);
}

// One data row per group, keyed by the group box name and passing the enum value as an int.
void TestTitlePage::addRows_data()
{
    QTest::addColumn<int>("group");
    for (const GroupInfo& g : Groups)
        QTest::newRow(g.box) << int(g.group);
}

// Clicks "Добавить" until the group is full and checks each step. Example for the educational
// group after the third click: count 3, height 143, "Добавить" at 24 + 3 × 29 = 111, "Цели урока"
// 220 + 24 + 27 + 27 = 298 and Panel4 580 + 3 × 27 = 661.
void TestTitlePage::addRows()
{
    QFETCH(int, group);
    const GroupInfo& g = Groups[group];
    showPage();
    QSignalSpy changed(m_page.get(), &TitlePage::changed);
    auto* add = get<QPushButton>(*m_page, g.add);
    int goals = 220;

    for (int n = 1; n <= g.fields.size(); ++n) {
        // Cleared before each click so the check counts exactly one `changed` per added row.
        changed.clear();
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(countOf(*m_page, g.group), n);
        QCOMPARE(height(*m_page, g.box), g.addedHeights[n - 1]);
        QCOMPARE(add->y(), g.emptyAddTop + 29 * n);
        // "Добавить" hides on the click that fills the group and stays shown before that.
        QCOMPARE(shown(*m_page, g.add), n < g.fields.size());
        // Only purpose groups grow "Цели урока": 24 for the first row, 27 for each later one.
        // Forms of work leave it at 220.
        if (g.purpose)
            goals += n == 1 ? 24 : 27;
        QCOMPARE(height(*m_page, "GroupBox6"), goals);
        // The body grows 27 per row for every group, forms of work included.
        QCOMPARE(height(*m_page, "Panel4"), 580 + 27 * n);
        for (int i = 0; i < g.fields.size(); ++i) {
            QCOMPARE(shown(*m_page, g.panels[i]), i < n);
            // Added rows show the prompt; a click never fills in text.
            QCOMPARE(text(*m_page, g.fields[i]), RowPrompt);
        }
        // The "Добавить" button stays below the shown rows, inside the group.
        if (n < g.fields.size()) {
            // While shown, the button lies below the last shown panel and inside the group box.
            QVERIFY(add->y() >= get<QWidget>(*m_page, g.panels[n - 1])->geometry().bottom());
            QVERIFY(add->geometry().bottom() < height(*m_page, g.box));
        }
    }
    // The other groups did not move.
    for (const GroupInfo& other : Groups) {
        // Growth is confined to the clicked group's box; the other group boxes stay at 56.
        if (other.group != g.group)
            QCOMPARE(height(*m_page, other.box), 56);
    }

    // A full group takes no more rows, even when asked directly.
    changed.clear();
    // Calls the click slot directly, bypassing the hidden button, to show that the full-group
    // limit is enforced in the slot itself.
    switch (g.group) {
    case TD::Educational:
        m_page->BitBtn10Click();
        break;
    case TD::Developmental:
        m_page->BitBtn12Click();
        break;
    case TD::Upbringing:
        m_page->BitBtn8Click();
        break;
    case TD::FormsOfWork:
        m_page->BitBtn6Click();
        break;
    }
    // No signal, no new row and no change in height.
    QCOMPARE(changed.size(), 0);
    QCOMPARE(countOf(*m_page, g.group), int(g.fields.size()));
    QCOMPARE(height(*m_page, g.box), g.addedHeights.last());
}

// Each case fills a group silently, clicks one row's "Удалить" and describes the expected texts
// and heights of every row afterwards.
void TestTitlePage::removeRow_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QStringList>("before"); // texts of the shown rows
    QTest::addColumn<int>("removed");        // 0 is row 1
    QTest::addColumn<QStringList>("after");  // texts of every row afterwards
    QTest::addColumn<int>("groupHeight");
    QTest::addColumn<int>("goalsHeight");

    // `p` is the prompt: rows below the count hold it, and a removal pushes one prompt in at the
    // bottom.
    const QString p = RowPrompt;
    // Later rows move up one place. Removal takes 29 pixels off a group that is not full (forms,
    // three rows: 143 to 114) but only 2 off a full one (forms, four rows: 144 to 142).
    QTest::newRow("forms: second of four") << int(TD::FormsOfWork) << QStringList{"A", "B", "C", "D"} << 1
                                           << QStringList{"A", "C", "D", p} << 142 << 220;
    QTest::newRow("forms: last of three") << int(TD::FormsOfWork) << QStringList{"A", "B", "C"} << 2
                                          << QStringList{"A", "B", p, p} << 114 << 220;
    QTest::newRow("forms: only row") << int(TD::FormsOfWork) << QStringList{"A"} << 0
                                     << QStringList{p, p, p, p} << 56 << 220;
    // Five educational rows to four: "Цели урока" falls from 220 + 24 + 4 × 27 = 352 to 220 + 24 +
    // 3 × 27 = 325.
    QTest::newRow("educational: third of five")
        << int(TD::Educational) << QStringList{"A", "B", "C", "D", "E"} << 2
        << QStringList{"A", "B", "D", "E", p} << 169 << 220 + 24 + 3 * 27;
    QTest::newRow("educational: first of five")
        << int(TD::Educational) << QStringList{"A", "B", "C", "D", "E"} << 0
        << QStringList{"B", "C", "D", "E", p} << 169 << 220 + 24 + 3 * 27;
    QTest::newRow("educational: only row")
        << int(TD::Educational) << QStringList{"A"} << 0 << QStringList{p, p, p, p, p} << 56 << 220;
    QTest::newRow("developmental: last of five")
        << int(TD::Developmental) << QStringList{"A", "B", "C", "D", "E"} << 4
        << QStringList{"A", "B", "C", "D", p} << 173 << 220 + 24 + 3 * 27;
    // A row that still shows the prompt moves up like any text: {A, prompt, C} without A becomes
    // {prompt, C} followed by prompts.
    QTest::newRow("developmental: middle of three, prompt moves up")
        << int(TD::Developmental) << QStringList{"A", p, "C"} << 0 << QStringList{p, "C", p, p, p} << 114
        << 220 + 24 + 27;
    QTest::newRow("upbringing: first of two") << int(TD::Upbringing) << QStringList{"A", "B"} << 0
                                              << QStringList{"B", p, p, p, p} << 85 << 220 + 24;
    QTest::newRow("upbringing: fourth of five")
        << int(TD::Upbringing) << QStringList{"A", "B", "C", "D", "E"} << 3
        << QStringList{"A", "B", "C", "E", p} << 173 << 220 + 24 + 3 * 27;
}

// The page is shown before the rows are filled, and the spy starts only after the fill, so it
// counts only the click.
void TestTitlePage::removeRow()
{
    QFETCH(int, group);
    QFETCH(QStringList, before);
    QFETCH(int, removed);
    QFETCH(QStringList, after);
    QFETCH(int, groupHeight);
    QFETCH(int, goalsHeight);
    const GroupInfo& g = Groups[group];
    showPage();
    fill(g.group, before);
    const int n = before.size();
    QSignalSpy changed(m_page.get(), &TitlePage::changed);

    // `removed` indexes the group's "Удалить" list, so 0 is the top row.
    QTest::mouseClick(get<QPushButton>(*m_page, g.removes[removed]), Qt::LeftButton);

    QCOMPARE(changed.size(), 1);
    QCOMPARE(countOf(*m_page, g.group), n - 1);
    for (int i = 0; i < g.fields.size(); ++i) {
        QCOMPARE(text(*m_page, g.fields[i]), after[i]);
        // Only the first n - 1 panels stay shown; the rest are hidden again.
        QCOMPARE(shown(*m_page, g.panels[i]), i < n - 1);
    }
    QCOMPARE(height(*m_page, g.box), groupHeight);
    // After removal "Добавить" sits one step of 29 higher and is shown again, since the group can
    // no longer be full.
    QCOMPARE(addTop(*m_page, g.group), g.emptyAddTop + 29 * (n - 1));
    QVERIFY(shown(*m_page, g.add));
    QCOMPARE(height(*m_page, "GroupBox6"), goalsHeight);
    QCOMPARE(height(*m_page, "Panel4"), 580 + 27 * (n - 1));
}

void TestTitlePage::removeFromFullThenAddAgain()
{
    // Heights after a removal are relative: a full group comes back to its
    // full height, a group emptied row by row to 56.
    auto* add = get<QPushButton>(*m_page, "BitBtn10");
    // Five clicks fill the educational group to its full height of 171 without showing the page.
    for (int i = 0; i < 5; ++i)
        add->click();
    QCOMPARE(height(*m_page, "GroupBox8"), 171);
    // Removing row 5 from a full group takes 171 to 169, and removing row 4 takes 169 to 140, a
    // further 29.
    get<QPushButton>(*m_page, "BitBtn1")->click();
    QCOMPARE(height(*m_page, "GroupBox8"), 169);
    get<QPushButton>(*m_page, "BitBtn9")->click();
    QCOMPARE(height(*m_page, "GroupBox8"), 140);
    // Adding back retraces the same heights: 140 to 169 to 171, and "Добавить" hides again at five
    // rows.
    add->click();
    QCOMPARE(height(*m_page, "GroupBox8"), 169);
    add->click();
    QCOMPARE(height(*m_page, "GroupBox8"), 171);
    QVERIFY(!shown(*m_page, "BitBtn10"));
    QCOMPARE(height(*m_page, "GroupBox6"), 220 + 24 + 4 * 27);
    // The "Удалить" buttons of rows 5, 4, 3, 2 and 1 in that order, so each click removes the
    // current last row.
    for (const char* remove : {"BitBtn1", "BitBtn9", "BitBtn2", "BitBtn3", "BitBtn4"})
        get<QPushButton>(*m_page, remove)->click();
    // Emptied row by row, everything returns to the empty-page values: count 0, group 56, goals
    // 220, body 580, "Добавить" at 24.
    QCOMPARE(m_page->EduPurpose(), 0);
    QCOMPARE(height(*m_page, "GroupBox8"), 56);
    QCOMPARE(height(*m_page, "GroupBox6"), 220);
    QCOMPARE(height(*m_page, "Panel4"), 580);
    QCOMPARE(addTop(*m_page, TD::Educational), 24);
}

void TestTitlePage::removeMovesFocusToAdd_data()
{
    // The buttons answer the space bar, and Enter too, since the Enter chain
    // lands on "Добавить".
    QTest::addColumn<int>("key");
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("Enter") << int(Qt::Key_Return);
}

// Uses the forms-of-work group: BitBtn5 removes row 4, BitBtn6 is its "Добавить", and ComboBox5 is
// row 4's field.
void TestTitlePage::removeMovesFocusToAdd()
{
    QFETCH(int, key);
    // Removing the last row by keyboard leaves the focus on the group's
    // "Добавить", not somewhere further down the page.
    showPage();
    fill(TD::FormsOfWork, {u"A"_s, u"B"_s, u"C"_s, u"D"_s});
    auto* remove = get<QPushButton>(*m_page, "BitBtn5");
    // The focus change is waited for with QTRY, since it is delivered through events once the
    // window is active.
    remove->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), remove);
    QTest::keyClick(remove, Qt::Key(key));
    QCOMPARE(m_page->FormLesson(), 3);
    // The add button had been hidden while the group was full; it reappears and takes the focus
    // from the removed row's button.
    QCOMPARE(QApplication::focusWidget(), get<QWidget>(*m_page, "BitBtn6"));

    // Adding the last row by keyboard puts the focus into the new row.
    auto* add = get<QPushButton>(*m_page, "BitBtn6");
    QTest::keyClick(add, Qt::Key(key));
    QCOMPARE(m_page->FormLesson(), 4);
    QCOMPARE(QApplication::focusWidget(), get<QWidget>(*m_page, "ComboBox5"));
}

// Each case sets up rows per group and the "Другое" tick, focuses `from`, presses `key` and names
// the widget that must get the focus.
void TestTitlePage::enterChain_data()
{
    QTest::addColumn<QList<int>>("rows"); // rows shown per group
    QTest::addColumn<bool>("other");      // "Другое (дополнительное)" ticked
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");

    // `full` holds the row counts of full groups in enum order: five for each purpose group and
    // four for forms of work.
    const QList<int> none = {0, 0, 0, 0};
    const QList<int> full = {5, 5, 5, 4};
    const int enter = Qt::Key_Return, tab = Qt::Key_Tab;
    QTest::newRow("subject") << none << false << u"ComboBox1"_s << enter << u"ComboBox2"_s;
    QTest::newRow("subject, keypad Enter")
        << none << false << u"ComboBox1"_s << int(Qt::Key_Enter) << u"ComboBox2"_s;
    QTest::newRow("subject, Tab") << none << false << u"ComboBox1"_s << tab << u"ComboBox2"_s;
    QTest::newRow("class") << none << false << u"ComboBox2"_s << enter << u"ComboBox15"_s;
    QTest::newRow("lesson number") << none << false << u"ComboBox15"_s << enter << u"DateTimePicker1"_s;
    QTest::newRow("date") << none << false << u"DateTimePicker1"_s << enter << u"Edit1"_s;
    QTest::newRow("date, Tab") << none << false << u"DateTimePicker1"_s << tab << u"Edit1"_s;
    QTest::newRow("topic") << none << false << u"Edit1"_s << enter << u"ComboBox6"_s;
    // After the last single field the chain enters the first row of the next group, or that
    // group's "Добавить" when it has no rows; the same rule joins the groups.
    QTest::newRow("lesson type, no rows") << none << false << u"ComboBox6"_s << enter << u"BitBtn10"_s;
    QTest::newRow("lesson type, rows")
        << QList<int>{2, 0, 0, 0} << false << u"ComboBox6"_s << enter << u"ComboBox11"_s;
    QTest::newRow("educational 1, only row")
        << QList<int>{1, 0, 0, 0} << false << u"ComboBox11"_s << enter << u"BitBtn10"_s;
    QTest::newRow("educational 1 of 2")
        << QList<int>{2, 0, 0, 0} << false << u"ComboBox11"_s << enter << u"ComboBox10"_s;
    QTest::newRow("educational 2 of 2")
        << QList<int>{2, 0, 0, 0} << false << u"ComboBox10"_s << enter << u"BitBtn10"_s;
    QTest::newRow("educational 4 of 5") << full << false << u"ComboBox8"_s << enter << u"ComboBox3"_s;
    QTest::newRow("educational 4 of 4")
        << QList<int>{4, 0, 0, 0} << false << u"ComboBox8"_s << enter << u"BitBtn10"_s;
    QTest::newRow("educational 5, no developmental")
        << QList<int>{5, 0, 0, 0} << false << u"ComboBox3"_s << enter << u"BitBtn12"_s;
    // From a group's last row the chain jumps to the next group's first row, skipping the
    // "Добавить" of the full group it leaves.
    QTest::newRow("educational 5, developmental")
        << full << false << u"ComboBox3"_s << enter << u"ComboBox16"_s;
    QTest::newRow("educational 5, Tab") << full << false << u"ComboBox3"_s << tab << u"ComboBox16"_s;
    QTest::newRow("developmental 3 of 3")
        << QList<int>{0, 3, 0, 0} << false << u"ComboBox13"_s << enter << u"BitBtn12"_s;
    QTest::newRow("developmental 1 of 5") << full << false << u"ComboBox16"_s << enter << u"ComboBox14"_s;
    QTest::newRow("developmental 5, no upbringing")
        << QList<int>{0, 5, 0, 0} << false << u"ComboBox9"_s << enter << u"BitBtn8"_s;
    QTest::newRow("developmental 5, upbringing")
        << full << false << u"ComboBox9"_s << enter << u"ComboBox18"_s;
    QTest::newRow("upbringing 2 of 2")
        << QList<int>{0, 0, 2, 0} << false << u"ComboBox17"_s << enter << u"BitBtn8"_s;
    QTest::newRow("upbringing 3 of 5") << full << false << u"ComboBox19"_s << enter << u"ComboBox20"_s;
    // Upbringing's last row leads to the cross-subject links field, not to the forms of work,
    // which come after the didactic means.
    QTest::newRow("upbringing 5") << full << false << u"ComboBox7"_s << enter << u"Edit4"_s;
    QTest::newRow("cross-subject links") << none << false << u"Edit4"_s << enter << u"Edit2"_s;
    QTest::newRow("didactic means, no forms") << none << false << u"Edit2"_s << enter << u"BitBtn6"_s;
    QTest::newRow("didactic means, forms")
        << QList<int>{0, 0, 0, 1} << false << u"Edit2"_s << enter << u"ComboBox23"_s;
    QTest::newRow("forms 1 of 1") << QList<int>{0, 0, 0, 1} << false << u"ComboBox23"_s << enter
                                  << u"BitBtn6"_s;
    QTest::newRow("forms 3 of 4") << full << false << u"ComboBox21"_s << enter << u"ComboBox5"_s;
    QTest::newRow("forms 4") << full << false << u"ComboBox5"_s << enter << u"CheckBox1"_s;
    QTest::newRow("computer") << none << false << u"CheckBox1"_s << enter << u"CheckBox2"_s;
    QTest::newRow("projector") << none << false << u"CheckBox2"_s << enter << u"CheckBox3"_s;
    QTest::newRow("whiteboard") << none << false << u"CheckBox3"_s << enter << u"CheckBox4"_s;
    QTest::newRow("other, ticked") << none << true << u"CheckBox4"_s << enter << u"Edit3"_s;
    QTest::newRow("other, ticked, Tab") << none << true << u"CheckBox4"_s << tab << u"Edit3"_s;
    // With "Другое" unticked the disabled free field is skipped, and the focus stays on the last
    // check box.
    QTest::newRow("other, not ticked") << none << false << u"CheckBox4"_s << enter << u"CheckBox4"_s;
    // The free equipment field ends the chain; Enter leaves the focus there.
    QTest::newRow("other equipment text") << none << true << u"Edit3"_s << enter << u"Edit3"_s;
}

void TestTitlePage::enterChain()
{
    QFETCH(QList<int>, rows);
    QFETCH(bool, other);
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    // Rows are appended and the tick set before showing, so the page lays out with them from the
    // start.
    for (int group = 0; group < TD::GroupCount; ++group) {
        for (int i = 0; i < rows[group]; ++i)
            QVERIFY(m_page->appendRow(TD::Group(group), u"строка %1"_s.arg(i + 1)));
    }
    m_page->setOtherEquipment(other);
    showPage();

    auto* start = m_page->findChild<QWidget*>(from);
    QVERIFY(start);
    start->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), start);
    // Kept to prove afterwards that Enter or Tab was not inserted as text into the field it left.
    const QString before = text(*m_page, from.toLatin1().constData());

    QTest::keyClick(start, Qt::Key(key));

    auto* target = m_page->findChild<QWidget*>(to);
    QVERIFY(target);
    QCOMPARE(QApplication::focusWidget(), target);
    // A drop-down reached this way has its text selected, so typing replaces
    // a prompt at once.
    if (auto* combo = qobject_cast<QComboBox*>(target))
        QCOMPARE(combo->lineEdit()->selectedText(), combo->currentText());
    // The key itself is not typed into the field it left.
    QCOMPARE(text(*m_page, from.toLatin1().constData()), before);
    // The page scrolls to where the focus went.
    QWidget* viewport = get<QScrollArea>(*m_page, "ScrollBox1")->viewport();
    // The target's rectangle in viewport coordinates must lie wholly inside the viewport, so a
    // widget scrolled only partly into view fails.
    const QRect onViewport(target->mapTo(viewport, QPoint(0, 0)), target->size());
    QVERIFY(viewport->rect().contains(onViewport));
}

void TestTitlePage::otherKeysStayInField()
{
    // Two empty rows, so that row 1 has a following row an Enter would move to; typing ordinary
    // characters, the space included, must not move the focus.
    m_page->appendRow(TD::Educational, QString());
    m_page->appendRow(TD::Educational, QString());
    showPage();
    auto* row = get<QComboBox>(*m_page, "ComboBox11");
    row->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), row);
    type(row, u"Закрепить тему"_s);
    QCOMPARE(QApplication::focusWidget(), row);
    QCOMPARE(row->currentText(), u"Закрепить тему"_s);
}

// Ticking "Другое" enables the free field and moves the focus into it; unticking clears and
// disables it. Each toggle emits `changed` once.
void TestTitlePage::otherEquipmentBox()
{
    showPage();
    auto* other = get<QCheckBox>(*m_page, "CheckBox4");
    auto* edit = get<QLineEdit>(*m_page, "Edit3");
    QSignalSpy changed(m_page.get(), &TitlePage::changed);

    QTest::mouseClick(other, Qt::LeftButton);
    QVERIFY(other->isChecked());
    QVERIFY(edit->isEnabled());
    QCOMPARE(QApplication::focusWidget(), edit);
    QCOMPARE(changed.size(), 1);

    type(edit, u"Микроскоп"_s);
    QCOMPARE(edit->text(), u"Микроскоп"_s);
    // Cleared after typing, because each typed character also emitted `changed`.
    changed.clear();

    QTest::mouseClick(other, Qt::LeftButton);
    QVERIFY(!other->isChecked());
    QCOMPARE(edit->text(), QString());
    QVERIFY(!edit->isEnabled());
    // One notification for the untick, even though the field's text was also cleared.
    QCOMPARE(changed.size(), 1);

    // Ticked again, it starts with an empty text.
    QTest::mouseClick(other, Qt::LeftButton);
    QVERIFY(edit->isEnabled());
    QCOMPARE(edit->text(), QString());

    // The space bar ticks it the same way.
    other->setFocus();
    QTest::keyClick(other, Qt::Key_Space);
    QVERIFY(!other->isChecked());
    QVERIFY(!edit->isEnabled());
}

// The free field is set before the spy starts, so only the three clicks are counted.
void TestTitlePage::plainEquipmentBoxes()
{
    showPage();
    m_page->setOtherEquipment(true, u"Доска"_s);
    QSignalSpy changed(m_page.get(), &TitlePage::changed);
    for (const char* name : {"CheckBox1", "CheckBox2", "CheckBox3"}) {
        changed.clear();
        QTest::mouseClick(get<QCheckBox>(*m_page, name), Qt::LeftButton);
        QVERIFY(get<QCheckBox>(*m_page, name)->isChecked());
        QCOMPARE(changed.size(), 1);
    }
    // They leave the free field alone.
    QCOMPARE(text(*m_page, "Edit3"), u"Доска"_s);
    // The data reflects all four boxes and the free text set earlier.
    const TitlePageData d = m_page->data();
    QVERIFY(d.computer && d.projector && d.whiteboard && d.other);
    QCOMPARE(d.otherText, u"Доска"_s);
}

void TestTitlePage::userEditsNotifyOnce_data()
{
    QTest::addColumn<QString>("field");
    for (const char* name : {"ComboBox1", "ComboBox2", "ComboBox15", "Edit1", "ComboBox6", "Edit4", "Edit2",
                             "ComboBox11", "ComboBox9", "ComboBox7", "ComboBox5"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// Before showing, every group is filled until `appendRow` refuses, so the last rows named in the
// data (ComboBox3 is not listed, but ComboBox9, ComboBox7 and ComboBox5 are) exist.
void TestTitlePage::userEditsNotifyOnce()
{
    QFETCH(QString, field);
    for (int group = 0; group < TD::GroupCount; ++group) {
        while (m_page->appendRow(TD::Group(group), QString())) {
        }
    }
    showPage();
    auto* w = m_page->findChild<QWidget*>(field);
    QVERIFY(w);
    w->setFocus();
    QSignalSpy changed(m_page.get(), &TitlePage::changed);
    // One keystroke is one notification: X gives 1, Backspace brings the total to 2.
    QTest::keyClick(w, Qt::Key_X);
    QCOMPARE(changed.size(), 1);
    QTest::keyClick(w, Qt::Key_Backspace);
    QCOMPARE(changed.size(), 2);
}

void TestTitlePage::choosingItemKeepsBlanks_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < LessonTypes.size(); ++i)
        QTest::newRow(qPrintable(u"lesson type %1"_s.arg(i + 1))) << i;
}

// Picks each lesson type from the open popup with Enter and checks that the field and the data
// hold the item's exact text, trailing blanks and no-break spaces included, with a single
// notification.
void TestTitlePage::choosingItemKeepsBlanks()
{
    QFETCH(int, index);
    showPage();
    auto* combo = get<QComboBox>(*m_page, "ComboBox6");
    QSignalSpy changed(m_page.get(), &TitlePage::changed);
    // The popup opens asynchronously, so visibility is awaited with QTRY before the list is
    // driven.
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    QTRY_VERIFY(list->isVisible());
    list->setCurrentIndex(list->model()->index(index, 0));
    QTest::keyClick(list, Qt::Key_Return);
    // Closing is awaited too; the text is read once the popup is gone.
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(combo->currentText(), LessonTypes[index]);
    QCOMPARE(m_page->data().lessonType, LessonTypes[index]);
    QCOMPARE(changed.size(), 1);
}

// Cases where a completer could replace what was typed: a matching item in another case, an item
// without its trailing blank, the start of an item, and free text.
void TestTitlePage::typedTextIsKept_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::newRow("item in other case") << u"ComboBox1"_s << u"изо"_s;
    QTest::newRow("item exactly") << u"ComboBox1"_s << u"ИЗО"_s;
    QTest::newRow("item without its blank") << u"ComboBox6"_s << u"Контрольный урок"_s;
    QTest::newRow("start of an item") << u"ComboBox6"_s << u"Урок"_s;
    QTest::newRow("row, item in other case") << u"ComboBox23"_s << u"в парах"_s;
    QTest::newRow("free text") << u"ComboBox2"_s << u"5А"_s;
}

void TestTitlePage::typedTextIsKept()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    // One forms-of-work row, so ComboBox23 exists for the row case.
    m_page->appendRow(TD::FormsOfWork, QString());
    showPage();
    auto* combo = m_page->findChild<QComboBox*>(field);
    QVERIFY(combo);
    combo->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), combo);
    // Selecting all makes the first typed character replace the prompt instead of being appended
    // to it.
    combo->lineEdit()->selectAll();
    type(combo, typed);
    QCOMPARE(combo->currentText(), typed);
    // Leaving the field (Enter moves on) must not complete or re-case it.
    QTest::keyClick(combo, Qt::Key_Return);
    QVERIFY(QApplication::focusWidget() != combo);
    QCOMPARE(combo->currentText(), typed);
}

// Every programmatic setter, `setData` and the three resets must stay silent: not one `changed`,
// however many fields they alter.
void TestTitlePage::settersAreSilent()
{
    QSignalSpy changed(m_page.get(), &TitlePage::changed);
    m_page->setSubject(u"Физика"_s);
    m_page->setSchoolClass(u"7"_s);
    m_page->setLessonNumber(u"3"_s);
    m_page->setDate(QDate(2015, 12, 14));
    m_page->setTopic(u"Рычаги"_s);
    m_page->setLessonType(LessonTypes[0]);
    m_page->setCrossLinks(u"математика"_s);
    m_page->setDidacticMeans(u"учебник"_s);
    QVERIFY(m_page->appendRow(TD::Educational, u"Цель"_s));
    m_page->setRowText(TD::Educational, 0, u"Другая цель"_s);
    m_page->setComputer(true);
    m_page->setProjector(true);
    m_page->setWhiteboard(true);
    m_page->setOtherEquipment(true, u"Микроскоп"_s);
    // The one-argument form unticks "Другое".
    m_page->setOtherEquipment(false);
    m_page->setData(TitlePageData());
    m_page->resetLayout();
    m_page->resetSingleFields();
    m_page->resetAll();
    QCOMPARE(changed.size(), 0);
}

void TestTitlePage::readerStyleFill()
{
    // The card reader reveals rows one by one and sets their texts; the
    // result matches the rows added by hand, without any change reported.
    QSignalSpy changed(m_page.get(), &TitlePage::changed);
    // Three rows and then a fourth fill the forms-of-work group; a fifth is refused with false.
    for (const QString& t : {u"А"_s, u"Б"_s, u"В"_s})
        QVERIFY(m_page->appendRow(TD::FormsOfWork, t));
    QVERIFY(m_page->appendRow(TD::FormsOfWork, u"Г"_s));
    QVERIFY(!m_page->appendRow(TD::FormsOfWork, u"Д"_s));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(m_page->FormLesson(), 4);
    // 144 is the full forms-of-work height from `Groups`, the same value the clicks reach in
    // `addRows`.
    QCOMPARE(height(*m_page, "GroupBox1"), 144);
    QVERIFY(!shown(*m_page, "BitBtn6"));
    QCOMPARE(m_page->rowText(TD::FormsOfWork, 3), u"Г"_s);

    // Three forms of work: rows 1 to 3 shown, "Добавить" 87 pixels lower.
    m_page->resetLayout();
    for (const QString& t : {u"А"_s, u"Б"_s, u"В"_s})
        QVERIFY(m_page->appendRow(TD::FormsOfWork, t));
    // 26 is the empty top and 87 is 3 × 29.
    QCOMPARE(addTop(*m_page, TD::FormsOfWork), 26 + 87);
    QVERIFY(shown(*m_page, "Panel16"));
    QVERIFY(!shown(*m_page, "Panel7"));
    QCOMPARE(height(*m_page, "Panel4"), 580 + 3 * 27);
}

void TestTitlePage::dataRoundTrip()
{
    // A data set with edge cases: an empty lesson number, markup characters in the topic, a lesson
    // type with blanks, and a shown row holding the prompt.
    TitlePageData d;
    d.subject = u"История и культура СПб"_s;
    d.schoolClass = u"8"_s;
    d.lessonNumber = u""_s;
    d.date = QDate(2015, 12, 14);
    d.topic = u"Петровские реформы <и> & другие"_s;
    d.lessonType = LessonTypes[9];
    d.crossLinks = u"литература"_s;
    d.didacticMeans = u"карты"_s;
    // Three educational rows are shown; the second holds the prompt and must come back unchanged
    // as a shown row.
    d.rows[TD::Educational] = {u"A"_s, RowPrompt, u"B"_s, RowPrompt, RowPrompt};
    d.counts[TD::Educational] = 3;
    d.rows[TD::Upbringing] = {u"C"_s, u"D"_s, u"E"_s, u"F"_s, u"G"_s};
    d.counts[TD::Upbringing] = 5;
    d.counts[TD::FormsOfWork] = 1;
    // Only row 0 is assigned, so forms-of-work rows 1 to 3 keep their default texts.
    d.rows[TD::FormsOfWork][0] = u"Групповая"_s;
    d.projector = true;
    d.other = true;
    d.otherText = u"Глобус"_s;

    m_page->setData(d);
    // The page returns exactly what was set, field by field, including counts and rows past the
    // counts.
    QCOMPARE(m_page->data(), d);
    QCOMPARE(m_page->data().dateText(), u"14.12.2015"_s);
    QCOMPARE(get<QDateEdit>(*m_page, "DateTimePicker1")->text(), u"14.12.2015"_s);
    // Educational 3 rows gives 143, upbringing 5 gives 175, and forms 1 gives 85, matching
    // `Groups`.
    QCOMPARE(height(*m_page, "GroupBox8"), 143);
    QCOMPARE(height(*m_page, "GroupBox7"), 175);
    QCOMPARE(height(*m_page, "GroupBox1"), 85);
    // The purpose rows add 24 + 2 × 27 = 78 for educational and 24 + 4 × 27 = 132 for upbringing,
    // so 220 + 78 + 132 = 430. Forms of work add nothing here.
    QCOMPARE(height(*m_page, "GroupBox6"), 220 + (24 + 2 * 27) + (24 + 4 * 27));
    // 3 + 5 + 1 = 9 rows in all, each adding 27: 580 + 243 = 823.
    QCOMPARE(height(*m_page, "Panel4"), 580 + 9 * 27);
    QVERIFY(get<QLineEdit>(*m_page, "Edit3")->isEnabled());
}

// `resetAll` empties the whole page; `resetLayout` keeps the single fields and clears the rest.
void TestTitlePage::resets_data()
{
    QTest::addColumn<bool>("full");
    QTest::newRow("empty title page") << true;
    QTest::newRow("rows and equipment only") << false;
}

void TestTitlePage::resets()
{
    QFETCH(bool, full);
    TitlePageData d;
    d.subject = u"Физика"_s;
    d.schoolClass = u"9"_s;
    d.lessonNumber = u"4"_s;
    d.date = QDate(2020, 2, 3);
    d.topic = u"Тема"_s;
    d.lessonType = u"Свой тип"_s;
    d.crossLinks = u"связи"_s;
    d.didacticMeans = u"средства"_s;
    // Every group filled to TD::MaxRows, so the resets start from full groups with "Добавить"
    // hidden.
    for (int group = 0; group < TD::GroupCount; ++group) {
        d.counts[group] = TD::MaxRows[group];
        for (int i = 0; i < TD::MaxRows[group]; ++i)
            d.rows[group][i] = u"ряд %1"_s.arg(i);
    }
    d.computer = d.projector = d.whiteboard = d.other = true;
    d.otherText = u"ещё"_s;
    m_page->setData(d);
    showPage();
    QScrollBar* bar = get<QScrollArea>(*m_page, "ScrollBox1")->verticalScrollBar();
    // Scrolled away from the top so the reset's return to 0 can be seen.
    bar->setValue(400);
    QSignalSpy changed(m_page.get(), &TitlePage::changed);

    // Both resets run silently, whichever is chosen.
    if (full)
        m_page->resetAll();
    else
        m_page->resetLayout();

    QCOMPARE(changed.size(), 0);
    const TitlePageData empty;
    const TitlePageData now = m_page->data();
    // The single fields: back to empty, or kept for Open to overwrite.
    const TitlePageData& singles = full ? empty : d;
    QCOMPARE(now.subject, singles.subject);
    QCOMPARE(now.schoolClass, singles.schoolClass);
    QCOMPARE(now.lessonNumber, singles.lessonNumber);
    QCOMPARE(now.date, singles.date);
    QCOMPARE(now.topic, singles.topic);
    QCOMPARE(now.lessonType, singles.lessonType);
    QCOMPARE(now.didacticMeans, singles.didacticMeans);
    // Always cleared.
    QCOMPARE(now.crossLinks, QString());
    QCOMPARE(now.rows, empty.rows);
    QCOMPARE(now.counts, empty.counts);
    QVERIFY(!now.computer && !now.projector && !now.whiteboard && !now.other);
    QCOMPARE(now.otherText, QString());
    QVERIFY(!get<QLineEdit>(*m_page, "Edit3")->isEnabled());
    // After either reset every group is back to the empty geometry: 56 high, "Добавить" at its
    // empty top and shown, all panels hidden.
    for (const GroupInfo& g : Groups) {
        QCOMPARE(height(*m_page, g.box), 56);
        QCOMPARE(addTop(*m_page, g.group), g.emptyAddTop);
        QVERIFY(shown(*m_page, g.add));
        for (const char* panel : g.panels)
            QVERIFY(!shown(*m_page, panel));
    }
    QCOMPARE(height(*m_page, "GroupBox6"), 220);
    QCOMPARE(height(*m_page, "Panel4"), 580);
    // Both resets also scroll the page back to the top.
    QCOMPARE(bar->value(), 0);
}

void TestTitlePage::wheelScrollsPage_data()
{
    QTest::addColumn<QString>("over");
    // Each 120 of delta is one notch of 15 pixels. Six fine steps of -40 add up to -240, two
    // notches, so 30. Down, down, up nets one notch, 15, and an upward notch at the top stays at
    // 0.
    QTest::addColumn<QList<int>>("deltas"); // angle deltas, -120 is one notch down
    QTest::addColumn<int>("scrolled");
    QTest::newRow("one notch down over a drop-down") << u"ComboBox6"_s << QList<int>{-120} << 15;
    QTest::newRow("three notches down over the date")
        << u"DateTimePicker1"_s << QList<int>{-120, -120, -120} << 45;
    QTest::newRow("down and up over the body") << u"Panel4"_s << QList<int>{-120, -120, 120} << 15;
    QTest::newRow("fine wheel over a text field")
        << u"Edit1"_s << QList<int>{-40, -40, -40, -40, -40, -40} << 30;
    QTest::newRow("up at the top") << u"ComboBox1"_s << QList<int>{120} << 0;
}

void TestTitlePage::wheelScrollsPage()
{
    QFETCH(QString, over);
    QFETCH(QList<int>, deltas);
    QFETCH(int, scrolled);
    showPage();
    const TitlePageData before = m_page->data();
    auto* w = m_page->findChild<QWidget*>(over);
    QVERIFY(w);
    // For a combo box the event goes to its line edit, the child that lies under the mouse.
    QWidget* receiver = w;
    if (auto* combo = qobject_cast<QComboBox*>(w))
        receiver = combo->lineEdit();
    QScrollBar* bar = get<QScrollArea>(*m_page, "ScrollBox1")->verticalScrollBar();
    // The focus is parked on another field first, so a wheel that took focus or changed the field
    // under the mouse would show.
    auto* typing = get<QWidget>(*m_page, "Edit2");
    typing->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), typing);
    for (int delta : deltas) {
        const QPointF pos(5, 5);
        // A synthetic event with no pixel delta and no scroll phase, sent straight to the
        // receiver.
        QWheelEvent wheel(pos, receiver->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(receiver, &wheel);
    }
    QCOMPARE(bar->value(), scrolled);
    // The field under the mouse keeps its value and the focus stays put;
    // no widget of the page lets a real wheel pull the focus to it.
    QCOMPARE(m_page->data(), before);
    QCOMPARE(QApplication::focusWidget(), typing);
    // Qt::WheelFocus contains the tab and click bits too, so the whole mask is compared; a child
    // may accept focus by tab or click, just not by wheel.
    for (QWidget* child : m_page->findChildren<QWidget*>())
        QVERIFY2((child->focusPolicy() & Qt::WheelFocus) != Qt::WheelFocus, qPrintable(child->objectName()));
}

void TestTitlePage::fonts_data()
{
    // Labels have no object names used here, so they are found by their exact caption after the
    // "label:" prefix.
    QTest::addColumn<QString>("widget"); // object name, or "label:" and its caption
    QTest::addColumn<int>("pixels");
    // Captions of the single fields and the three outer boxes use 19 pixels, the inner boxes,
    // fields and check boxes 16.
    for (const char* caption : {"Название предмета:", "Класс:", "№ урока:", "Дата:", "Тема урока:",
                                "Тип урока:", "Межпредметные связи:", "Дидактические средства:"})
        QTest::newRow(caption) << u"label:"_s + QString::fromUtf8(caption) << 19;
    for (const char* name : {"GroupBox6", "GroupBox1", "GroupBox5"})
        QTest::newRow(name) << QString::fromLatin1(name) << 19;
    for (const char* name : {"GroupBox8", "GroupBox9", "GroupBox7", "ComboBox1", "ComboBox2", "ComboBox15",
                             "DateTimePicker1", "Edit1", "ComboBox6", "Edit2", "Edit3", "Edit4", "CheckBox1",
                             "CheckBox2", "CheckBox3", "CheckBox4"})
        QTest::newRow(name) << QString::fromLatin1(name) << 16;
    // Row fields and "Добавить" buttons use 13 pixels and the "Удалить" buttons 11; the first and
    // last rows of the groups are sampled.
    for (const char* name : {"ComboBox11", "ComboBox3", "ComboBox9", "ComboBox7", "ComboBox5", "BitBtn10",
                             "BitBtn12", "BitBtn8", "BitBtn6"})
        QTest::newRow(name) << QString::fromLatin1(name) << 13;
    for (const char* name : {"BitBtn4", "BitBtn11", "BitBtn7", "BitBtn5"})
        QTest::newRow(name) << QString::fromLatin1(name) << 11;
}

void TestTitlePage::fonts()
{
    QFETCH(QString, widget);
    QFETCH(int, pixels);
    QWidget* w = nullptr;
    if (widget.startsWith(u"label:"_s)) {
        // Six is the length of "label:"; the rest is the caption.
        const QString caption = widget.mid(6);
        // Scans every label; if several had the same caption the last one found would be checked.
        for (QLabel* label : m_page->findChildren<QLabel*>()) {
            if (label->text() == caption)
                w = label;
        }
    } else {
        w = m_page->findChild<QWidget*>(widget);
    }
    QVERIFY(w);
    // The size is checked in pixels, so it stays the same whatever the screen's DPI.
    QCOMPARE(w->font().pixelSize(), pixels);
    // QFontInfo gives the family actually resolved, which must be one of the three accepted ones;
    // when the first of them is installed it must be the one used.
    const QString family = QFontInfo(w->font()).family();
    QVERIFY2(QStringList({u"Tahoma"_s, u"DejaVu Sans"_s, u"Liberation Sans"_s}).contains(family),
             qPrintable(family));
    if (QFontDatabase::hasFamily(u"Tahoma"_s))
        QCOMPARE(family, u"Tahoma"_s);
}

// `filledRows` keeps only rows whose text is neither the prompt nor empty: {A, prompt, empty, B, "
// "} gives {A, B, " "}. A group never set gives an empty list.
void TestTitlePage::filledRowsSkipPrompts()
{
    TitlePageData d;
    d.rows[TD::Developmental] = {u"A"_s, RowPrompt, QString(), u"B"_s, u" "_s};
    QCOMPARE(d.filledRows(TD::Developmental), (QStringList{u"A"_s, u"B"_s, u" "_s}));
    QCOMPARE(d.filledRows(TD::FormsOfWork), QStringList());
    QVERIFY(TD::isBlankRow(RowPrompt));
    QVERIFY(TD::isBlankRow(QString()));
    // The blank test is an exact match: the prompt with one extra space counts as filled, and so
    // does a single space.
    QVERIFY(!TD::isBlankRow(RowPrompt + u" "_s));
}

// Creates the application and runs every private slot of TestTitlePage; the moc include is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestTitlePage)
#include "tst_titlepage.moc"
