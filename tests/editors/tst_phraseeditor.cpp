/*
 * Tests the phrase-list editor TForm2 and its item dialog Form3 on files in a sandbox. encodedList
 * builds the expected bytes of a list file independently. Opened writes a stages file and opens
 * the editor on it, with helpers that type into the item dialog and click rows through the list
 * viewport as a user would. listOperations applies a Steps lambda per row, then checks the
 * phrases, the OK state and the selection. Other tests cover captions, missing and oversized
 * files, modality, the bytes written on OK, nothing written on cancel, and a failed write.
 */
#include "TypeText.h"
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "editors/PhraseEditor.h"
#include "editors/PhraseItemDialog.h"
#include "formats/PhraseListFile.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace {

// The canonical file of a list, computed here on its own: UTF-8 phrases each
// followed by CR LF, Base64 in lines of 76 characters, each line followed by
// CR LF.
QByteArray encodedList(const QStringList& phrases)
{
    QString text;
    for (const QString& p : phrases)
        text += p + QStringLiteral("\r\n");
    const QByteArray base64 = text.toUtf8().toBase64();
    QByteArray out;
    // Lines are cut at 76 characters and the last may be shorter: 100 Base64 characters give a
    // line of 76 and a line of 24, each ending in CR LF. An empty list gives no bytes at all.
    for (qsizetype i = 0; i < base64.size(); i += 76)
        out += base64.mid(i, 76) + "\r\n";
    return out;
}

const QStringList kThree = {QStringLiteral("Организационный момент"), QStringLiteral("Актуализация знаний"),
                            QStringLiteral("Рефлексия")};

// An editor window opened on a stages list file holding `phrases`.
struct Opened
{
    // No staged data, so each Opened sees only the file it writes itself.
    TestEnv env{false};
    FakeDialogs dialogs;
    QString path;
    // Declared after dialogs so that it is constructed after it, since the form is built from that
    // object.
    TForm2 form{dialogs};

    explicit Opened(const QStringList& phrases = kThree)
    {
        QDir().mkpath(env.path(QStringLiteral("Menu")));
        path = env.path(QStringLiteral("Menu/Stages.lst"));
        // The write result is not checked here. Tests compare what the editor shows against the
        // phrases given.
        TestEnv::writeFile(path, encodedList(phrases));
        form.OpenList(0, path);
    }

    QStringList items() const { return form.phrases(); }

    // The item dialog as the user works it: typed text, then Enter.
    void type(const QString& text) const
    {
        typeText(form.Form3->Edit1, text);
        // Enter confirms the item dialog, as its OK button does.
        QTest::keyClick(form.Form3->Edit1, Qt::Key_Return);
    }
    void add(const QString& text) const
    {
        form.BitBtn1->click();
        type(text);
    }
    void select(int row) const
    {
        QListWidgetItem* item = form.ListBox1->item(row);
        // Clicking the centre of the item on the viewport sends the selection through the list's
        // own mouse handling.
        QTest::mouseClick(form.ListBox1->viewport(), Qt::LeftButton, {},
                          form.ListBox1->visualItemRect(item).center());
    }
    void doubleClick(int row) const
    {
        select(row);
        QTest::mouseDClick(form.ListBox1->viewport(), Qt::LeftButton, {},
                           form.ListBox1->visualItemRect(form.ListBox1->item(row)).center());
    }
};

using Steps = std::function<void(Opened&)>;

} // namespace

class TestPhraseEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensTheListInFileOrder();
    void captionsOfTheLists_data();
    void captionsOfTheLists();
    void missingFileOpensAnEmptyList();
    void unreadableFileIsNotOpened();
    void listOperations_data();
    void listOperations();
    void moveButtonsFollowTheSelection_data();
    void moveButtonsFollowTheSelection();
    void itemDialogBlocksTheEditor();
    void okWritesTheCanonicalFile();
    void okWritesTheExactBytesOfAKnownList();
    void emptiedListLeavesTheFileAsItWas();
    void cancelAndCloseBoxWriteNothing_data();
    void cancelAndCloseBoxWriteNothing();
    void writeFailureKeepsTheEditorOpen();
};

