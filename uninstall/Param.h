#pragma once

#include "RegistryAccess.h"

#include <QString>

#include <memory>

class Dialogs;
class QWidget;

// The uninstaller's own helpers: registry access by root name and the
// shell's special folders. They share nothing with the editor's helpers.

// The registry access object of the current helper call: created by
// RootKey and released by the helper that called it.
extern std::unique_ptr<RegistryAccess> Reg;

// Creates a new access object in `Reg` and sets its root from the name.
// True for "HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER", "HKEY_USERS",
// "HKEY_CURRENT_CONFIG" and "HKEY_CLASSES_ROOT" (exact text); for any other
// name false, and the object keeps its default root (the current user).
bool RootKey(const QString& rootName);

// Reads a text value; the key is opened and created when missing. Problems
// are shown as error boxes through `dialogs`; an empty text is returned then,
// and for a missing value.
QString RegReadKeyString(Dialogs& dialogs, const QString& rootName, const QString& keyPath,
                         const QString& valueName);

// Writes a text value; the key is opened and created when missing. Problems
// are shown as error boxes through `dialogs`; returns whether it was written.
bool RegWriteKeyString(Dialogs& dialogs, const QString& rootName, const QString& keyPath,
                       const QString& valueName, const QString& value);

// The standard error box of the registry helpers (caption "Ошибка", OK).
void RegShowError(Dialogs& dialogs, const QString& text, QWidget* parent = nullptr);

// The current path of a shell special folder (SpecialFolders::Id), or an
// empty text when there is no such folder.
QString GetSpecialFolderPath(int folder);
