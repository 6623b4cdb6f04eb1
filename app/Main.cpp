#include "Main.h"

#include "About.h"
#include "MainCommands.h"
#include "ShellIntegration.h"
#include "card/CardDocument.h"
#include "card/GeneralView.h"
#include "card/LessonTable.h"
#include "card/LessonTableTools.h"
#include "card/PhraseMenus.h"
#include "card/TitlePage.h"
#include "compose/CardComposer.h"
#include "desktop/Dialogs.h"
#include "editors/EditTitle2.h"
#include "editors/PhraseEditor.h"
#include "editors/TitleTemplateEditor.h"
#include "files/AutoSave.h"
#include "files/CardCommands.h"
#include "files/RepairAutoSave.h"
#include "output/ExportCommands.h"
#include "output/PrintCommand.h"
#include "output/PrintPreview.h"
#include "platform/AppPaths.h"
#include "platform/RunningWindows.h"
#include "richtext/spelling/SpellChecker.h"
#include "richtext/widgets/PagedView.h"
#include "richtext/widgets/TableEditor.h"
#include "services/Artwork.h"
#include "services/ProgramConfig.h"
#include "services/Settings.h"
#include "update/DownloadUpdate.h"
#include "update/PostUpdateStep.h"
#include "update/UpdateCheck.h"
#include "update/UpdateInform.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <climits>
#include <utility>

TForm1::TForm1(Dialogs& dialogs, Options options, QWidget* parent)
    : QMainWindow(parent), m_dialogs(dialogs), m_options(std::move(options))
{
    setObjectName(QStringLiteral("Form1"));
    if (m_options.processId == 0)
        m_options.processId = QCoreApplication::applicationPid();
    m_windows = std::make_unique<RunningWindows>();

    setMinimumWidth(kMinimumWidth);
    resize(kMinimumWidth, 700);
    SetCardCaption(QString::fromUtf8(kNewCardName));

    m_commands = new MainCommands(this);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    const auto addSheet = [this](QWidget*& sheet, const char* name, const QString& caption) {
        sheet = new QWidget(PageControl1);
        sheet->setObjectName(QString::fromLatin1(name));
        PageControl1->addTab(sheet, caption);
    };
    addSheet(TabSheet1, "TabSheet1", QStringLiteral("Титульная страница"));
    addSheet(TabSheet2, "TabSheet2", QStringLiteral("Таблица"));
    addSheet(TabSheet3, "TabSheet3", QStringLiteral("Общий вид"));
    setCentralWidget(PageControl1);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TForm1::PageControl1Change);

    AutoSave = new QTimer(this);
    AutoSave->setObjectName(QStringLiteral("AutoSave"));

    CreateCardEditors();
    CreateLessonTable();
    FormCreate();
    CreateWindows();
    ConnectCommands();
    CreateLessonPlanning();
}

TForm1::~TForm1()
{
    TabSheet3->removeEventFilter(this);
    m_windows->remove(m_options.processId);
}

QString TForm1::dataDir() const
{
    return PrDataDir + QLatin1Char('/') + AppPaths::dataDirName() + QLatin1Char('/');
}

QString TForm1::dataFile(const QString& name) const
{
    return dataDir() + name;
}

void TForm1::FormCreate()
{
    PrDataDir = AppPaths::allUsersRoot();
    m_settings =
        std::make_unique<Settings>(dataFile(QString::fromLatin1(Settings::kFileName)), m_dialogs, this);
    // The association starts the editor installed in the data directory;
    // a copy run from elsewhere (a build tree) registers itself.
    if (m_options.programPath.isEmpty()) {
        const QString installed = dataFile(QStringLiteral("sovarel"));
        m_options.programPath = QFileInfo(installed).isExecutable()
                                    ? installed
                                    : QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
    }
    m_shell = std::make_unique<ShellIntegration>(dataDir(), m_options.programPath, m_dialogs, this);
    // The lesson table's spell checker: every dictionary of the data
    // directory and the user's own, read in the background.
    lessonTools->loadDictionaries(dataDir(), dataFile(rt::SpellChecker::userDictionaryName()));
    // The card's page settings start from the start-up defaults and its
    // stage counter from 0 (CardDocument, LessonTable). The rich-text action
    // captions are translated here.
    tmp = AppPaths::userTmpDir();
    titlePage->resetAll(); // today's date, empty fields, row groups collapsed
}

