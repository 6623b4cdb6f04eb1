#pragma once

#include "formats/CardFile.h"

#include <QString>

// A filled card for the output tests: the shipped title template, a filled
// title page and a generated lesson table of `stages` stages, on landscape
// A4 with page numbers.
namespace cardfix {

inline const QString kTopic = QStringLiteral("Сложение и вычитание обыкновенных дробей");

CardFile filledCard(int stages);
// The card saved with the installation's card password; false on failure.
bool saveCard(const CardFile& card, const QString& path);

} // namespace cardfix
