#pragma once

#include "CardArchive.h"

#include <QList>
#include <QString>

// Why a card file could not be read or written. The document commands turn
// it into the program's messages; `detail()` says in Russian what exactly
// went wrong.
class CardError
{
public:
    enum class Kind {
        None,
        CannotOpen, // the file is missing or cannot be read
        Archive,    // the container refused it; archiveError() says how
        MissingEntry,
        BadTitlePage, // "Main.xml" unreadable
        BadDocument,  // a document entry refused by the document reader
        BadPageSettings,
        WriteFailed,
    };

    // Which row of the archive failure table of the Open command applies.
    enum class Row {
        None, // no message of its own
        FileMissing, // "Открываемый файл технологической карты не найден."
        Damaged, // "Ошибка чтения файла технологической карты. ..."
    };

    struct Message
    {
        QString caption;
        QString text;
        friend bool operator==(const Message&, const Message&) = default;
    };

    CardError() = default;
    CardError(Kind kind, const QString& entry, const QString& detail);
    // A failure of the container, described as the container does.
    explicit CardError(CardArchive::Error error, const QString& entry = QString());
    static CardError fromArchive(const CardArchive& archive);

    Kind kind() const { return m_kind; }
    CardArchive::Error archiveError() const { return m_archive; }
    QString entry() const { return m_entry; }
    QString detail() const { return m_detail; }
    bool isError() const { return m_kind != Kind::None; }

    Row row() const;
    // What Open shows for a card that could not be read, in order: the
    // message of the failure table's row, if any, then the read error.
    QList<Message> openMessages() const;

private:
    Kind m_kind = Kind::None;
    CardArchive::Error m_archive = CardArchive::Error::None;
    QString m_entry;
    QString m_detail;
};
