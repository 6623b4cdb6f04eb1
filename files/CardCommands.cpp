/*
 * Runs New, Open, Save and Save As between the open CardDocument and card files, asking the user
 * through Dialogs. `OpenDialog1` and `SaveDialog1` carry file names from one command to the next,
 * and every successful load or write sets both to the card's path. Loads call
 * `lessonTable().loadTemplate` before `announceReplace` and every other change to the card. Save
 * settles a target from `FName`, the `SaveAsButton` flag and the Save dialog, then `SavedInFile`
 * writes through CardFile and updates name, caption and saved state only after a successful write.
 * `m_nameFromTopic` is set by `ProposeSaveName` and cleared by `aboutToReplace` or a write; while
 * it is set, the Save dialog suggests a name from the lesson topic.
 */
#include "CardCommands.h"

#include "card/CardDocument.h"
#include "card/GeneralView.h"
#include "card/LessonTable.h"
#include "card/TitlePage.h"
#include "editors/EditTitle2.h"
#include "formats/PaperSetting.h"
#include "platform/AppPaths.h"
#include "richtext/formats/DocumentReader.h"
#include "richtext/widgets/PagedView.h"
#include "richtext/widgets/TableEditor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

CardCommands::CardCommands(CardDocument& card, Dialogs& dialogs, QWidget* window, QString dataDir,
                           QString password, QObject* parent)
    : QObject(parent), m_card(card), m_dialogs(dialogs), m_window(window), m_dataDir(std::move(dataDir)),
      m_password(std::move(password))
{
    // Captions, filters and suffixes are set once here; later calls change only the file names and
    // the Save directory.
    OpenDialog1.caption = QStringLiteral("Открыть технологическую карту");
    OpenDialog1.filters = {kOpenFilter};
    OpenDialog1.selectedFilter = kOpenFilter;
    OpenDialog1.defaultSuffix = QStringLiteral("svk");
    SaveDialog1.caption = QStringLiteral("Сохранить технологическую карту");
    SaveDialog1.filters = {kSaveFilter};
    SaveDialog1.selectedFilter = kSaveFilter;
    SaveDialog1.defaultSuffix = QStringLiteral("svk");
    // New and Open put a card with a name of its own (or none) in place.
    connect(&m_card, &CardDocument::aboutToReplace, this, [this] { m_nameFromTopic = false; });
    SaveDialog1.confirmOverwrite = true;
}

QString CardCommands::withCardExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    // Only the file name is searched, so a dot in a folder name does not count: "dir.svk/x"
    // becomes "dir.svk/x.svk", "card.SVK" becomes "card.SVK.svk", and "a.svk" is returned
    // unchanged.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && QStringView(name).mid(dot) == kExtension)
        return path;
    return path + kExtension;
}

