#pragma once

#include <QByteArray>
#include <QPageSize>
#include <QString>

#include <optional>

// The page settings of a card: orientation, paper, the four margins and
// whether page numbers show, all kept as text the way the card file's
// "PaperSet.ini" entry holds them. Margins are centimetres, whatever unit
// the general view shows them in (the entry carries no unit, and cards have
// always been written in centimetres, the default unit).
struct TPaperSetting
{
    QString OrientationPaper; // "Landscape" or "Portrait"
    QString PaperFormat;      // "A0" ... "A6", "Letter", "Legal"
    QString PMarginLeft;
    QString PMarginRight;
    QString PMarginTop;
    QString PMarginBottom;
    bool NumPageNoVisible = false; // true: the pages carry numbers

    // Set when the main window is created: page numbers shown.
    static TPaperSetting startupDefaults();
    // Set by the New command: page numbers hidden.
    static TPaperSetting newCardDefaults();
    // What a missing "PaperSet.ini" key reads as.
    static TPaperSetting fileDefaults();

    bool operator==(const TPaperSetting&) const = default;
};

// Moves page settings between the record and the "PaperSet.ini" entry
// (the general view's side: card/PaperSettingView.h).
class PaperSetting
{
public:
    static constexpr const char* kFileName = "PaperSet.ini";
    static constexpr const char* kSection = "paper";

    // The record from the bytes of a "PaperSet.ini" entry (Windows-1251 or
    // UTF-8). Missing keys, or no bytes at all, give the file defaults;
    // values are taken as they stand.
    static TPaperSetting read(const QByteArray& iniBytes);
    // The entry's bytes: section "paper", the seven keys in their fixed
    // order, CR LF line ends, Windows-1251 (UTF-8 with a byte-order mark
    // should a value not fit it).
    static QByteArray write(const TPaperSetting& setting);

    // A margin as the record writes it: rounded half to even to two
    // decimals, no trailing zeros, decimal comma ("2,12", "2,5", "3").
    static QString marginText(double value);
    // A margin text trimmed of blanks, with a decimal comma or point;
    // nothing for anything else.
    static std::optional<double> parseMargin(const QString& text);

    // The paper of one of the nine names (compared exactly).
    static std::optional<QPageSize> paperSize(const QString& format);
    // The name of a paper size, empty for a size outside the nine.
    static QString formatName(const QPageSize& size);
};
