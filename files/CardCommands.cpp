#include "CardCommands.h"

#include "MainXml.h"
#include "app/Main.h"
#include "card/GeneralView.h"
#include "card/LessonTable.h"
#include "card/PaperSetting.h"
#include "card/TitlePage.h"
#include "editors/EditTitle2.h"
#include "richtext/PagedView.h"
#include "richtext/TableEditor.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTabWidget>
#include <QToolButton>

CardCommands::CardCommands(TForm1& form, Dialogs& dialogs, QString password, QObject* parent)
    : QObject(parent), m_form(form), m_dialogs(dialogs), m_password(std::move(password))
{
    OpenDialog1.caption = QStringLiteral("Открыть технологическую карту");
    OpenDialog1.filters = {kOpenFilter};
    OpenDialog1.selectedFilter = kOpenFilter;
    OpenDialog1.defaultSuffix = QStringLiteral("svk");
    SaveDialog1.caption = QStringLiteral("Сохранить технологическую карту");
    SaveDialog1.filters = {kSaveFilter};
    SaveDialog1.selectedFilter = kSaveFilter;
    SaveDialog1.defaultSuffix = QStringLiteral("svk");
    SaveDialog1.confirmOverwrite = true;
}

QString CardCommands::withCardExtension(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && QStringView(name).mid(dot) == kExtension)
        return path;
    return path + kExtension;
}

bool CardCommands::AskToSaveChanges()
{
    if (m_form.Saved)
        return true;
    const auto answer = m_dialogs.message(&m_form, Dialogs::Icon::Question, QStringLiteral("Подтверждение сохранения"),
                                          QStringLiteral("Сохранить изменения в файле?"),
                                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::No)
        return true;
    if (answer == QMessageBox::Yes)
        return N4Click(); // a cancelled dialog or a failed write calls the command off
    return false;
}

// ---- New -------------------------------------------------------------

bool CardCommands::N2Click()
{
    if (!AskToSaveChanges())
        return false;

    TitlePage& page = *m_form.titlePage;
    page.resetSingleFields();
    m_form.SetPaper = TPaperSetting::newCardDefaults();
    m_form.generalView->ToolButton62->setChecked(false);
    m_form.lessonTable->NumStage = 0;
    page.resetLayout();

    m_form.SetActivePage(1);
    m_form.lessonTable->SelectFont = false;
    if (!m_form.lessonTable->loadTemplateFile(m_form.dataFile(QStringLiteral("template.tmp")))) {
        m_dialogs.message(&m_form, Dialogs::Icon::Critical, QStringLiteral("Ошибка при создании"),
                          QStringLiteral("Не удалось загрузить шаблон таблицы «template.tmp» из папки данных "
                                         "программы. Новая технологическая карта не создана."));
        return false;
    }
    m_form.Form13->LoadTemplate(m_form.dataFile(QStringLiteral("Title.tmp")));

    m_form.FName.clear();
    OpenDialog1.fileName.clear();
    SaveDialog1.fileName.clear();

    if (!m_form.lessonTable->PrepareFreshTable())
        return false;
    // The printer's orientation follows the page settings of the general view.
    m_form.PageControl1->show();
    m_form.UpdateScaleRichViewFromRecord();
    m_form.SetActivePage(0);
    m_form.SetCardCaption(QString::fromUtf8(TForm1::kNewCardName));
    m_form.Saved = true;
    return true;
}

// ---- Open ------------------------------------------------------------

bool CardCommands::N3Click()
{
    if (!AskToSaveChanges())
        return false;
    if (m_form.isClickOnFile) {
        OpenDialog1.fileName = m_form.FName;
        SaveDialog1.fileName = m_form.FName;
        const bool opened = OpenSVK();
        m_form.isClickOnFile = false;
        return opened;
    }
    const auto chosen = m_dialogs.openFile(&m_form, OpenDialog1);
    if (!chosen || chosen->path.isEmpty())
        return false;
    const QString previous = m_form.FName;
    m_form.FName = chosen->path;
    OpenDialog1.fileName = chosen->path;
    SaveDialog1.fileName = chosen->path;
    if (OpenSVK())
        return true;
    m_form.FName = previous;
    return false;
}

bool CardCommands::OpenGivenFile(const QString& path)
{
    const QString previous = m_form.FName;
    m_form.isClickOnFile = true;
    m_form.FName = path;
    const bool saved = m_form.Saved;
    m_form.Saved = true; // the caller has settled the unsaved changes
    if (N3Click())
        return true;
    m_form.isClickOnFile = false;
    m_form.FName = previous;
    m_form.Saved = saved;
    return false;
}

