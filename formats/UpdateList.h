#pragma once

#include <QByteArray>

#include <optional>

// The update list the update server publishes: plain text whose second line
// holds the number of the newest update. Text from the network, so it is
// read with no assumption about its form: any bytes give a number or
// nothing, in one pass over at most the first two lines.
namespace UpdateList {

// The number on line 2 (lines end in CR LF, CR or LF); nothing when line 2
// is missing or is not a whole decimal number that fits 64 bits (blanks
// around it and a sign are allowed).
std::optional<qint64> number(const QByteArray& content);

} // namespace UpdateList