void TestPhraseEditor::opensTheListInFileOrder()
{
    Opened o;
    QVERIFY(o.form.isVisible());
    QCOMPARE(o.form.windowModality(), Qt::ApplicationModal);
    QCOMPARE(o.form.size(), QSize(TForm2::kClientWidth, TForm2::kClientHeight));
    QCOMPARE(o.items(), kThree);
    QVERIFY(o.form.ListBox1->selectedItems().isEmpty());
    QVERIFY(!o.form.BitBtn3->isEnabled());
    QVERIFY(o.form.BitBtn2->isEnabled());
    QVERIFY(!o.form.SpeedButton1->isEnabled());
    QVERIFY(!o.form.SpeedButton2->isEnabled());
    QCOMPARE(o.form.listPath(), o.path);
    QCOMPARE(o.form.Label2->text(),
             QStringLiteral("Для редактирования пункта меню, дважды щёлкните по нему."));
    QCOMPARE(o.form.SpeedButton1->toolTip(), QStringLiteral("Поднять пункт меню вверх"));
    QCOMPARE(o.form.SpeedButton2->toolTip(), QStringLiteral("Опустить пункт меню вниз"));
    QCOMPARE(o.form.findChild<QListWidget*>(QStringLiteral("ListBox1")), o.form.ListBox1);
    QCOMPARE(o.form.findChild<QPushButton*>(QStringLiteral("CanBtn"))->text(), QStringLiteral("Отмена"));
}

void TestPhraseEditor::captionsOfTheLists_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("name");
    QTest::newRow("stages") << 0 << QStringLiteral("Этапы урока");
    QTest::newRow("teacher") << 1 << QStringLiteral("Деятельность учителя");
    QTest::newRow("students") << 2 << QStringLiteral("Деятельность учащихся");
    QTest::newRow("personal") << 3 << QStringLiteral("Личностные результаты");
    QTest::newRow("regulative") << 4 << QStringLiteral("Метапредметные - Регулятивные результаты");
    QTest::newRow("cognitive") << 5 << QStringLiteral("Метапредметные - Познавательные результаты");
    QTest::newRow("communicative") << 6 << QStringLiteral("Метапредметные - Коммуникативные результаты");
}

void TestPhraseEditor::captionsOfTheLists()
{
    QFETCH(int, list);
    QFETCH(QString, name);
    TestEnv env(false);
    FakeDialogs dialogs;
    TForm2 form(dialogs);
    // A missing file still opens, as an empty list.
    QVERIFY(form.OpenList(list, env.path(QStringLiteral("absent.lst"))));
    QCOMPARE(form.windowTitle(), QStringLiteral("Редактор меню подстановки - \"") + name + QLatin1Char('"'));
    QCOMPARE(form.Label1->text(), QStringLiteral("Пункты меню \"") + name + QLatin1Char('"'));
}

void TestPhraseEditor::missingFileOpensAnEmptyList()
{
    TestEnv env(false);
    FakeDialogs dialogs;
    TForm2 form(dialogs);
    QVERIFY(form.OpenList(2, env.path(QStringLiteral("ActivityStudent.lst"))));
    QCOMPARE(form.ListBox1->count(), 0);
    QVERIFY(!form.BitBtn2->isEnabled());
    QVERIFY(!form.BitBtn3->isEnabled());
    QVERIFY(dialogs.messages.isEmpty());
}

void TestPhraseEditor::unreadableFileIsNotOpened()
{
    // A file the reader refuses (here: far too big) is not shown as an empty
    // list, whose "OK" would overwrite it.
    TestEnv env(false);
    FakeDialogs dialogs;
    // The queued answer closes the critical box shown for the refused file.
    dialogs.messageAnswers.push_back(QMessageBox::Ok);
    const QString path = env.path(QStringLiteral("Stages.lst"));
    // Ten bytes over the reader's limit.
    const QByteArray huge(PhraseListFile::kMaxFileSize + 10, 'Q');
    QVERIFY(TestEnv::writeFile(path, huge));
    TForm2 form(dialogs);
    QVERIFY(!form.OpenList(0, path));
    QVERIFY(!form.isVisible());
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages.first().icon, Dialogs::Icon::Critical);
    // Refusing the file must leave it exactly as written.
    QCOMPARE(TestEnv::readFile(path), huge);
}

