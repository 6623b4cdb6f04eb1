/*
 * Registers the card file type for the current user in two places. Keys in the key store hold the
 * open-with entry, icon and open command; DesktopIntegration installs the desktop's MIME type and
 * application entry. OfferRegistration asks first and does nothing when a registration already
 * exists. OpenHelp opens the local help page or else says where it is. Icon and help paths are
 * built by appending to m_dataDir.
 */
#include "ShellIntegration.h"

#include "desktop/DesktopIntegration.h"
#include "desktop/Dialogs.h"
#include "platform/AppPaths.h"
#include "platform/InstalledPackage.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString s(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

// The installed package's file list is read once here and reused by every ExtRegisterSystem call.
ShellIntegration::ShellIntegration(QString dataDir, QString programPath, Dialogs& dialogs, QWidget* parent,
                                   KeyStore keyStore)
    : m_dataDir(std::move(dataDir)), m_program(std::move(programPath)), m_dialogs(dialogs), m_parent(parent),
      m_keys(std::move(keyStore)), m_packageFileList(InstalledPackage::fileList())
{}

bool ShellIntegration::ExtRegisterSystem() const
{
    // Counts as registered if the extension key exists or if the installed package owns the data
    // directory, compared after cleanPath.
    return m_keys.keyExists(s(kExtensionKey)) ||
           InstalledPackage::owns(m_packageFileList, QDir::cleanPath(m_dataDir));
}

QString ShellIntegration::commandValue() const
{
    // A program at /opt/app/run gives "/opt/app/run" "%1", both parts quoted. %1 is left literal
    // for the opener to replace with the card's path.
    return QLatin1Char('"') + m_program + QStringLiteral("\" \"%1\"");
}

QString ShellIntegration::iconPath() const
{
    // Plain concatenation, so m_dataDir must end with a separator or the file name is glued onto
    // the folder name.
    return m_dataDir + QStringLiteral("File_Icon.ico");
}

QString ShellIntegration::helpFile() const
{
    return m_dataDir + QStringLiteral("help/index.html");
}

bool ShellIntegration::fail(const QString& error)
{
    // Shows the error and returns false, so callers can write return fail(...).
    m_dialogs.message(
        m_parent, Dialogs::Icon::Critical, QStringLiteral("Регистрация файла (*.svk)"),
        QStringLiteral("Не удалось зарегистрировать файл технологической карты.\n\n%1").arg(error));
    return false;
}

bool ShellIntegration::RegisterFileType()
{
    const auto write = [this](const char* key, const QString& name, const QString& value) {
        return m_keys.writeString(s(key), name, value);
    };
    // The writes short-circuit: the first one that fails stops the rest, and the key store's error
    // text is shown.
    if (!write(kOpenWithKey, s(kProgId), QString()) || !write(kIconKey, QString(), iconPath()) ||
        !write(kOpenKey, QString(), QStringLiteral("Открыть в ЗИВ Веленор")) ||
        !write(kCommandKey, QString(), commandValue()))
        return fail(m_keys.errorString());

    // The desktop's own association. A card opened this way must find the
    // same data directory as this copy of the editor.
    QString error;
    DesktopIntegration::FileType type;
    type.packageName = s(kMimePackage);
    type.mimeType = s(kMimeType);
    type.comment = QStringLiteral("Технологическая карта урока");
    type.glob = QStringLiteral("*.svk");
    type.subClassOf = QStringLiteral("application/zip");
    const QString svgIcon = m_dataDir + QStringLiteral("File_Icon.svg");
    // An icon is set only when its file exists; otherwise the type or application is installed
    // without one.
    if (QFileInfo::exists(svgIcon))
        type.scalableIcon = svgIcon;
    if (!DesktopIntegration::installFileType(type, &error))
        return fail(error);

    DesktopIntegration::Application app;
    app.desktopFileId = s(kDesktopFileId);
    app.name = QStringLiteral("ЗИВ Веленор");
    app.genericName = QStringLiteral("Технологическая карта урока");
    app.comment = QStringLiteral("Открыть в ЗИВ Веленор");
    const QString pngIcon = m_dataDir + QStringLiteral("File_Icon.png");
    if (QFileInfo::exists(pngIcon))
        app.icon = pngIcon;
    app.program = m_program;
    // Only when ALLUSERSPROFILE is set is it passed to the launched program, as the absolute
    // all-users root.
    if (qEnvironmentVariableIsSet("ALLUSERSPROFILE"))
        app.environment << QStringLiteral("ALLUSERSPROFILE=") + QDir(AppPaths::allUsersRoot()).absolutePath();
    app.mimeTypes << type.mimeType;
    if (!DesktopIntegration::installApplication(app, &error))
        return fail(error);

    // Reached only after both the type and the application were installed.
    DesktopIntegration::refreshDatabases(m_dialogs, m_parent);
    return true;
}

void ShellIntegration::OfferRegistration()
{
    if (ExtRegisterSystem())
        return;
    const auto answer = m_dialogs.message(
        m_parent, Dialogs::Icon::Question, QStringLiteral("Регистрация файла (*.svk)"),
        QStringLiteral("В вашей учётной записи файл технологической карты не зарегистрирован для "
                       "открытия из файлового менеджера двойным щелчком мыши. Зарегистрировать файл "
                       "технологической карты, чтобы открывать файлы Веленора двойным щелчком?"),
        QMessageBox::Yes | QMessageBox::No);
    // The result is not checked here, because RegisterFileType shows its own error.
    if (answer == QMessageBox::Yes)
        RegisterFileType();
}

void ShellIntegration::OpenHelp()
{
    // Without a browser the desktop would do nothing at all: say where the
    // help is, so that it can be opened some other way.
    const bool viewer = m_canOpenWebPages ? m_canOpenWebPages() : DesktopIntegration::canOpenWebPages();
    // openUrl is tried only when a viewer exists, and a failed open falls through to the same
    // message.
    if (viewer && m_dialogs.openUrl(QUrl::fromLocalFile(helpFile())))
        return;
    m_dialogs.message(m_parent, Dialogs::Icon::Information, QStringLiteral("Справка"),
                      QStringLiteral("Не найдена программа для просмотра справки (веб-браузер).\n\n"
                                     "Справка находится в файле:\n%1\n\nОткройте этот файл в любом браузере.")
                          .arg(QDir::toNativeSeparators(helpFile())));
}
