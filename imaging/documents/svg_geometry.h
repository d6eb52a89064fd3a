// The geometry of the SVG reader: transform lists and path data. Used by
// the SVG reader only.
#pragma once

#include "platform/rtl/rtl_types.h"

#include <QPainterPath>
#include <QTransform>

#include <cstdint>

// A transform attribute's list, the first transform the outermost.
QTransform IESVGTransform(const String& Text);
// Path data as a painter path; TSVGError "Maximum Point Count Exceeded!"
// past MaxPoints commands. Data that stops making sense ends the path there,
// as SVG asks.
QPainterPath IESVGPathData(const String& D, int32_t MaxPoints);
// An elliptical arc from (X0, Y0) to (X, Y) as curves appended to Path.
void IESVGArcTo(QPainterPath& Path, double X0, double Y0, double Rx, double Ry, double Rotation, bool Large,
                bool Sweep, double X, double Y);