void TForm1::CreateCardEditors()
{
    titlePage = new TitlePage(TabSheet1);
    auto* layout = new QVBoxLayout(TabSheet1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(titlePage);

    generalView = new GeneralView(TabSheet3);
    auto* generalLayout = new QVBoxLayout(TabSheet3);
    generalLayout->setContentsMargins(0, 0, 0, 0);
    generalLayout->addWidget(generalView);
    TabSheet3->installEventFilter(this);
}

void TForm1::CreateLessonTable()
{
    lessonTable = new LessonTable(m_dialogs, TabSheet2);
    lessonTools = new LessonTableTools(*lessonTable, m_dialogs, TabSheet2, this);
    auto* layout = new QVBoxLayout(TabSheet2);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lessonTools->ToolBar2);
    layout->addWidget(lessonTools->ToolBar3);
    layout->addWidget(lessonTable, 1);
    phraseMenus = new PhraseMenus(
        this, lessonTable->ImageTableMenu.value(1),
        [this](const QString& phrase) { lessonTable->MenuTextInTable(phrase); }, this);
    lessonTable->setPhraseMenus(phraseMenus);
}

void TForm1::PopupGeneration(QObject* sender)
{
    phraseMenus->setMenuDir(dataFile(QStringLiteral("Menu")));
    phraseMenus->PopupGeneration(sender);
}

