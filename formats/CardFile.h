#pragma once

#include "CardError.h"
#include "TitlePageData.h"
#include "richtext/model/Document.h"

#include <QByteArray>
#include <QString>

#include <optional>

class QIODevice;

// One card as its file holds it: the title page data ("Main.xml"), the
// lesson table ("table.rvf"), the card's own title template ("Title.rvf"),
// the page settings file ("PaperSet.ini") and, in autosave files only, the
// composed general view ("All.rvf").
//
// pack() builds the encrypted archive in memory; unpack() reads and checks
// every entry before it hands anything over, so that a command using it can
// leave the current card untouched on any failure.
struct CardFile
{
    static inline const QString MainXmlName = QStringLiteral("Main.xml");
    static inline const QString TableName = QStringLiteral("table.rvf");
    static inline const QString TitleName = QStringLiteral("Title.rvf");
    static inline const QString PaperSetName = QStringLiteral("PaperSet.ini");
    static inline const QString GeneralViewName = QStringLiteral("All.rvf");
    static constexpr qint64 kMaxPaperSetBytes = 64 * 1024;

    TitlePageData titlePage;
    rt::Document table;
    rt::Document titleTemplate;
    // Absent: the page settings take the file defaults.
    std::optional<QByteArray> paperSet;
    // Present only in autosave files.
    std::optional<rt::Document> generalView;

    bool operator==(const CardFile& other) const = default;

    // ---- Writing ---------------------------------------------------------
    // Entries in the order "Main.xml", "table.rvf", "Title.rvf",
    // "PaperSet.ini", "All.rvf" (the last two when present).
    bool pack(QIODevice* device, const QString& password, CardError* error = nullptr) const;
    QByteArray pack(const QString& password, CardError* error = nullptr) const; // empty on failure
    // Writes the archive beside `path` and renames it over the target only
    // once it is complete, so a failed save leaves the previous file as it was.
    bool save(const QString& path, const QString& password, CardError* error = nullptr) const;

    // ---- Reading ---------------------------------------------------------
    enum class GeneralView { Skip, Read };
    // "Main.xml", "table.rvf" and "Title.rvf" must be present;
    // "PaperSet.ini" may be missing; "All.rvf" is read only when asked for
    // (and then may be missing too).
    static std::optional<CardFile> unpack(const QByteArray& archive, const QString& password,
                                          CardError* error = nullptr, GeneralView view = GeneralView::Skip);
    // Only the composed general view of an autosave file, for its preview.
    static std::optional<rt::Document> unpackGeneralView(const QByteArray& archive, const QString& password,
                                                         CardError* error = nullptr);
    // The whole file, refused when missing, unreadable or beyond the
    // archive's size limit.
    static std::optional<QByteArray> readFile(const QString& path, CardError* error = nullptr);
    static std::optional<CardFile> load(const QString& path, const QString& password,
                                        CardError* error = nullptr);

    // What Save shows when the file could not be written.
    static CardError::Message saveFailureMessage(const QString& path, const CardError& error);
};