void TestPhraseEditor::listOperations_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("okEnabled");
    // The row of the first selected item after the steps.
    QTest::addColumn<int>("selected"); // -1: nothing selected

    const QString a = kThree[0], b = kThree[1], c = kThree[2];
    QTest::newRow("add appends and selects")
        << Steps([](Opened& o) { o.add(QStringLiteral("Итог урока")); })
        << QStringList{a, b, c, QStringLiteral("Итог урока")} << true << 3;
    QTest::newRow("add keeps blanks around the phrase")
        << Steps([](Opened& o) { o.add(QStringLiteral(" слово ")); })
        << QStringList{a, b, c, QStringLiteral(" слово ")} << true << 3;
    // OK is enabled although nothing is added: editor OK follows a confirmed item dialog, not a
    // change in the list.
    QTest::newRow("blank-only phrase adds nothing but enables OK")
        << Steps([](Opened& o) { o.add(QStringLiteral("  ")); }) << kThree << true << -1;
    // The dialog's OK is disabled on an empty field, yet Enter still closes the dialog and enables
    // the editor's OK.
    QTest::newRow("Enter in the empty field") << Steps([](Opened& o) {
        o.form.BitBtn1->click();
        QVERIFY(!o.form.Form3->BitBtn1->isEnabled());
        QTest::keyClick(o.form.Form3->Edit1, Qt::Key_Return);
        QVERIFY(!o.form.Form3->isVisible());
    }) << kThree << true << -1;
    QTest::newRow("item dialog cancelled") << Steps([](Opened& o) {
        o.form.BitBtn1->click();
        typeText(o.form.Form3->Edit1, QStringLiteral("не нужно"));
        o.form.Form3->BitBtn2->click();
        QVERIFY(!o.form.Form3->isVisible());
        // Cancelling clears the field, so the next add starts empty.
        QVERIFY(o.form.Form3->Edit1->text().isEmpty());
    }) << kThree << false << -1;
    QTest::newRow("double click changes the phrase in place") << Steps([](Opened& o) {
        o.doubleClick(1);
        QVERIFY(o.form.Form3->isVisible());
        QCOMPARE(o.form.Form3->Edit1->text(), kThree[1]);
        QVERIFY(o.form.Form3->BitBtn1->isEnabled());
        o.form.Form3->Edit1->selectAll();
        typeText(o.form.Form3->Edit1, QStringLiteral("Открытие нового знания"));
        o.form.Form3->BitBtn1->click();
    }) << QStringList{a, QStringLiteral("Открытие нового знания"), c}
                                                              << true << 1;
    // A blank-only change keeps the old phrase and leaves that row selected.
    QTest::newRow("change to blanks keeps the phrase") << Steps([](Opened& o) {
        o.doubleClick(0);
        o.form.Form3->Edit1->selectAll();
        o.type(QStringLiteral("   "));
    }) << kThree << true << 0;
    // Deleting row 0 of three leaves two, with the last row, 1, selected.
    QTest::newRow("delete selects the last") << Steps([](Opened& o) {
        o.select(0);
        o.form.BitBtn2->click();
    }) << QStringList{b, c} << true << 1;
    // With no selection, delete removes nothing but selects the last row, 2, and enables OK.
    QTest::newRow("delete with nothing selected")
        << Steps([](Opened& o) { o.form.BitBtn2->click(); }) << kThree << true << 2;
    QTest::newRow("delete everything") << Steps([](Opened& o) {
        for (int i = 0; i < 3; ++i) {
            o.select(0);
            o.form.BitBtn2->click();
        }
        QVERIFY(!o.form.BitBtn2->isEnabled());
    }) << QStringList{} << true << -1;
    QTest::newRow("move up") << Steps([](Opened& o) {
        o.select(2);
        o.form.SpeedButton1->click();
    }) << QStringList{a, c, b}
                             << true << 1;
    QTest::newRow("move down twice to the end") << Steps([](Opened& o) {
        o.select(0);
        o.form.SpeedButton2->click();
        o.form.SpeedButton2->click();
        // Called directly because the button is disabled at the last row, so a click would never
        // reach the slot.
        o.form.SpeedButton2Click(); // past the end: nothing happens
    }) << QStringList{b, c, a} << true << 2;
    // Both buttons are disabled without a selection, so the slots are called directly. Neither
    // call changes the list or enables OK.
    QTest::newRow("move without a selection") << Steps([](Opened& o) {
        o.form.SpeedButton1Click();
        o.form.SpeedButton2Click();
    }) << kThree << false << -1;
}

void TestPhraseEditor::listOperations()
{
    QFETCH(Steps, steps);
    QFETCH(QStringList, expected);
    QFETCH(bool, okEnabled);
    QFETCH(int, selected);
    Opened o;
    steps(o);
    QCOMPARE(o.items(), expected);
    QCOMPARE(o.form.BitBtn3->isEnabled(), okEnabled);
    const QList<QListWidgetItem*> sel = o.form.ListBox1->selectedItems();
    // -1 when nothing is selected, otherwise the row of the first selected item.
    QCOMPARE(sel.isEmpty() ? -1 : o.form.ListBox1->row(sel.first()), selected);
    // Every row must end with the item dialog closed and the editor still open.
    QVERIFY(!o.form.Form3->isVisible());
    QVERIFY(o.form.isVisible());
}

