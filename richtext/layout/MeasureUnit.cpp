/*
 * Converts lengths between points and the units the paged view offers, maps positions of the units
 * box to units, and names each unit in Russian.
 */
#include "richtext/layout/MeasureUnit.h"

namespace rt {

double pointsPerUnit(MeasureUnit unit)
{
    switch (unit) {
    case MeasureUnit::Inches:
        return 72.0;
    case MeasureUnit::Centimeters:
        return 72.0 / 2.54;
    case MeasureUnit::Millimeters:
        return 72.0 / 25.4;
    case MeasureUnit::Picas:
        return 12.0;
    case MeasureUnit::Pixels:
        return 72.0 / 96.0;
    case MeasureUnit::Points:
        return 1.0;
    }
    // Reached only for a value outside the enumerators; it falls back to centimetres, as
    // measureUnitFromIndex does.
    return 72.0 / 2.54;
}

// Negative or too large indexes give centimetres; others are the enumerator of that value, so the
// enum's order must match the box's.
MeasureUnit measureUnitFromIndex(int index)
{
    if (index < 0 || index >= kMeasureUnitCount)
        return MeasureUnit::Centimeters;
    return MeasureUnit(index);
}

QString measureUnitName(MeasureUnit unit)
{
    switch (unit) {
    case MeasureUnit::Inches:
        return QStringLiteral("дюйм");
    case MeasureUnit::Centimeters:
        return QStringLiteral("см");
    case MeasureUnit::Millimeters:
        return QStringLiteral("мм");
    case MeasureUnit::Picas:
        return QStringLiteral("пик");
    case MeasureUnit::Pixels:
        return QStringLiteral("пикс");
    case MeasureUnit::Points:
        return QStringLiteral("пт");
    }
    // A value outside the enumerators gets an empty name.
    return QString();
}

} // namespace rt
