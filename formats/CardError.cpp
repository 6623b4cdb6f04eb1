/*
 * Builds `CardError` values, either from an explicit kind or from a `CardArchive` failure, and
 * turns them into the Open command's messages. `row` picks a row of the failure table from the
 * kind and the archive error, and `openMessages` lists that row's message followed by the general
 * read error.
 */
#include "CardError.h"

CardError::CardError(Kind kind, const QString& entry, const QString& detail)
    : m_kind(kind), m_entry(entry), m_detail(detail)
{}

// The detail is the container's standard text only, without any library message.
CardError::CardError(CardArchive::Error error, const QString& entry)
    : m_kind(Kind::Archive), m_archive(error), m_entry(entry), m_detail(CardArchive::describe(error, entry))
{}

// Takes the archive's full error string, which may include a library or device detail appended
// after the standard text.
CardError CardError::fromArchive(const CardArchive& archive)
{
    CardError error(archive.error(), archive.errorEntry());
    error.m_detail = archive.errorString();
    return error;
}

// Only archive failures about the file's structure or size map to Damaged. WrongPassword and
// ChecksumError get no row of their own, and neither does any non-archive kind except CannotOpen.
CardError::Row CardError::row() const
{
    using A = CardArchive::Error;
    switch (m_kind) {
    case Kind::CannotOpen:
        return Row::FileMissing;
    case Kind::Archive:
        switch (m_archive) {
        case A::WrongPassword:
        case A::ChecksumError:
        case A::None:
        case A::WriteFailed:
            return Row::None;
        case A::Empty:
        case A::NotAnArchive:
        case A::Damaged:
        case A::BadEntryName:
        case A::DuplicateEntry:
        case A::TooManyEntries:
        case A::ArchiveTooLarge:
        case A::EntryTooLarge:
        case A::CompressionBomb:
            return Row::Damaged;
        }
        // Reached only for a value outside the enumerators.
        return Row::None;
    case Kind::None:
    case Kind::MissingEntry:
    case Kind::BadTitlePage:
    case Kind::BadDocument:
    case Kind::BadPageSettings:
    case Kind::WriteFailed:
        return Row::None;
    }
    return Row::None;
}

// Returns an empty list when there is no error. Otherwise the general message always comes last.
// CannotOpen gives two messages, "Отсутствует файл" then "Ошибка при открытии", while
// WrongPassword gives only the latter.
QList<CardError::Message> CardError::openMessages() const
{
    QList<Message> messages;
    if (!isError())
        return messages;
    switch (row()) {
    case Row::FileMissing:
        messages << Message{QStringLiteral("Отсутствует файл"),
                            QStringLiteral("Открываемый файл технологической карты не найден.")};
        break;
    case Row::Damaged:
        messages << Message{
            QStringLiteral("Ошибка чтения файла"),
            QStringLiteral("Ошибка чтения файла технологической карты. Возможно файл провреждён "
                           "или не является файлом технологической карты.")};
        break;
    case Row::None:
        break;
    }
    messages << Message{QStringLiteral("Ошибка при открытии"),
                        QStringLiteral("Ошибка чтения файла. Возможно файл повреждён.")};
    return messages;
}