void TestPhraseEditor::moveButtonsFollowTheSelection_data()
{
    QTest::addColumn<QStringList>("phrases");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("down");
    QTest::newRow("first") << kThree << 0 << false << true;
    QTest::newRow("middle") << kThree << 1 << true << true;
    QTest::newRow("last") << kThree << 2 << true << false;
    QTest::newRow("only phrase") << QStringList{QStringLiteral("Один")} << 0 << false << false;
}

void TestPhraseEditor::moveButtonsFollowTheSelection()
{
    QFETCH(QStringList, phrases);
    QFETCH(int, row);
    QFETCH(bool, up);
    QFETCH(bool, down);
    Opened o(phrases);
    o.select(row);
    QCOMPARE(o.form.SpeedButton1->isEnabled(), up);
    QCOMPARE(o.form.SpeedButton2->isEnabled(), down);
    QVERIFY(o.form.BitBtn2->isEnabled());
    // The keyboard moves the selection as a click does.
    if (row + 1 < phrases.size()) {
        QTest::keyClick(o.form.ListBox1, Qt::Key_Down);
        QVERIFY(o.form.SpeedButton1->isEnabled());
    }
}

void TestPhraseEditor::itemDialogBlocksTheEditor()
{
    Opened o;
    // The modal checks need the window really shown, not just marked visible.
    QVERIFY(QTest::qWaitForWindowExposed(&o.form));
    QCOMPARE(QApplication::activeModalWidget(), &o.form);
    o.form.BitBtn1->click();
    QVERIFY(o.form.Form3->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), o.form.Form3);
    // The item dialog has no close box, so it is left only through its buttons, Enter or Escape.
    QVERIFY(!(o.form.Form3->windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(o.form.Form3->windowTitle(), QStringLiteral("Редактирование пункта меню"));
    QCOMPARE(o.form.Form3->Label1->text(), QStringLiteral("Введите или измените текст:"));
    QCOMPARE(o.form.Form3->focusWidget(), o.form.Form3->Edit1);
    // Typing enables the dialog's "OK", blanks included; emptying disables it.
    QTest::keyClick(o.form.Form3->Edit1, Qt::Key_Space);
    QVERIFY(o.form.Form3->BitBtn1->isEnabled());
    QTest::keyClick(o.form.Form3->Edit1, Qt::Key_Backspace);
    QVERIFY(!o.form.Form3->BitBtn1->isEnabled());
    // Escape closes it as "Отмена" does.
    typeText(o.form.Form3->Edit1, QStringLiteral("x"));
    QTest::keyClick(o.form.Form3->Edit1, Qt::Key_Escape);
    QVERIFY(!o.form.Form3->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), &o.form);
    QCOMPARE(o.items(), kThree);
    QVERIFY(!o.form.BitBtn3->isEnabled());
}

void TestPhraseEditor::okWritesTheCanonicalFile()
{
    // Long enough for several Base64 lines, with phrases beyond ASCII and
    // beyond the Cyrillic code page.
    Opened o;
    o.select(0);
    o.form.SpeedButton2->click();
    o.add(QStringLiteral("Самооценка «на лесенке» — 5 минут ✓"));
    o.add(QStringLiteral("-"));
    // The spy is created just before OK, so it counts only this click.
    QSignalSpy rebuild(&o.form, &TForm2::PopupGenerationRequested);
    o.form.BitBtn3->click();
    QCOMPARE(rebuild.size(), 1);
    QVERIFY(!o.form.isVisible());
    const QStringList expected = {kThree[1], kThree[0], kThree[2],
                                  QStringLiteral("Самооценка «на лесенке» — 5 минут ✓"), QStringLiteral("-")};
    const QByteArray bytes = TestEnv::readFile(o.path);
    // Compared against the independent encoding, with the moved phrase first and the two added
    // phrases last.
    QCOMPARE(bytes, encodedList(expected));
    // More than two CR LF means at least three Base64 lines, so the line splitting is exercised.
    QVERIFY(bytes.count("\r\n") > 2);
    QStringList back;
    PhraseListFile reader;
    // The product's reader must also accept the bytes and give back the same phrases.
    QVERIFY(reader.read(bytes, back));
    QCOMPARE(back, expected);
    // Closed: the list is cleared and "OK" is disabled for the next opening.
    QCOMPARE(o.form.ListBox1->count(), 0);
    QVERIFY(!o.form.BitBtn3->isEnabled());
}

