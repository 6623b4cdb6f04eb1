#pragma once

#include <QString>

// The settings helpers of the editor. Every call opens the settings file
// anew, reads or writes one key and closes it; nothing is cached, so every
// read sees the latest write of any running copy of the editor.

QString IniReadString(const QString& file, const QString& section, const QString& key,
                      const QString& defaultValue);
// True for a whole number other than 0, false for 0, the default otherwise.
bool IniReadBool(const QString& file, const QString& section, const QString& key, bool defaultValue);
// The writers return false when the file cannot be written; `error` then
// holds a Russian explanation for the user.
bool IniWriteString(const QString& file, const QString& section, const QString& key, const QString& value,
                    QString* error = nullptr);
bool IniWriteInteger(const QString& file, const QString& section, const QString& key, int value,
                     QString* error = nullptr);
bool IniWriteBool(const QString& file, const QString& section, const QString& key, bool value,
                  QString* error = nullptr);
