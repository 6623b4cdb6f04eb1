/*
 * Checks the main window's built form and its start-up behaviour. The first tests create a TForm1
 * with options() and compare menus, named actions, toolbar buttons, tabs and title against fixed
 * captions, shortcuts and object names. The rest run FormShow or show() and check what start-up
 * does with the stored settings: autosave interval, update check, update flag, crash flag,
 * file-association offer, a missing data directory and a failing settings write. The last tests
 * cover menus that follow the tab, the running-windows list, help and the About box, with
 * FakeDialogs recording messages and opened URLs and its queued answers replying to questions.
 */
#include "AppTestSupport.h"
#include "common/FakeDialogs.h"
#include "common/TestEnv.h"

#include "app/About.h"
#include "app/Main.h"
#include "app/MainCommands.h"
#include "files/CardCommands.h"
#include "formats/CardFile.h"
#include "platform/RunningWindows.h"
#include "services/Settings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <sys/stat.h>

using namespace apptest;

namespace {

// Captions of a menu's entries; "-" for a separator, "> title" for a submenu.
QStringList captions(const QMenu* menu)
{
    // Uses each action's text as is, so '&' accelerator marks stay in the captions, as the rows of
    // menuItems_data expect.
    QStringList out;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator())
            out << QStringLiteral("-");
        else if (a->menu())
            out << QStringLiteral("> ") + a->text();
        else
            out << a->text();
    }
    return out;
}