void TestPhraseEditor::okWritesTheExactBytesOfAKnownList()
{
    Opened o(QStringList{QStringLiteral("Да")});
    o.add(QStringLiteral("Нет"));
    o.form.BitBtn3->click();
    // Fixed bytes pin the format even if the product and encodedList drift together: one line
    // shorter than 76 characters, ending in CR LF.
    QCOMPARE(TestEnv::readFile(o.path), QByteArray("0JTQsA0K0J3QtdGCDQo=\r\n"));
}

void TestPhraseEditor::emptiedListLeavesTheFileAsItWas()
{
    Opened o;
    const QByteArray before = TestEnv::readFile(o.path);
    for (int i = 0; i < 3; ++i) {
        o.select(0);
        o.form.BitBtn2->click();
    }
    QSignalSpy rebuild(&o.form, &TForm2::PopupGenerationRequested);
    o.form.BitBtn3->click();
    QCOMPARE(rebuild.size(), 1); // the menus are rebuilt all the same
    QVERIFY(!o.form.isVisible());
    // With every phrase deleted, OK leaves the file byte for byte as before, although the menus
    // are still asked to rebuild.
    QCOMPARE(TestEnv::readFile(o.path), before);
}

void TestPhraseEditor::cancelAndCloseBoxWriteNothing_data()
{
    QTest::addColumn<Steps>("closeWindow");
    QTest::newRow("Отмена") << Steps([](Opened& o) { o.form.CanBtn->click(); });
    QTest::newRow("close box") << Steps([](Opened& o) { o.form.close(); });
    // Escape is pressed in the list, so it must close the whole editor.
    QTest::newRow("Escape") << Steps([](Opened& o) { QTest::keyClick(o.form.ListBox1, Qt::Key_Escape); });
}

void TestPhraseEditor::cancelAndCloseBoxWriteNothing()
{
    QFETCH(Steps, closeWindow);
    Opened o;
    const QByteArray before = TestEnv::readFile(o.path);
    o.add(QStringLiteral("Лишняя фраза"));
    QVERIFY(o.form.BitBtn3->isEnabled());
    QSignalSpy rebuild(&o.form, &TForm2::PopupGenerationRequested);
    closeWindow(o);
    QVERIFY(!o.form.isVisible());
    QCOMPARE(rebuild.size(), 0);
    QCOMPARE(TestEnv::readFile(o.path), before);
    // Every way of closing also clears the list and disables OK for the next opening.
    QVERIFY(!o.form.BitBtn3->isEnabled());
    QCOMPARE(o.form.ListBox1->count(), 0);
    // Opened again, it shows the file, not the discarded change.
    QVERIFY(o.form.OpenList(0, o.path));
    QCOMPARE(o.items(), kThree);
}

void TestPhraseEditor::writeFailureKeepsTheEditorOpen()
{
    // The folder of the list is missing, so the file cannot be created.
    TestEnv env(false);
    FakeDialogs dialogs;
    // The queued answer closes the error box the failed write shows.
    dialogs.messageAnswers.push_back(QMessageBox::Ok);
    TForm2 form(dialogs);
    const QString path = env.path(QStringLiteral("no-such-folder/Stages.lst"));
    QVERIFY(form.OpenList(0, path));
    form.BitBtn1->click();
    typeText(form.Form3->Edit1, QStringLiteral("Новая фраза"));
    form.Form3->BitBtn1->click();
    QSignalSpy rebuild(&form, &TForm2::PopupGenerationRequested);
    form.BitBtn3->click();
    QCOMPARE(dialogs.messages.size(), 1);
    const FakeDialogs::MessageCall& m = dialogs.messages.first();
    QCOMPARE(m.icon, Dialogs::Icon::Critical);
    QVERIFY(m.text.contains(QStringLiteral("Stages.lst")));
    QVERIFY(m.text.contains(QStringLiteral("Изменения не сохранены")));
    QCOMPARE(rebuild.size(), 0);
    QVERIFY(form.isVisible());
    // The editor stays open with the unsaved phrase and an enabled OK, so the user can try again.
    // No rebuild is requested and no file is created.
    QCOMPARE(form.phrases(), QStringList{QStringLiteral("Новая фраза")});
    QVERIFY(form.BitBtn3->isEnabled());
    QVERIFY(!QFileInfo::exists(path));
}

QTEST_MAIN(TestPhraseEditor)
#include "tst_phraseeditor.moc"
