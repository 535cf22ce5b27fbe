/*
 * Converts the program's TRgb colours into a Qt QColor and a solid QBrush.
 */
#pragma once

#include "app/Colours.h"

#include <QBrush>
#include <QColor>

namespace korvinta {

inline QColor QtColor(TRgb rgb) {
    return {rgb.R, rgb.G, rgb.B};
}
inline QBrush QtBrush(TRgb rgb) {
    return QBrush(QtColor(rgb));
}

} // namespace korvinta