void TForm1::CreateWindows()
{
    // The program's windows, created once in this order and kept until it
    // ends: phrase menu editor and its item dialog, print preview, About box,
    // update download, post-update news, title template editor (it holds
    // the card's template, so the open card comes next), autosave recovery.
    Form2 = new TForm2(m_dialogs, this);
    connect(Form2, &TForm2::PopupGenerationRequested, this, [this] { PopupGeneration(); });

    CreateOutputWindows();
    m_form7 = std::make_unique<TForm7>(this);
    Form7 = m_form7.get();

    const ProgramConfig config = ProgramConfig::load();
    m_form10 = std::make_unique<TForm10>(m_dialogs, config);
    Form10 = m_form10.get();
    Form10->setMainWindow(this);
    m_form11 = std::make_unique<TForm11>();
    Form11 = m_form11.get();
    updateCheck = new UpdateCheck(m_dialogs, config, Form10, this);
    updateCheck->setAboutBox(Form7);
    Form7->BitBtn3->setEnabled(true);
    connect(Form7, &TForm7::checkUpdatesRequested, this, [this] { updateCheck->run(false); });

    m_form13 = std::make_unique<TForm13>();
    Form13 = m_form13.get();
    m_titleEditor =
        std::make_unique<TitleTemplateEditor>(*Form13, m_dialogs, dataFile(QStringLiteral("Title.tmp")));
    titleTemplateEditor = m_titleEditor.get();
    CreateCard();

    cardCommands = new CardCommands(*m_card, m_dialogs, this, dataDir(), config.cardPassword(), this);
    cardAutoSave =
        new CardAutoSave(*m_card, *cardCommands, *m_settings, m_dialogs, *AutoSave, tmp, this, this);
    cardAutoSave->setIntervalItems(m_commands->autoSaveItems(),
                                   m_commands->action(MainCommands::AutoSaveNever));
    connect(cardAutoSave, &CardAutoSave::statusMessage, this, [this](const QString& message) {
        if (message.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(message);
    });
    m_form12 = std::make_unique<TForm12>(*m_card, *cardCommands, *cardAutoSave, m_dialogs,
                                         Artwork::backgroundPicture(), Artwork::logoPicture());
    Form12 = m_form12.get();
    cardAutoSave->setRecoveryWindow(Form12);
}

void TForm1::CreateCard()
{
    m_card = std::make_unique<CardDocument>(*titlePage, *lessonTable, *Form13, *generalView);
    connect(m_card.get(), &CardDocument::captionNameChanged, this, &TForm1::SetCardCaption);
    // The whole card is replaced: the template window lets go of the old
    // card's template, and the window leaves the general view (its page
    // changes go to the old card) for the new card's title page.
    connect(m_card.get(), &CardDocument::aboutToReplace, this, [this] {
        if (Form13->isVisible())
            Form13->close();
        SetActivePage(0);
    });
    const auto followTab = [this] {
        m_card->setGeneralViewCurrent(PageControl1->currentWidget() == TabSheet3);
    };
    connect(PageControl1, &QTabWidget::currentChanged, m_card.get(), followTab);
    followTab();
}

void TForm1::ConnectCommands()
{
    using C = MainCommands;
    ConnectOutputCommands();
    // Each item's work; the toolbar buttons share the menu items' actions.
    const auto command = [this](C::Id id, auto work) {
        QAction* item = m_commands->action(id);
        item->setEnabled(true);
        connect(item, &QAction::triggered, this, work);
    };
    command(C::Exit, [this] { close(); });
    command(C::Help, [this] { showHelp(); });
    command(C::About, [this] { showAbout(); });
    command(C::New, [this] { cardCommands->newCard(); });
    command(C::Open, [this] { cardCommands->open(); });
    command(C::Save, [this] { cardCommands->save(); });
    command(C::SaveAs, [this] { cardCommands->saveAs(); });
    setSaveCommand([this] { return cardCommands->save(); });
    // Autosave: the interval items and the timer's tick.
    for (const auto& [item, minutes] : m_commands->autoSaveItems()) {
        item->setEnabled(true);
        connect(item, &QAction::triggered, cardAutoSave,
                [this, m = minutes] { cardAutoSave->setInterval(m); });
    }
    connect(AutoSave, &QTimer::timeout, cardAutoSave, &CardAutoSave::tick);
    // The lesson table's tools: "Правка" and "Вставка" hold the table's
    // editing actions; "Настройка таблицы" runs the table settings commands.
    lessonTools->fillMainMenus(m_commands->menu(C::EditMenu), m_commands->menu(C::InsertMenu));
    m_commands->useEditActions(lessonTools->edit());
    command(C::TableBorders, [this] { lessonTools->N180->trigger(); });
    command(C::TableFont, [this] { lessonTools->chooseTableFont(); });
    // The phrase lists are numbered as the phrase menus are built.
    for (int list = 0; list < C::kPhraseLists; ++list)
        command(C::phraseListEditor(list), [this, list] { openPhraseEditor(list); });
    command(C::TitleTemplate, [this] { openTitleTemplate(); });
    QAction* checkOnStart = m_commands->action(C::CheckUpdatesOnStart);
    command(C::CheckUpdatesOnStart,
            [this, checkOnStart](bool on) { UpdateCheck::setCheckOnStart(*m_settings, on, checkOnStart); });
}

void TForm1::openPhraseEditor(int list)
{
    phraseMenus->setMenuDir(dataFile(QStringLiteral("Menu")));
    Form2->OpenList(list, phraseMenus->listPath(list));
}

void TForm1::openTitleTemplate()
{
    titleTemplateEditor->open();
}

void TForm1::SetCardCaption(const QString& fileNameOrPath)
{
    setWindowTitle(QString::fromUtf8(kCaptionPrefix) + QFileInfo(fileNameOrPath).fileName());
}

int TForm1::SovarelAppDetect() const
{
    return m_windows->countContaining(QString::fromUtf8(kCaptionPrefix));
}

void TForm1::SetActivePage(int index)
{
    m_programTabChange = true;
    PageControl1->setCurrentIndex(index);
    m_programTabChange = false;
    // "Правка" and "Вставка" belong to the table's tab, however it was left.
    setTableMenusVisible(index == 1);
}

void TForm1::setTableMenusVisible(bool visible)
{
    m_commands->menu(MainCommands::EditMenu)->menuAction()->setVisible(visible);
    m_commands->menu(MainCommands::InsertMenu)->menuAction()->setVisible(visible);
}

void TForm1::PageControl1Change(int index)
{
    if (m_programTabChange)
        return;
    const bool table = index == 1;
    setTableMenusVisible(table);
    if (table) {
        lessonTable->RichViewEdit1->setFocus();
        lessonTable->CarretSetupInTable();
    }
    if (index == 2) {
        m_card->setLoad(false);
        m_card->UpdateScaleRichViewFromRecord();
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    // Hidden by a tab change, by the program or with the window; not when
    // the desktop merely minimizes the window.
    if (watched == TabSheet3 && event->type() == QEvent::Hide && !event->spontaneous() && m_card)
        m_card->generalViewHidden();
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    if (m_formShowDone)
        return; // run already (tests run it before showing the window)
    m_inStartUp = true;
    // The first-shown work runs from the message loop, with the window on screen.
    QMetaObject::invokeMethod(this, &TForm1::FormShow, Qt::QueuedConnection);
}

void TForm1::FormShow()
{
    if (m_formShowDone)
        return;
    m_formShowDone = true;
    m_inStartUp = true;

    CheckDataDirectory();
    SetActivePage(1);
    if (!PrepareLessonTable()) {
        // No usable table template: the rest of the first-shown work is
        // skipped, without a message.
        EndStartUp(false);
        return;
    }
    LoadTitleTemplate();
    // The printer is set to landscape here.
    SetActivePage(0);
    PopupGeneration();
    ComposeAtStart();
    // The start-up card is what a new card is: nothing of it to save.
    m_card->markSaved();
    OpenFileArgument();
    PostUpdateNews();
    UpdateCheckAtStart();
    const int autoSaveMinutes = ReadAutoSaveTime();
    CleanUpOldAutoSave();
    AutoSaveFromSettings(autoSaveMinutes);
    HideTableMenus();
    OfferCrashRecovery();
    MarkRunNotEnded();
    OfferFileAssociation();
    EndStartUp(true);
}

void TForm1::EndStartUp(bool completed)
{
    m_inStartUp = false;
    const bool closeRequested = std::exchange(m_closePending, false);
    Q_EMIT firstShown();
    // A close asked for during start-up runs now, once; the questions of
    // start-up were left out for it.
    if (closeRequested && close())
        return;
    if (completed)
        showMaximized();
}

bool TForm1::CheckDataDirectory()
{
    if (QFileInfo(dataDir()).isDir())
        return true;
    m_settings->setQuietFailures(true);
    m_dialogs.message(
        this, Dialogs::Icon::Warning, QStringLiteral("Папка данных не найдена"),
        QStringLiteral(
            "Не найдена папка данных программы:\n%1\n\n"
            "В ней хранятся шаблоны технологической карты, списки готовых формулировок, "
            "словари, справка и настройки. Без неё программа работает не полностью, "
            "а настройки не сохраняются.\n\n"
            "Установите программу заново: в папке с исходными текстами программы выполните "
            "команду «./scripts/setup.sh run» или, для уже собранной программы, «cmake --install». "
            "Если папка данных установлена в другом месте, укажите папку, в которой лежит "
            "«%2», в переменной окружения ALLUSERSPROFILE.")
            .arg(QDir::toNativeSeparators(dataDir()), AppPaths::dataDirName()));
    return false;
}

bool TForm1::PrepareLessonTable()
{
    lessonTable->SpeedButton4->setText(QString());
    if (!lessonTable->loadTemplateFile(dataFile(QStringLiteral("template.tmp"))))
        return false;
    return lessonTable->PrepareFreshTable();
}

void TForm1::LoadTitleTemplate()
{
    // A missing template leaves the title part empty, without a message.
    Form13->LoadTemplate(dataFile(QStringLiteral("Title.tmp")));
}

void TForm1::ComposeAtStart()
{
    // Printing on A4 is set here with the print component.
    generalView->SRichViewEdit1->setPageNumberFont(CardComposer::PageNumberFont());
    generalView->SRichViewEdit1->setPageNumbersVisible(true);
    m_card->UpdateScaleRichViewFromRecord();
}

void TForm1::OpenFileArgument()
{
    m_card->setClickOnFile(false);
    // Only the first argument is a card; the others are ignored.
    if (!m_options.arguments.isEmpty())
        cardCommands->OpenGivenFile(m_options.arguments.constFirst());
}

void TForm1::PostUpdateNews()
{
    PostUpdateStep(*Form11, *m_settings, PostUpdatePaths{dataDir(), tmp});
}

void TForm1::UpdateCheckAtStart()
{
    // No check is started for a program that is to close.
    Form7->AutoVerUpdate = updateCheck->StartupCheck(
        *m_settings, m_commands->action(MainCommands::CheckUpdatesOnStart), !m_closePending);
}

int TForm1::ReadAutoSaveTime()
{
    const int value = m_settings->autoSaveMinutes();
    for (const auto& entry : m_commands->autoSaveItems())
        entry.first->setChecked(false);
    return value;
}

void TForm1::CleanUpOldAutoSave()
{
    cardAutoSave->CleanUpAtStart();
}

void TForm1::AutoSaveFromSettings(int minutes)
{
    cardAutoSave->StartFromSettings(minutes);
}

void TForm1::HideTableMenus()
{
    setTableMenusVisible(false);
}

void TForm1::OfferCrashRecovery()
{
    // A program that is to close asks nothing; the crashed runs' files stay
    // for the next start.
    if (!m_closePending)
        cardAutoSave->OfferRecovery();
}

void TForm1::MarkRunNotEnded()
{
    m_settings->setShutdownAppNormal(false);
}

void TForm1::OfferFileAssociation()
{
    if (!m_closePending)
        m_shell->OfferRegistration();
}

bool TForm1::SaveCardForClose()
{
    return m_saveCommand ? m_saveCommand() : false;
}

bool TForm1::FormCloseQuery()
{
    if (!m_card->Saved()) {
        const auto answer =
            m_dialogs.message(this, Dialogs::Icon::Question, QStringLiteral("Подтверждение сохранения"),
                              QStringLiteral("Сохранить изменения в файле?"),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) {
            // The window closes only when the card was really written.
            if (!SaveCardForClose())
                return false;
        } else if (answer != QMessageBox::No) {
            return false;
        }
    }
    m_settings->setShutdownAppNormal(true);
    cardAutoSave->DeleteAutoSaveFile();
    return true;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (m_inStartUp) {
        // Start-up and the close sequence never overlap: the close waits
        // for start-up, whose wait for the update server ends at once.
        m_closePending = true;
        updateCheck->abort();
        event->ignore();
        return;
    }
    if (!m_closed) {
        if (!FormCloseQuery()) {
            event->ignore();
            return;
        }
        m_closed = true;
        m_windows->remove(m_options.processId);
        CloseOtherWindows();
        event->accept();
        Q_EMIT closed();
        return;
    }
    event->accept();
}

void TForm1::CloseOtherWindows()
{
    // The editor's other windows close with it, so none keeps the program
    // running. The recovery window goes without its question: closing the
    // program declines nothing.
    Form2->hide();
    Form5->hide();
    Form7->hide();
    Form10->close(); // a download stops
    Form11->close();
    Form12->hide();
    // The title template window lets go of the card's template.
    Form13->close();
}

void TForm1::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowTitleChange && !m_closed)
        m_windows->setCaption(m_options.processId, windowTitle());
    QMainWindow::changeEvent(event);
}

void TForm1::showHelp()
{
    m_shell->OpenHelp();
}

void TForm1::showAbout()
{
    Form7->showAbout();
}
