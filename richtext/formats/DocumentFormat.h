#pragma once

#include "richtext/model/Document.h"

#include <QLatin1StringView>
#include <QString>

#include <cstdint>
#include <optional>

namespace rt {

// The vocabulary of the document file format shared by its reader, writer and
// validator: version, limits and the text forms of colours, numbers and enums.
// docs/document-format.md describes the format for people.
class DocumentFormat
{
public:
    static constexpr QLatin1StringView rootElement{"sovarel-document"};
    static constexpr int majorVersion = 1;
    static constexpr int minorVersion = 1; // 1.1 added the tables' "fit-width"
    static QString versionString();        // "1.1"

    // Limits: a document beyond them is refused on reading and on writing, so
    // that every document the writer produces can be read back.
    static constexpr qint64 maxDocumentBytes = 64 * 1024 * 1024;
    static constexpr int maxNodes = 500000; // styles, blocks, items and cells together
    static constexpr int maxStylesPerTable = 10000;
    static constexpr int maxTableRows = 10000;
    static constexpr int maxTableColumns = 64;
    static constexpr int maxTableCells = 100000; // rows * columns of one table
    static constexpr int maxTableDepth = 8;      // tables nested inside cells
    static constexpr int maxPictureBytes = 16 * 1024 * 1024;
    static constexpr double maxLengthPt = 20000;
    static constexpr double minFontSizePt = 1;
    static constexpr double maxFontSizePt = 1638;
    static constexpr double maxBorderWidthPt = 72;
    static constexpr int minLineSpacingPercent = 1;
    static constexpr int maxLineSpacingPercent = 1000;
    static constexpr int maxListLevel = 31;
    static constexpr int maxListStart = 32767;
    static constexpr int maxNameLength = 256; // style names, font families
    static constexpr int maxHrefLength = 8192;
    static constexpr int maxMarkerLength = 16; // list bullets, suffixes, picture formats

    // Whether a table of this size may be held at all (checked before any
    // cell is allocated).
    static bool tableSizeAllowed(qint64 rows, qint64 cols);

    // Colours: "#rrggbb", "#aarrggbb" for 8-bit channels, "#rrrrggggbbbb" and
    // "#aaaarrrrggggbbbb" when a channel needs 16 bits, "none" for no colour.
    // Colours of other specs are stored as their RGB value.
    static QString colorToString(const QColor& color);
    static std::optional<QColor> colorFromString(QStringView text);

    // Lengths and other real numbers: the shortest text that reads back to
    // the same double.
    static QString numberToString(double value);
    static std::optional<double> numberFromString(QStringView text);
    static std::optional<int> integerFromString(QStringView text);

    // A border side: "<width> <colour>", e.g. "0.75 #000000".
    static QString borderToString(const BorderSide& side);
    static std::optional<BorderSide> borderFromString(QStringView text);

    static QLatin1StringView scriptName(ScriptPosition value);
    static QLatin1StringView alignName(HAlign value);
    static QLatin1StringView valignName(VAlign value);
    static QLatin1StringView listKindName(ListKind value);
    static std::optional<ScriptPosition> scriptFromName(QStringView name);
    static std::optional<HAlign> alignFromName(QStringView name);
    static std::optional<VAlign> valignFromName(QStringView name);
    static std::optional<ListKind> listKindFromName(QStringView name);

    // Whether a UTF-16 code unit at `index` may stand in XML text as it is;
    // `width` receives 2 for a valid surrogate pair.
    static bool isXmlChar(QStringView text, qsizetype index, int* width);
    // Whether a whole string may stand in an XML attribute value (tabs and
    // line ends are escaped by the writer, other controls cannot be held).
    static bool isXmlText(QStringView text);
};

} // namespace rt