TForm1::Options options()
{
    // Only programPath is set; every window built with options() gets this same fixed program
    // path.
    TForm1::Options o;
    o.programPath = QStringLiteral("/opt/sovarel/bin/sovarel");
    return o;
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void topLevelMenus()
    {
        TestEnv env;
        FakeDialogs dialogs;
        TForm1 w(dialogs, options());
        auto* bar = w.findChild<QMenuBar*>("MainMenu1");
        QVERIFY(bar);
        QStringList titles;
        for (QAction* a : bar->actions())
            titles << a->text();
        // Only top-level entries of MainMenu1 are compared, in menu order.
        QCOMPARE(titles, (QStringList{"Файл", "Правка", "Вставка", "Сервис", "Справка"}));
    }

    void menuItems_data()
    {
        // Each row names a QMenu by object name and lists its entries in order, in the notation of
        // captions().
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("Файл") << "N1"
                              << QStringList{"Создать",
                                             "Открыть",
                                             "Сохранить",
                                             "Сохранить как...",
                                             "-",
                                             "> Экспорт в...",
                                             "-",
                                             "Предварительный просмотр",
                                             "Параметры страницы...",
                                             "Печать...",
                                             "-",
                                             "Выход"};
        // A submenu is found by its own object name; in its parent's row it appears only as a "> "
        // entry.
        QTest::newRow("Экспорт в") << "N6" << QStringList{"&Документ Microsoft Word", "Документ PDF"};
        QTest::newRow("Правка") << "N12" << QStringList{"&Отменить", "&Повторить",    "-",
                                                        "Вы&резать", "&Копировать",   "Вст&авить",
                                                        "-",         "Выделить &всё", "-",
                                                        "&Найти...", "Найти &далее",  "&Заменить..."};
        QTest::newRow("Вставка") << "N182"
                                 << QStringList{"&Рисунок...", "&Гиперссылка...", "&Файл...", "&Символ..."};
        QTest::newRow("Сервис") << "N184"
                                << QStringList{"> Настройка таблицы",
                                               "> Настройка меню заполнения",
                                               "Настройка шаблона титульного листа",
                                               "-",
                                               "Этапы по типу урока…",
                                               "Проверить карту…",
                                               "-",
                                               "Проверять обновления при загрузке",
                                               "> Выполнять периодические автосохранения"};
        // This row and the next two list the entries of submenus that appear as "> " entries in
        // the N184 row.
        QTest::newRow("Настройка таблицы")
            << "N186" << QStringList{"Настройка границ и фона", "Шрифт и начертание"};
        QTest::newRow("Настройка меню заполнения") << "N189"
                                                   << QStringList{"Этапы урока",
                                                                  "Деятельность учителя",
                                                                  "Деятельность учащихся",
                                                                  "Личностные результаты",
                                                                  "Регулятивные результаты",
                                                                  "Познавательные результаты",
                                                                  "Коммуникативные результаты"};
        QTest::newRow("автосохранения") << "N25"
                                        << QStringList{"Каждые 5 минут", "Каждые 10 минут", "Каждые 15 минут",
                                                       "Каждые 30 минут", "Никогда"};
        QTest::newRow("Справка") << "N19" << QStringList{"Вызов справки", "О программе"};
        // MenuButtonExport is checked like the menus; its entries differ from those of N6.
        QTest::newRow("export button")
            << "MenuButtonExport" << QStringList{"Экспортировать в Word", "Экспортировать в PDF"};
    }
    void menuItems()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, items);
        TestEnv env;
        FakeDialogs dialogs;
        TForm1 w(dialogs, options());
        auto* m = w.findChild<QMenu*>(menu);
        QVERIFY2(m, qPrintable(menu));
        QCOMPARE(captions(m), items);
    }

    void namedItems_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("enabled");
        // Every row expects the action to be enabled; an empty shortcut means the action has none.
        QTest::newRow("N2") << "N2"
                            << "Создать"
                            << "Ctrl+N" << true;
        QTest::newRow("N3") << "N3"
                            << "Открыть"
                            << "Ctrl+O" << true;
        QTest::newRow("N4") << "N4"
                            << "Сохранить"
                            << "Ctrl+S" << true;
        QTest::newRow("N5") << "N5"
                            << "Сохранить как..."
                            << "" << true;
        QTest::newRow("Word") << "MicrosoftOfficeWord1"
                              << "&Документ Microsoft Word"
                              << "" << true;
        QTest::newRow("PDF") << "PDF2"
                             << "Документ PDF"
                             << "" << true;
        QTest::newRow("N8") << "N8"
                            << "Предварительный просмотр"
                            << "" << true;
        QTest::newRow("N23") << "N23"
                             << "Параметры страницы..."
                             << "" << true;
        QTest::newRow("N9") << "N9"
                            << "Печать..."
                            << "Ctrl+P" << true;
        QTest::newRow("N11") << "N11"
                             << "Выход"
                             << "" << true;
        QTest::newRow("N187") << "N187"
                              << "Настройка границ и фона"
                              << "" << true;
        QTest::newRow("N188") << "N188"
                              << "Шрифт и начертание"
                              << "" << true;
        QTest::newRow("N190") << "N190"
                              << "Этапы урока"
                              << "" << true;
        QTest::newRow("N196") << "N196"
                              << "Коммуникативные результаты"
                              << "" << true;
        QTest::newRow("N22") << "N22"
                             << "Настройка шаблона титульного листа"
                             << "" << true;
        QTest::newRow("N24") << "N24"
                             << "Проверять обновления при загрузке"
                             << "" << true;
        QTest::newRow("N51") << "N51"
                             << "Каждые 5 минут"
                             << "" << true;
        QTest::newRow("N101") << "N101"
                              << "Каждые 10 минут"
                              << "" << true;
        QTest::newRow("N151") << "N151"
                              << "Каждые 15 минут"
                              << "" << true;
        QTest::newRow("N301") << "N301"
                              << "Каждые 30 минут"
                              << "" << true;
        QTest::newRow("N26") << "N26"
                             << "Никогда"
                             << "" << true;
        QTest::newRow("N20") << "N20"
                             << "Вызов справки"
                             << "" << true;
        QTest::newRow("N21") << "N21"
                             << "О программе"
                             << "" << true;
    }
    void namedItems()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(bool, enabled);
        TestEnv env;
        FakeDialogs dialogs;
        TForm1 w(dialogs, options());
        auto* a = w.findChild<QAction*>(name);
        QVERIFY2(a, qPrintable(name));
        QCOMPARE(a->text(), caption);
        // PortableText gives the same text, such as "Ctrl+N", on every platform, and an empty key
        // sequence gives "".
        QCOMPARE(a->shortcut().toString(QKeySequence::PortableText), shortcut);
        QCOMPARE(a->isEnabled(), enabled);
    }

    void toolBar_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("hint");
        QTest::newRow("1") << "ToolButton1"
                           << "Создать новую технологическую карту";
        QTest::newRow("2") << "ToolButton2"
                           << "Открыть технологическую карту";
        QTest::newRow("3") << "ToolButton3"
                           << "Сохранить технологическую карту";
        QTest::newRow("5") << "ToolButton5"
                           << "Экспорт технологической карты в Word или PDF";
        QTest::newRow("7") << "ToolButton7"
                           << "Предварительный просмотр перед печатью";
        QTest::newRow("8") << "ToolButton8"
                           << "Вывести технологичекую карту на печать";
        QTest::newRow("10") << "ToolButton10"
                            << "Показать справку по программе Веленор";
    }
    void toolBar()
    {
        QFETCH(QString, button);
        QFETCH(QString, hint);
        TestEnv env;
        FakeDialogs dialogs;
        TForm1 w(dialogs, options());
        auto* bar = w.findChild<QToolBar*>("ToolBar1");
        QVERIFY(bar);
        // The toolbar's icons are 32 by 32 pixels.
        QCOMPARE(bar->iconSize(), QSize(32, 32));
        auto* b = bar->findChild<QToolButton*>(button);
        QVERIFY2(b, qPrintable(button));
        QCOMPARE(b->toolTip(), hint);
        QVERIFY(!b->icon().isNull());
        // The icon must produce a pixmap at that size, so an icon that loads nothing fails here.
        QVERIFY(!b->icon().pixmap(32, 32).isNull());
    }

    void toolBarOrderAndSharedCommands()
    {
        TestEnv env;
        FakeDialogs dialogs;
        TForm1 w(dialogs, options());
        auto* bar = w.findChild<QToolBar*>("ToolBar1");
        QStringList order;
        for (QAction* a : bar->actions())
            order << (a->isSeparator() ? QStringLiteral("-") : bar->widgetForAction(a)->objectName());
        QCOMPARE(order, (QStringList{"ToolButton1", "ToolButton2", "ToolButton3", "-", "ToolButton5", "-",
                                     "ToolButton7", "ToolButton8", "-", "ToolButton10"}));
        // The toolbar buttons run the menu items' commands.
        MainCommands* c = w.commands();
        // Each button uses the menu's own QAction, so both run the same command and share its
        // enabled state.
        QCOMPARE(bar->findChild<QToolButton*>("ToolButton1")->defaultAction(), c->action(MainCommands::New));
        QCOMPARE(bar->findChild<QToolButton*>("ToolButton7")->defaultAction(),
                 c->action(MainCommands::Preview));
        QCOMPARE(bar->findChild<QToolButton*>("ToolButton8")->defaultAction(),
                 c->action(MainCommands::Print));
        QCOMPARE(bar->findChild<QToolButton*>("ToolButton10")->defaultAction(),
                 c->action(MainCommands::Help));
        // In MenuButtonPopup mode the button's main part runs its default action and its arrow
        // opens the menu; that default is ExportWordButton.
        QCOMPARE(c->exportButton()->popupMode(), QToolButton::MenuButtonPopup);
        QCOMPARE(c->menu(MainCommands::ExportButtonMenu)->defaultAction(),
                 c->action(MainCommands::ExportWordButton));
    }

    void windowFrame()
    {
        TestEnv env;
        FakeDialogs dialogs;
        TForm1 w(dialogs, options());
        // A new card with no file name shows a fixed default file name after the title prefix.
        QCOMPARE(w.windowTitle(), QStringLiteral("ЗИВ Веленор 1.0 - Безимени.svk"));
        QCOMPARE(w.minimumWidth(), 1018);
        auto* tabs = w.findChild<QTabWidget*>("PageControl1");
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 3);
        const QStringList names{"TabSheet1", "TabSheet2", "TabSheet3"};
        const QStringList texts{"Титульная страница", "Таблица", "Общий вид"};
        for (int i = 0; i < 3; ++i) {
            // Tabs are checked by index, so both their order and their names count.
            QCOMPARE(tabs->widget(i)->objectName(), names[i]);
            QCOMPARE(tabs->tabText(i), texts[i]);
        }
    }

    void stateAfterCreation()
    {
        TestEnv env;
        FakeDialogs dialogs;
        TForm1 w(dialogs, options());
        // PrDataDir is the environment's root, while dataFile resolves names under env.dataDir().
        QCOMPARE(w.PrDataDir, env.root());
        QCOMPARE(w.dataFile("setting.ini"), env.dataDir() + "setting.ini");
        QVERIFY(w.tmp.endsWith('/'));
        QVERIFY(QFileInfo(w.tmp).isDir());
        // st starts zeroed and stat must return 0 before its mode is read.
        struct stat st
        {};
        QCOMPARE(::stat(QFile::encodeName(w.tmp).constData(), &st), 0);
        // Masking with 0777 keeps the permission bits; 0700 means only the owner can read, write
        // or enter the folder.
        QCOMPARE(int(st.st_mode & 0777), 0700);
        QVERIFY(w.tmp.startsWith(env.home()));
        QVERIFY(w.card().Saved());
        QVERIFY(w.card().FName().isEmpty());
        QVERIFY(!w.card().isClickOnFile());
        QVERIFY(w.card().AutoSaveFileName().isEmpty());
        QVERIFY(w.card().Load());
        QVERIFY(!w.card().ErrorFile());
        // The autosave timer stays off until FormShow reads the interval setting.
        QVERIFY(!w.AutoSave->isActive());
        QVERIFY(w.Form7);
        QVERIFY(!w.Form7->isVisible());
        QVERIFY(dialogs.messages.isEmpty());
    }

    void firstShownRunsOnceFromTheMessageLoop()
    {
        TestEnv env;
        registerCardExtension();
        FakeDialogs dialogs;
        TForm1 w(dialogs, options());
        QSignalSpy spy(&w, &TForm1::firstShown);
        w.show();
        QVERIFY(!w.formShowDone()); // queued, not run inside show()
        // spy.wait runs the event loop for up to 10 s until the queued start-up emits firstShown.
        QVERIFY(spy.wait(10000));
        w.hide();
        w.show();
        // qWait(0) processes events already posted, so a second queued start-up would have run by
        // now; the count stays 1.
        QTest::qWait(0);
        QCOMPARE(spy.size(), 1);
        // The start-up maximizes the window.
        QVERIFY(w.windowState() & Qt::WindowMaximized);
    }

    void startWithoutSettingsFile()
    {
        TestEnv env;
        // With the settings file gone, FormShow falls back to defaults: autosave Never, timer off,
        // update check off.
        QFile::remove(settingsFile(env));
        registerCardExtension();
        FakeDialogs dialogs;
        TForm1 w(dialogs, options());
        w.FormShow();
        MainCommands* c = w.commands();
        QVERIFY(c->action(MainCommands::AutoSaveNever)->isChecked());
        for (QAction* a : {c->action(MainCommands::AutoSave5), c->action(MainCommands::AutoSave10),
                           c->action(MainCommands::AutoSave15), c->action(MainCommands::AutoSave30)})
            QVERIFY(!a->isChecked());
        QVERIFY(!w.AutoSave->isActive());
        QVERIFY(!c->action(MainCommands::CheckUpdatesOnStart)->isChecked());
        QVERIFY(!w.Form7->AutoVerUpdate);
        QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("0"));
        QCOMPARE(stored(env, "update"), QStringLiteral("<absent>"));
        struct stat st
        {};
        QCOMPARE(::stat(QFile::encodeName(settingsFile(env)).constData(), &st), 0);
        // FormShow writes a new settings file with mode 0666, readable and writable by all.
        QCOMPARE(int(st.st_mode & 0777), 0666);
        QVERIFY(dialogs.messages.isEmpty());
    }

    void autoSaveInterval_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("checked"); // object name, empty: none
        QTest::addColumn<int>("interval");    // 0: timer off
        // The timer interval is minutes times 60000 ms: "5" gives 300000 and "7" gives 420000,
        // which runs with no item checked because no menu item has 7 minutes.
        QTest::newRow("5") << "5"
                           << "N51" << 300000;
        QTest::newRow("10") << "10"
                            << "N101" << 600000;
        QTest::newRow("15") << "15"
                            << "N151" << 900000;
        QTest::newRow("30") << "30"
                            << "N301" << 1800000;
        QTest::newRow("7: runs, nothing checked") << "7"
                                                  << "" << 420000;
        QTest::newRow("none") << "none"
                              << "N26" << 0;
        QTest::newRow("word") << "часто"
                              << "N26" << 0;
        QTest::newRow("zero") << "0"
                              << "N26" << 0;
        QTest::newRow("negative") << "-5"
                                  << "N26" << 0;
        // 99999999 minutes would be 5999999940000 ms, beyond the int range of a QTimer interval;
        // like a word, zero or a negative value it leaves Never checked and the timer off.
        QTest::newRow("too large") << "99999999"
                                   << "N26" << 0;
    }
    void autoSaveInterval()
    {
        QFETCH(QString, value);
        QFETCH(QString, checked);
        QFETCH(int, interval);
        TestEnv env;
        registerCardExtension();
        store(env, "AutoSaveTime", value);
        FakeDialogs dialogs;
        TForm1 w(dialogs, options());
        MainCommands* c = w.commands();
        c->action(MainCommands::AutoSave10)->setChecked(true); // whatever was checked before is cleared
        w.FormShow();
        // autoSaveItems pairs each item with its minutes; exactly the item named in the row is
        // checked, or none when the name is empty.
        for (const auto& [item, minutes] : c->autoSaveItems())
            QCOMPARE(item->isChecked(), item->objectName() == checked);
        QCOMPARE(w.AutoSave->isActive(), interval != 0);
        if (interval)
            QCOMPARE(w.AutoSave->interval(), interval);
        // A running autosave has chosen this run's file.
        QCOMPARE(w.card().AutoSaveFileName().isEmpty(), interval == 0);
    }

    // A stored "1" checks the menu item and sets Form7's flag, and FormShow then runs the check at
    // once; the refused connection leaves the error text as the last message.
    void updateCheckSettingReachesMenuAndAboutBox()
    {
        TestEnv env;
        registerCardExtension();
        store(env, "AutoVerUpdate", "1");
        // An update server that refuses at once: the silent start-up check
        // still reports the failure.
        QVERIFY(TestEnv::writeFile(env.dataDir() + "Sovarel.conf",
                                   "[program]\r\nUpdateHost=127.0.0.1\r\nUpdatePort=1\r\n"));
        QFile::setPermissions(env.dataDir() + "Sovarel.conf",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        FakeDialogs dialogs;
        TForm1 w(dialogs, options());
        w.FormShow();
        QVERIFY(w.commands()->action(MainCommands::CheckUpdatesOnStart)->isChecked());
        QVERIFY(w.Form7->AutoVerUpdate);
        QCOMPARE(dialogs.lastMessageText(), QStringLiteral("В процессе проверки обновлений возникла ошибка. "
                                                           "Проверьте, есть ли соединение с интернетом."));
    }

    void updateCheckMenuItemWritesTheSetting()
    {
        TestEnv env;
        registerCardExtension();
        FakeDialogs dialogs;
        TForm1 w(dialogs, options());
        w.FormShow();
        QVERIFY(!w.commands()->action(MainCommands::CheckUpdatesOnStart)->isChecked());
        // Each trigger flips the checked state and writes the setting right away: "1", then "0".
        w.commands()->action(MainCommands::CheckUpdatesOnStart)->trigger();
        QVERIFY(w.commands()->action(MainCommands::CheckUpdatesOnStart)->isChecked());
        QCOMPARE(stored(env, "AutoVerUpdate"), QStringLiteral("1"));
        w.commands()->action(MainCommands::CheckUpdatesOnStart)->trigger();
        QCOMPARE(stored(env, "AutoVerUpdate"), QStringLiteral("0"));
        QVERIFY(w.Form7->BitBtn3->isEnabled());
    }

    void updateFlagIsReset_data()
    {
        QTest::addColumn<QString>("update");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("installerLeft");
        // After an update ("1") start-up writes "0" and deletes the update file from tmpDir; with
        // "0" the file stays; with no settings file the key stays absent and the file stays.
        QTest::newRow("after an update") << "1"
                                         << "0" << false;
        QTest::newRow("normal start") << "0"
                                      << "0" << true;
        QTest::newRow("absent") << ""
                                << "<absent>" << true;
    }
    void updateFlagIsReset()
    {
        QFETCH(QString, update);
        QFETCH(QString, after);
        QFETCH(bool, installerLeft);
        TestEnv env;
        registerCardExtension();
        if (update.isEmpty())
            QFile::remove(settingsFile(env));
        else
            store(env, "update", update);
        const QString installer = env.tmpDir() + "Velenor_update.exe";
        QVERIFY(TestEnv::writeFile(installer, "MZ"));
        FakeDialogs dialogs;
        TForm1 w(dialogs, options());
        w.FormShow();
        QCOMPARE(stored(env, "update"), after);
        QCOMPARE(QFile::exists(installer), installerLeft);
    }

    // The Edit and Insert menus are shown only while the table tab, index 1, is current.
    void tabChangesShowTableMenus()
    {
        TestEnv env;
        registerCardExtension();
        FakeDialogs dialogs;
        TForm1 w(dialogs, options());
        w.FormShow();
        MainCommands* c = w.commands();
        QCOMPARE(w.PageControl1->currentIndex(), 0);
        QVERIFY(!c->menu(MainCommands::EditMenu)->menuAction()->isVisible());
        QVERIFY(!c->menu(MainCommands::InsertMenu)->menuAction()->isVisible());

        w.PageControl1->setCurrentIndex(1); // as the user does
        QVERIFY(c->menu(MainCommands::EditMenu)->menuAction()->isVisible());
        QVERIFY(c->menu(MainCommands::InsertMenu)->menuAction()->isVisible());
        // Load() follows the tab as well: true on index 1, false on index 2.
        QVERIFY(w.card().Load());

        w.PageControl1->setCurrentIndex(2);
        QVERIFY(!c->menu(MainCommands::EditMenu)->menuAction()->isVisible());
        QVERIFY(!w.card().Load());

        w.PageControl1->setCurrentIndex(0);
        QVERIFY(!c->menu(MainCommands::InsertMenu)->menuAction()->isVisible());

        // The program's own change runs no handler, but the menus follow the tab.
        w.SetActivePage(1);
        QVERIFY(c->menu(MainCommands::EditMenu)->menuAction()->isVisible());
        w.SetActivePage(0);
        QVERIFY(!c->menu(MainCommands::EditMenu)->menuAction()->isVisible());
        QVERIFY(!c->menu(MainCommands::InsertMenu)->menuAction()->isVisible());

        // "Открыть" and "Создать" run from the table's tab end on the title
        // page, without the table's menus.
        const QString path = env.path(QStringLiteral("карта.svk"));
        // The current card is saved to a real file so that OpenGivenFile has something to open.
        QVERIFY(w.cardCommands->currentCard(false).save(path, w.cardCommands->password()));

        w.PageControl1->setCurrentIndex(1);
        QVERIFY(c->menu(MainCommands::EditMenu)->menuAction()->isVisible());
        // Opening a file switches back to tab 0 and hides the table's menus, even though it was
        // started from tab 1.
        QVERIFY(w.cardCommands->OpenGivenFile(path));
        QCOMPARE(w.PageControl1->currentIndex(), 0);
        QVERIFY(!c->menu(MainCommands::EditMenu)->menuAction()->isVisible());
        QVERIFY(!c->menu(MainCommands::InsertMenu)->menuAction()->isVisible());

        w.PageControl1->setCurrentIndex(1);
        // The card is marked saved so New finds no unsaved changes; no answer is queued for a
        // question.
        w.card().markSaved();
        c->action(MainCommands::New)->trigger();
        QCOMPARE(w.PageControl1->currentIndex(), 0);
        QVERIFY(!c->menu(MainCommands::EditMenu)->menuAction()->isVisible());
        QVERIFY(!c->menu(MainCommands::InsertMenu)->menuAction()->isVisible());
    }

    void missingDataDirectoryIsExplained()
    {
        // The environment here has no data directory; start-up reports this in one message whose
        // text names the path, the ALLUSERSPROFILE variable and the setup command.
        TestEnv env(false);
        registerCardExtension();
        FakeDialogs dialogs;
        TForm1 w(dialogs, options());
        w.FormShow();
        QCOMPARE(dialogs.messages.size(), 1);
        const auto& m = dialogs.messages.first();
        QCOMPARE(m.caption, QStringLiteral("Папка данных не найдена"));
        QVERIFY(m.text.contains(env.dataDir()));
        QVERIFY(m.text.contains("ALLUSERSPROFILE"));
        QVERIFY(m.text.contains("./scripts/setup.sh run"));
        // The program goes on: the window is usable and closes normally.
        QVERIFY(w.formShowDone());
        QVERIFY(w.close());
        // Closing adds no message of its own.
        QCOMPARE(dialogs.messages.size(), 1);
    }

    void failingSettingsWriteIsReportedOnceAndStartGoesOn()
    {
        TestEnv env;
        registerCardExtension();
        QFile::remove(settingsFile(env));
        QDir().mkpath(settingsFile(env)); // a folder in its place: no write can succeed
        FakeDialogs dialogs;
        TForm1 w(dialogs, options());
        w.FormShow();
        // Start-up writes settings more than once, and the failure is reported in one message
        // only.
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.messages.first().caption, QStringLiteral("Ошибка записи настроек"));
        // The start goes on to maximize the window despite the failure.
        QVERIFY(w.windowState() & Qt::WindowMaximized);
        QVERIFY(w.close());
        QCOMPARE(dialogs.messages.size(), 1);
    }

    void associationOffer_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("registeredAfter");
        // Without a registered extension start-up asks one Yes/No question, and the answer decides
        // registration; with it registered nothing is asked and no answer is queued.
        QTest::newRow("not registered, Yes") << false << int(QMessageBox::Yes) << true << true;
        QTest::newRow("not registered, No") << false << int(QMessageBox::No) << true << false;
        QTest::newRow("registered") << true << int(QMessageBox::NoButton) << false << true;
    }
    void associationOffer()
    {
        QFETCH(bool, registered);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, registeredAfter);
        TestEnv env;
        // The other tests call registerCardExtension before FormShow, so start-up has no
        // association question to ask.
        if (registered)
            registerCardExtension();
        FakeDialogs dialogs;
        if (asked)
            dialogs.messageAnswers.push_back(QMessageBox::StandardButton(answer));
        TForm1 w(dialogs, options());
        w.FormShow();
        QCOMPARE(dialogs.messages.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(dialogs.messages.first().caption, QStringLiteral("Регистрация файла (*.svk)"));
            QCOMPARE(dialogs.messages.first().buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(dialogs.messages.first().icon, Dialogs::Icon::Question);
        }
        // ExtRegisterSystem reports the registration state after start-up has run.
        QCOMPARE(w.shell().ExtRegisterSystem(), registeredAfter);
        QCOMPARE(dialogs.unexpectedCalls, 0);
        // The offer comes after the crash flag and before the window is maximized.
        QCOMPARE(stored(env, "ShutdownAppNormal"), QStringLiteral("0"));
        QVERIFY(w.windowState() & Qt::WindowMaximized);
    }

    void captionIsKeptInTheRunningWindowsList()
    {
        TestEnv env;
        FakeDialogs dialogs;
        const QString prefix = QStringLiteral("ЗИВ Веленор 1.0 - ");
        {
            TForm1 w(dialogs, options());
            QCOMPARE(w.SovarelAppDetect(), 1);
            // Only the file-name part of the path goes into the title after the prefix.
            w.SetCardCaption(QStringLiteral("/home/учитель/Мои карты/Урок 5.svk"));
            QCOMPARE(w.windowTitle(), prefix + QStringLiteral("Урок 5.svk"));
            // A separate RunningWindows reads the shared list and sees this window's single entry
            // with its new caption.
            const auto entries = RunningWindows().entries();
            QCOMPARE(entries.size(), 1);
            QCOMPARE(entries.first().caption, prefix + QStringLiteral("Урок 5.svk"));
            QVERIFY(w.close());
            // close() alone removes the entry, before the window is destroyed.
            QCOMPARE(w.SovarelAppDetect(), 0);
        }
        QCOMPARE(RunningWindows().countContaining(prefix), 0);
    }

    void associationStartsTheInstalledEditor_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("editor in the data directory") << true;
        QTest::newRow("run from elsewhere") << false;
    }
    // The association command is the program path in quotes followed by a quoted "%1"; the window
    // here is built without options().
    void associationStartsTheInstalledEditor()
    {
        QFETCH(bool, installed);
        TestEnv env;
        const QString program = env.dataDir() + "sovarel";
        if (installed) {
            QVERIFY(TestEnv::writeFile(program, "#!/bin/sh\n"));
            // The installed case needs an executable "sovarel" file in the data directory;
            // otherwise the running test binary's path is expected.
            QVERIFY(QFile::setPermissions(program, QFile::permissions(program) | QFileDevice::ExeOwner));
        }
        FakeDialogs dialogs;
        TForm1 w(dialogs);
        const QString expected = installed ? program : QCoreApplication::applicationFilePath();
        QCOMPARE(w.shell().commandValue(), "\"" + expected + "\" \"%1\"");
    }

    void helpOpensTheDataDirectoryHelp()
    {
        TestEnv env;
        FakeDialogs dialogs;
        TForm1 w(dialogs, options());
        w.shell().setWebPageCheck([] { return true; }); // a browser, whatever this machine has
        // The Help action and a click on ToolButton10 each open the help once, so two URLs are
        // recorded, both the data directory's help/index.html.
        w.commands()->action(MainCommands::Help)->trigger();
        auto* button = w.findChild<QToolButton*>("ToolButton10");
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(dialogs.openedUrls.size(), 2);
        const QUrl expected = QUrl::fromLocalFile(env.dataDir() + "help/index.html");
        QCOMPARE(dialogs.openedUrls.at(0), expected);
        QCOMPARE(dialogs.openedUrls.at(1), expected);
        QVERIFY(QFile::exists(expected.toLocalFile()));
    }

    void aboutBoxIsOneModelessWindow()
    {
        TestEnv env;
        registerCardExtension();
        FakeDialogs dialogs;
        TForm1 w(dialogs, options());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.commands()->action(MainCommands::About)->trigger();
        TForm7* about = w.Form7;
        // QTRY_VERIFY waits because the box becomes visible only once events are processed.
        QTRY_VERIFY(about->isVisible());
        QVERIFY(!about->isModal());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        // A second About trigger reuses the same window: one TForm7 among all top-level widgets,
        // and it stays visible.
        w.commands()->action(MainCommands::About)->trigger();
        int aboutBoxes = 0;
        for (QWidget* top : QApplication::topLevelWidgets())
            aboutBoxes += qobject_cast<TForm7*>(top) != nullptr;
        QCOMPARE(aboutBoxes, 1);
        QVERIFY(about->isVisible());

        w.setEnabled(false); // whatever disabled it, closing the box enables it again
        // Clicking BitBtn2 hides the box and enables the main window again.
        QTest::mouseClick(about->BitBtn2, Qt::LeftButton);
        QVERIFY(!about->isVisible());
        QVERIFY(w.isEnabled());

        w.commands()->action(MainCommands::About)->trigger();
        w.setEnabled(false);
        // Closing the box with close() enables the main window in the same way.
        QVERIFY(about->close());
        QVERIFY(w.isEnabled());
        QVERIFY(dialogs.messages.isEmpty());
    }
};

// QTEST_MAIN creates the QApplication that the widgets under test need.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
