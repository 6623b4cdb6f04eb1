/*
 * Registry helpers addressed by root name. Each read or write call creates a fresh RegistryAccess
 * in the global Reg through RootKey, opens the key, creating it when missing, and does one read or
 * write. Any failure is shown as an error box through the given Dialogs. Reg is reset before the
 * call returns, so no key stays open between calls.
 */
#include "Param.h"

#include "SpecialFolders.h"

#include "desktop/Dialogs.h"

std::unique_ptr<RegistryAccess> Reg;

void RegShowError(Dialogs& dialogs, const QString& text, QWidget* parent)
{
    dialogs.message(parent, Dialogs::Icon::Critical, QStringLiteral("Ошибка"), text, QMessageBox::Ok);
}

bool RootKey(const QString& rootName)
{
    Reg = std::make_unique<RegistryAccess>();
    const auto root = RegistryAccess::rootFromName(rootName);
    // The object is created before the name is checked, so Reg is set even when false is returned;
    // the calling helper resets it either way.
    if (!root)
        return false;
    Reg->setRoot(*root);
    return true;
}

QString RegReadKeyString(Dialogs& dialogs, const QString& rootName, const QString& keyPath,
                         const QString& valueName)
{
    // result stays empty after any failure and for a missing value, which looks the same as a
    // stored empty text.
    QString result;
    if (!RootKey(rootName))
        RegShowError(dialogs, QStringLiteral("Ошибка назначения ключа настроек пользователя!"));
    else if (!Reg->openKey(keyPath, true))
        RegShowError(dialogs, QStringLiteral("Ошибка открытия ключа настроек пользователя!"));
    else
        result = Reg->readString(valueName).value_or(QString());
    Reg.reset();
    return result;
}

bool RegWriteKeyString(Dialogs& dialogs, const QString& rootName, const QString& keyPath,
                       const QString& valueName, const QString& value)
{
    bool written = false;
    if (!RootKey(rootName)) {
        RegShowError(dialogs, QStringLiteral("Ошибка назначения ключа настроек пользователя!"));
    } else if (!Reg->openKey(keyPath, true)) {
        RegShowError(dialogs, QStringLiteral("Ошибка записи значения настроек пользователя!"));
    } else {
        written = Reg->writeString(valueName, value);
        // A value the store refused is an error the user must see as well.
        if (!written)
            RegShowError(dialogs, QStringLiteral("Ошибка записи значения настроек пользователя!"));
    }
    Reg.reset();
    return written;
}

QString GetSpecialFolderPath(int folder)
{
    return SpecialFolders::path(folder);
}
