#pragma once

#include <QString>

// The measuring units in which the paged view, its rulers and the page
// dialogs show and take lengths. The order is the order of the units box of
// the general view: inches, centimetres, millimetres, picas, pixels, points.
namespace rt {

enum class MeasureUnit { Inches = 0, Centimeters, Millimeters, Picas, Pixels, Points };

inline constexpr int kMeasureUnitCount = 6;

// Points (1/72 inch) in one unit; a pixel is 1/96 inch.
double pointsPerUnit(MeasureUnit unit);
inline double toPoints(double value, MeasureUnit unit)
{
    return value * pointsPerUnit(unit);
}
inline double fromPoints(double points, MeasureUnit unit)
{
    return points / pointsPerUnit(unit);
}

// The unit at a position of the units box; out-of-range indexes give centimetres.
MeasureUnit measureUnitFromIndex(int index);
// The short Russian name shown next to values ("см", "мм", ...).
QString measureUnitName(MeasureUnit unit);

} // namespace rt