bool CardCommands::AskToSaveChanges()
{
    if (m_card.Saved())
        return true;
    const auto answer =
        m_dialogs.message(m_window, Dialogs::Icon::Question, QStringLiteral("Подтверждение сохранения"),
                          QStringLiteral("Сохранить изменения в файле?"),
                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // Cancel, or closing the box, falls through to false.
    if (answer == QMessageBox::No)
        return true;
    if (answer == QMessageBox::Yes)
        return save(); // a cancelled dialog or a failed write calls the command off
    return false;
}

// ---- New -------------------------------------------------------------

bool CardCommands::newCard()
{
    if (!AskToSaveChanges())
        return false;

    // The table template is read and taken first: when it cannot be, the
    // current card is left exactly as it was.
    LessonTable& table = m_card.lessonTable();
    rt::Document tableTemplate;
    QFile file(m_dataDir + QStringLiteral("template.tmp"));
    // Opening, parsing and the table editor accepting the template all have to succeed before
    // `announceReplace`; any failure shows the same message.
    if (!file.open(QIODevice::ReadOnly) || !rt::DocumentReader().read(&file, tableTemplate) ||
        !table.loadTemplate(tableTemplate)) {
        m_dialogs.message(m_window, Dialogs::Icon::Critical, QStringLiteral("Ошибка при создании"),
                          QStringLiteral("Не удалось загрузить шаблон таблицы «template.tmp» из папки данных "
                                         "программы. Новая технологическая карта не создана."));
        return false;
    }
    // Through the connection made in the constructor, this also clears `m_nameFromTopic`.
    m_card.announceReplace();

    TitlePage& page = m_card.titlePage();
    page.resetSingleFields();
    page.resetLayout();
    // A missing title template leaves the title part empty, as at start-up.
    m_card.titleTemplate().LoadTemplate(m_dataDir + QStringLiteral("Title.tmp"));
    // With no `FName` and no dialog names, the next Save goes to the Save dialog.
    m_card.setFName(QString());
    OpenDialog1.fileName.clear();
    SaveDialog1.fileName.clear();
    table.PrepareFreshTable();
    // Set after the window has left the general view, so that nothing of
    // the previous card's pages comes back into the new one.
    m_card.setPageSettings(TPaperSetting::newCardDefaults());
    m_card.UpdateScaleRichViewFromRecord();
    m_card.setCaptionName(QString::fromUtf8(CardDocument::kNewCardName));
    // Last, so the freshly built card does not trigger the unsaved-changes prompt.
    m_card.markSaved();
    return true;
}

// ---- Open ------------------------------------------------------------

bool CardCommands::open()
{
    if (!AskToSaveChanges())
        return false;
    // A file named on the command line or by the recovery window: the name comes from `FName`,
    // there is no dialog, and the flag is cleared whether or not the open worked.
    if (m_card.isClickOnFile()) {
        OpenDialog1.fileName = m_card.FName();
        const bool opened = OpenSVK();
        m_card.setClickOnFile(false);
        return opened;
    }
    const auto chosen = m_dialogs.openFile(m_window, OpenDialog1);
    // A cancelled dialog or an empty path leaves the card untouched.
    if (!chosen || chosen->path.isEmpty())
        return false;
    OpenDialog1.fileName = chosen->path;
    return OpenSVK();
}

bool CardCommands::OpenGivenFile(const QString& path)
{
    m_card.setClickOnFile(true);
    OpenDialog1.fileName = path;
    const bool opened = OpenSVK();
    m_card.setClickOnFile(false);
    return opened;
}

bool CardCommands::OpenSVK()
{
    const QString path = OpenDialog1.fileName;
    CardError error;
    const std::optional<CardFile> card = CardFile::load(path, m_password, &error);
    if (!card) {
        showOpenError(error);
        return false;
    }
    // `load` has already checked the file, so the only refusal left is the table editor's; it is
    // reported like a damaged file.
    if (!applyCard(*card, path)) {
        showOpenError(CardError(CardError::Kind::BadDocument, CardFile::TableName,
                                QStringLiteral("В файле нет таблицы урока.")));
        return false;
    }
    Q_EMIT cardOpened(path);
    return true;
}

void CardCommands::showOpenError(const CardError& error)
{
    // The read error is recorded, reported and cleared; the program goes on
    // with the card it had.
    m_card.setErrorFile(true);
    for (const CardError::Message& message : error.openMessages())
        m_dialogs.message(m_window, Dialogs::Icon::Critical, message.caption, message.text);
    m_card.setErrorFile(false);
}

bool CardCommands::applyCard(const CardFile& card, const QString& path)
{
    // The only step that can refuse the card comes first, so that a refusal
    // changes nothing.
    if (!m_card.lessonTable().loadTemplate(card.table))
        return false;
    m_card.announceReplace();
    m_card.setFName(path);
    OpenDialog1.fileName = path;
    SaveDialog1.fileName = path;
    m_card.titlePage().fill(card.titlePage); // resets the layout first
    m_card.titleTemplate().LoadTemplate(card.titleTemplate);
    m_card.setCaptionName(path);
    // A card file without page settings passes an empty QByteArray.
    m_card.InitSetPaper(true, card.paperSet.value_or(QByteArray()));
    m_card.UpdateScaleRichViewFromRecord();
    m_card.markSaved();
    return true;
}

// ---- Save ------------------------------------------------------------

QString CardCommands::askSaveName()
{
    // The topic is read here, when the dialog opens, so edits made after `ProposeSaveName` are
    // included.
    if (m_nameFromTopic && m_card.FName().isEmpty())
        SaveDialog1.fileName = SaveDialog1.directory + fileNameFromTopic(m_card.titlePage().data().topic);
    const auto chosen = m_dialogs.saveFile(m_window, SaveDialog1);
    // A cancelled dialog gives an empty string, which `save` treats as no choice.
    return chosen ? chosen->path : QString();
}

bool CardCommands::confirmReplace(const QString& path)
{
    // "No" is the default button.
    return m_dialogs.message(
               m_window, Dialogs::Icon::Question, QStringLiteral("Подтверждение замены"),
               QStringLiteral("Файл «%1» уже существует.\nЗаменить его?").arg(QDir::toNativeSeparators(path)),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

bool CardCommands::save()
{
    // The name is settled before anything is written; `FName` changes only
    // with a successful write.
    QString target = m_card.FName();
    QString chosen;
    // Save As takes the dialog's name as it is; only the plain Save path adds ".svk" through
    // `withCardExtension`.
    if (m_card.SaveAsButton()) {
        chosen = askSaveName();
        if (!chosen.isEmpty())
            target = chosen;
    } else {
        // An `FName` that is nothing but ".svk" counts as having no name.
        if (target.isEmpty() || target == kExtension) {
            chosen = askSaveName();
            if (!chosen.isEmpty()) {
                target = chosen;
                // Set only while the name is being chosen, then reset after the write below.
                m_card.setSaveAsButton(true);
            }
        }
        if (!target.isEmpty())
            target = withCardExtension(target);
    }
    if (target.isEmpty())
        return false;
    // Only when ".svk" was added to a name from the dialog: choosing "lesson" while "lesson.svk"
    // exists asks here, because the dialog's own overwrite check was for "lesson".
    if (!chosen.isEmpty() && target != chosen && QFileInfo::exists(target) && !confirmReplace(target))
        return false;
    const bool written = SavedInFile(target);
    // Reset whether or not the write succeeded, so the next Save starts from `FName`.
    m_card.setSaveAsButton(false);
    return written;
}

void CardCommands::ProposeSaveName()
{
    // The Open dialog's name is cleared so it does not point at the autosave file that was loaded.
    SaveDialog1.directory = AppPaths::userDocumentsDir();
    OpenDialog1.fileName.clear();
    m_nameFromTopic = true;
}

QString CardCommands::fileNameFromTopic(const QString& topic)
{
    QString name;
    for (const QChar c : topic) {
        // Forbidden on Linux ('/') or on the systems cards travel to.
        const bool forbidden =
            c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c);
        // Example: "Тема: урок 1/2" becomes "Тема  урок 1 2" here; `simplified` then joins the
        // blanks and trims the ends, giving "Тема урок 1 2".
        name += forbidden ? QLatin1Char(' ') : c;
    }
    name = name.simplified();
    // 120 characters stay below 255 bytes in UTF-8 for Cyrillic text.
    constexpr int kMaxChars = 120;
    if (name.size() > kMaxChars) {
        name.truncate(kMaxChars);
        // A cut at 120 UTF-16 units can split a surrogate pair; the lone high half is dropped.
        if (name.back().isHighSurrogate())
            name.chop(1);
        // Removes a blank that the cut may have left at the end.
        name = name.trimmed();
    }
    // A leading dot would hide the file; trailing dots and blanks vanish on
    // some systems.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);
    // A topic made only of dots, blanks or forbidden characters ends up empty here and gets the
    // default name.
    if (name.isEmpty())
        name = QStringLiteral("Урок");
    return name + kExtension;
}

bool CardCommands::saveAs()
{
    m_card.setSaveAsButton(true);
    return save();
}

bool CardCommands::SavedInFile(const QString& path)
{
    // A name that is only the extension is refused with no message.
    if (QFileInfo(path).fileName() == kExtension)
        return false;
    // Saved cards leave out the general view, which only autosave files carry.
    const CardFile card = currentCard(false);
    CardError error;
    if (!card.save(path, m_password, &error)) {
        const CardError::Message message = saveFailure(path, error);
        m_dialogs.message(m_window, Dialogs::Icon::Critical, message.caption, message.text);
        return false;
    }
    // From here on every change runs only after a confirmed write, so a failure above leaves
    // `FName`, the caption and the unsaved state as they were.
    m_card.setFName(path);
    m_nameFromTopic = false;
    OpenDialog1.fileName = path;
    SaveDialog1.fileName = path;
    m_card.setCaptionName(path);
    m_card.markSaved();
    Q_EMIT cardSaved(path);
    return true;
}

CardFile CardCommands::currentCard(bool withGeneralView)
{
    m_card.InitSetPaper(false);
    CardFile card;
    card.titlePage = m_card.titlePage().data();
    card.table = m_card.lessonTable().RichViewEdit1->toDocument();
    card.titleTemplate = m_card.titleTemplate().templateDocument();
    card.paperSet = PaperSetting::write(m_card.SetPaper());
    if (withGeneralView)
        card.generalView = m_card.generalView().SRichViewEdit1->document();
    return card;
}

CardError::Message CardCommands::saveFailure(const QString& path, const CardError& error)
{
    CardError::Message message = CardFile::saveFailureMessage(path, error);
    // Say in plain words why, where the file system tells.
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    QString reason;
    // The first matching check wins, so a missing folder is reported even when the disk is also
    // full; free space is trusted only when QStorageInfo is valid.
    if (!folder.exists())
        reason = QStringLiteral("Папка «%1» не существует.")
                     .arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    else if (!folder.isWritable())
        reason = QStringLiteral("Нет прав на запись в папку «%1».")
                     .arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    else if (target.exists() && !target.isWritable())
        reason = QStringLiteral("Файл «%1» защищён от записи.").arg(target.fileName());
    else if (const QStorageInfo storage(folder.absoluteFilePath());
             storage.isValid() && storage.bytesAvailable() == 0)
        reason = QStringLiteral("На диске нет свободного места.");
    else if (target.isDir())
        reason = QStringLiteral("«%1» — это папка.").arg(target.fileName());
    // When no check matches, the text is CardFile's message plus the closing line.
    if (!reason.isEmpty())
        message.text += QLatin1Char('\n') + reason;
    message.text += QStringLiteral("\nПрежний файл, если он был, не изменён.");
    return message;
}
