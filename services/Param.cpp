/*
 * Thin wrappers over IniFile that give the settings code string, Boolean and integer access,
 * storing Booleans and integers as decimal text.
 */
#include "Param.h"

#include "platform/IniFile.h"

QString IniReadString(const QString& file, const QString& section, const QString& key,
                      const QString& defaultValue)
{
    return IniFile::readString(file, section, key, defaultValue);
}

bool IniReadBool(const QString& file, const QString& section, const QString& key, bool defaultValue)
{
    bool found = false;
    const QString value = IniFile::readString(file, section, key, QString(), &found);
    // A missing key and an unparsable value both give the default: "2" reads true, "0" reads
    // false, and "yes" gives the default.
    if (!found)
        return defaultValue;
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok)
        return defaultValue;
    return number != 0;
}

bool IniWriteString(const QString& file, const QString& section, const QString& key, const QString& value,
                    QString* error)
{
    return IniFile::writeString(file, section, key, value, error);
}

bool IniWriteInteger(const QString& file, const QString& section, const QString& key, int value,
                     QString* error)
{
    return IniFile::writeString(file, section, key, QString::number(value), error);
}

bool IniWriteBool(const QString& file, const QString& section, const QString& key, bool value, QString* error)
{
    // Writes "1" or "0", the same texts IniReadBool parses back.
    return IniFile::writeString(file, section, key, value ? QStringLiteral("1") : QStringLiteral("0"), error);
}