bool CardCommands::OpenSVK()
{
    const QString path = m_form.FName;
    CardError error;
    const std::optional<CardFile> card = CardFile::load(path, m_password, &error);
    if (!card) {
        showOpenError(error);
        return false;
    }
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
    m_form.ErrorFile = true;
    for (const CardError::Message& message : error.openMessages())
        m_dialogs.message(&m_form, Dialogs::Icon::Critical, message.caption, message.text);
    m_form.ErrorFile = false;
}

bool CardCommands::applyCard(const CardFile& card, const QString& path)
{
    // The only step that can refuse the card comes first, so that a refusal
    // changes nothing.
    if (!m_form.lessonTable->loadTemplate(card.table))
        return false;
    m_form.lessonTable->NumStage = 0;
    m_form.FName = path;
    MainXml::fill(*m_form.titlePage, card.titlePage); // resets the layout first
    m_form.Form13->LoadTemplate(card.titleTemplate);
    m_form.SetCardCaption(path);
    m_form.PageControl1->show();
    m_form.SetActivePage(0);
    m_form.InitSetPaper(true, card.paperSet.value_or(QByteArray()));
    m_form.UpdateScaleRichViewFromRecord();
    m_form.Saved = true;
    return true;
}

// ---- Save ------------------------------------------------------------

bool CardCommands::N4Click()
{
    if (m_form.SaveAsButton) {
        if (const auto chosen = m_dialogs.saveFile(&m_form, SaveDialog1); chosen && !chosen->path.isEmpty())
            m_form.FName = chosen->path;
    } else {
        if (m_form.FName.isEmpty() || m_form.FName == kExtension) {
            if (const auto chosen = m_dialogs.saveFile(&m_form, SaveDialog1); chosen && !chosen->path.isEmpty()) {
                m_form.FName = chosen->path;
                m_form.SaveAsButton = true;
            }
        }
        if (!m_form.FName.isEmpty())
            m_form.FName = withCardExtension(m_form.FName);
    }

    bool written = false;
    if (m_form.SaveAsButton && !m_form.FName.isEmpty()) {
        written = SavedInFile();
        m_form.SaveAsButton = false;
    } else if (!m_form.FName.isEmpty()) {
        written = SavedInFile();
    }
    return written;
}

bool CardCommands::N5Click()
{
    m_form.SaveAsButton = true;
    return N4Click();
}

bool CardCommands::SavedInFile()
{
    const QString path = m_form.FName;
    if (QFileInfo(path).fileName() == kExtension)
        return false;
    const CardFile card = currentCard(false);
    CardError error;
    if (!card.save(path, m_password, &error)) {
        const CardError::Message message = saveFailure(path, error);
        m_dialogs.message(&m_form, Dialogs::Icon::Critical, message.caption, message.text);
        return false;
    }
    OpenDialog1.fileName = path;
    SaveDialog1.fileName = path;
    m_form.SetCardCaption(path);
    m_form.Saved = true;
    Q_EMIT cardSaved(path);
    return true;
}

CardFile CardCommands::currentCard(bool withGeneralView)
{
    m_form.InitSetPaper(false);
    CardFile card;
    card.titlePage = m_form.titlePage->data();
    card.table = m_form.lessonTable->RichViewEdit1->toDocument();
    card.titleTemplate = m_form.Form13->templateDocument();
    card.paperSet = PaperSetting::write(m_form.SetPaper);
    if (withGeneralView)
        card.generalView = m_form.generalView->SRichViewEdit1->document();
    return card;
}

CardError::Message CardCommands::saveFailure(const QString& path, const CardError& error)
{
    CardError::Message message = CardFile::saveFailureMessage(path, error);
    // Say in plain words why, where the file system tells.
    const QFileInfo target(path);
    const QFileInfo folder(target.absolutePath());
    QString reason;
    if (!folder.exists())
        reason = QStringLiteral("Папка «%1» не существует.").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    else if (!folder.isWritable())
        reason = QStringLiteral("Нет прав на запись в папку «%1».").arg(QDir::toNativeSeparators(folder.absoluteFilePath()));
    else if (target.exists() && !target.isWritable())
        reason = QStringLiteral("Файл «%1» защищён от записи.").arg(target.fileName());
    else if (const QStorageInfo storage(folder.absoluteFilePath()); storage.isValid() && storage.bytesAvailable() == 0)
        reason = QStringLiteral("На диске нет свободного места.");
    else if (target.isDir())
        reason = QStringLiteral("«%1» — это папка.").arg(target.fileName());
    if (!reason.isEmpty())
        message.text += QLatin1Char('\n') + reason;
    message.text += QStringLiteral("\nПрежний файл, если он был, не изменён.");
    return message;
}
