#pragma once

#include <QString>

// Initialization ("profile") files with the Windows semantics the settings
// file and "PaperSet.ini" rely on: every call opens the file anew, section
// and key names compare case-insensitively, values are raw text trimmed of
// surrounding blanks and read with room for 2048 characters, lines end in
// CR LF, a write creates the file and the section when missing and replaces
// the file atomically (written beside it, flushed, renamed over it).
//
// The bytes are Windows-1251 when every character fits, otherwise UTF-8 with
// a byte-order mark; reading accepts both.
class IniFile
{
public:
    static constexpr int kMaxValueLength = 2047; // a 2048-character buffer with its terminator

    // The stored value, or `defaultValue` when the file, section or key is
    // missing; `found` tells which.
    static QString readString(const QString& path, const QString& section, const QString& key,
                              const QString& defaultValue, bool* found = nullptr);

    // Returns false when the file cannot be written; `error` then says why (Russian).
    static bool writeString(const QString& path, const QString& section, const QString& key,
                            const QString& value, QString* error = nullptr);

    // Several keys of one section in one write, in the given order
    // (used for files written whole, such as "PaperSet.ini").
    static bool writeSection(const QString& path, const QString& section,
                             const QList<QPair<QString, QString>>& keysInOrder, QString* error = nullptr);

    // Parsing and editing of file text, exposed for the byte-level helpers and tests.
    static QString lookup(const QString& text, const QString& section, const QString& key, bool* found);
    static QString withValue(const QString& text, const QString& section, const QString& key,
                             const QString& value);
};
