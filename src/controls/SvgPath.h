#pragma once

#include <QPainterPath>
#include <QString>

// Reads SVG path data (every command of the path syntax, with repeated arguments, numbers that
// run together such as "1.1-.9" or ".99.99", and arc flags written against the next number).
// Sub-paths are filled with the even-odd rule. Malformed data ends the path where it fails.
class SvgPath
{
public:
    SvgPath() = delete;

    static QPainterPath Parse(const QString &data);
    // Like Parse, but reports malformed data instead of stopping quietly.
    static bool TryParse(const QString &data, QPainterPath &path);
};
