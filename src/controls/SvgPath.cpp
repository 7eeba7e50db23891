/*
 * Turns path text into a QPainterPath in one pass. ParseInto asks Reader for a command letter and
 * then for its arguments, and adds each finished segment to the path at once, so a failure leaves
 * the earlier segments in place. Between commands it carries the current point, the sub-path's
 * start and the last control point, which relative and smooth commands depend on. Arcs go through
 * ArcTo, which replaces them with cubic curves.
 */
#include "controls/SvgPath.h"

#include <QPointF>
#include <QTransform>

#include <cmath>
#include <numbers>
#include <optional>

namespace {

// A cursor over the text. Each read skips separators first, then either consumes one token or
// returns nullopt with the cursor at that token's start, so the caller can try another kind.
class Reader
{
public:
    explicit Reader(const QString &data) : _s(data) {}

    void SkipSeparators()
    {
        while (_i < _s.size() && (_s[_i].isSpace() || _s[_i] == u','))
            ++_i;
    }

    bool AtEnd()
    {
        SkipSeparators();
        return _i >= _s.size();
    }

    bool NextIsNumber()
    {
        SkipSeparators();
        if (_i >= _s.size()) return false;
        const QChar c = _s[_i];
        return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
    }

    std::optional<QChar> Command()
    {
        SkipSeparators();
        // The letter e belongs to a number's exponent and is no path command.
        if (_i < _s.size() && _s[_i].isLetter() && _s[_i] != u'e' && _s[_i] != u'E') return _s[_i++];
        return std::nullopt;
    }

    std::optional<double> Number()
    {
        SkipSeparators();
        const qsizetype start = _i;
        if (_i < _s.size() && (_s[_i] == u'-' || _s[_i] == u'+')) ++_i;
        bool digits = false;
        while (_i < _s.size() && _s[_i].isDigit()) {
            ++_i;
            digits = true;
        }
        // Just one dot is accepted, and a sign only at the start, so a second dot or a minus ends
        // this number and begins the next.
        if (_i < _s.size() && _s[_i] == u'.') {
            ++_i;
            while (_i < _s.size() && _s[_i].isDigit()) {
                ++_i;
                digits = true;
            }
        }
        if (!digits) {
            _i = start;
            return std::nullopt;
        }
        // The exponent is consumed only if a digit follows: "1e-3" is read whole, while "1e" gives
        // 1 and leaves the e unread.
        if (_i < _s.size() && (_s[_i] == u'e' || _s[_i] == u'E')) {
            qsizetype e = _i + 1;
            if (e < _s.size() && (_s[e] == u'-' || _s[e] == u'+')) ++e;
            if (e < _s.size() && _s[e].isDigit()) {
                while (e < _s.size() && _s[e].isDigit())
                    ++e;
                _i = e;
            }
        }
        bool ok = false;
        const double value = _s.mid(start, _i - start).toDouble(&ok);
        if (!ok) {
            _i = start;
            return std::nullopt;
        }
        return value;
    }

    // An arc flag is one character, so "012" reads as the flags 0 and 1 followed by 2.
    std::optional<bool> Flag()
    {
        SkipSeparators();
        if (_i < _s.size() && (_s[_i] == u'0' || _s[_i] == u'1')) return _s[_i++] == u'1';
        return std::nullopt;
    }

private:
    QString _s;
    qsizetype _i = 0;
};

// Endpoint arc to cubic curves (SVG implementation notes, F.6.5).
void ArcTo(QPainterPath &path, QPointF from, double rx, double ry, double angleDeg, bool largeArc, bool sweep,
           QPointF to)
{
    if (from == to) return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(to);
        return;
    }
    const double phi = angleDeg * std::numbers::pi / 180.0;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const double dx = (from.x() - to.x()) / 2, dy = (from.y() - to.y()) / 2;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    // Above 1 the radii are too short to reach both ends. From 0,0 to 10,0 with radii of 3, x1 is
    // -5 and lambda 25/9, so both radii grow to 5, half the distance.
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Rounding can make the numerator slightly negative after the radii were enlarged; the clamp
    // keeps the square root from yielding NaN.
    double coef = std::sqrt(std::max(0.0, num / den));
    // Two ellipses fit the same ends and radii; the sign picks the centre that matches the flags.
    if (largeArc == sweep) coef = -coef;
    const double cx1 = coef * rx * y1 / ry;
    const double cy1 = -coef * ry * x1 / rx;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (from.x() + to.x()) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (from.y() + to.y()) / 2;

    auto angle = [](double ux, double uy, double vx, double vy) {
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // atan2 gives an angle within half a turn either way. A full turn is added or taken off when
    // its sign disagrees with the sweep direction, which also yields the large arcs.
    if (!sweep && delta > 0)
        delta -= 2 * std::numbers::pi;
    else if (sweep && delta < 0)
        delta += 2 * std::numbers::pi;

    // One cubic covers at most a quarter turn. The small tolerance keeps a half turn at two
    // segments when rounding puts it just above two quarters.
    const int segments =
        std::max(1, static_cast<int>(std::ceil(std::abs(delta) / (std::numbers::pi / 2) - 1e-9)));
    const double step = delta / segments;
    // Length of the control arms relative to the derivative, about 0.5523 for a quarter turn. It
    // is negative for a negative step, so the arms turn with the arc.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto point = [&](double t) {
        const double ex = rx * std::cos(t), ey = ry * std::sin(t);
        return QPointF(cosPhi * ex - sinPhi * ey + cx, sinPhi * ex + cosPhi * ey + cy);
    };
    auto derivative = [&](double t) {
        const double ex = -rx * std::sin(t), ey = ry * std::cos(t);
        return QPointF(cosPhi * ex - sinPhi * ey, sinPhi * ex + cosPhi * ey);
    };
    double t = theta1;
    for (int i = 0; i < segments; ++i) {
        const double t2 = t + step;
        const QPointF p1 = point(t), p2 = point(t2);
        const QPointF c1 = p1 + k * derivative(t), c2 = p2 - k * derivative(t2);
        // The last segment ends exactly at the requested point, not at the computed one, so
        // rounding leaves no gap before the next command.
        path.cubicTo(c1, c2, i == segments - 1 ? to : p2);
        t = t2;
    }
}

bool ParseInto(const QString &data, QPainterPath &path)
{
    path = QPainterPath();
    path.setFillRule(Qt::OddEvenFill);
    Reader r(data);
    QPointF current, start, lastControl;
    // Upper-case letter of the last finished command; S and T reflect a control point only after a
    // curve of their own kind.
    QChar previous;
    QChar command; // null: no command yet

    while (!r.AtEnd()) {
        // Numbers without a new letter repeat the previous command. Text that starts with a
        // number, or has one right after Z, fails because no command is set.
        if (auto c = r.Command())
            command = *c;
        else if (command.isNull() || !r.NextIsNumber())
            return false;
        const QChar cmd = command;
        const bool rel = cmd.isLower();
        const QChar up = cmd.toUpper();
        const QPointF base = rel ? current : QPointF();
        auto num = [&r]() { return r.Number(); };

        if (up == u'Z') {
            path.closeSubpath();
            // Closing returns to the start of the sub-path, so a relative command after Z counts
            // from there.
            current = start;
            previous = up;
            command = QChar();
            continue;
        }
        if (up == u'M' || up == u'L' || up == u'T') {
            // Declarators are evaluated from left to right, which keeps x before y; as arguments
            // of one function call, the order would not be guaranteed.
            auto x = num(), y = num();
            if (!x || !y) return false;
            const QPointF p = base + QPointF(*x, *y);
            if (up == u'M') {
                path.moveTo(p);
                start = p;
                // Further pairs after a move are lines: "M0 0 5 5" moves to 0,0 and draws to 5,5.
                command = rel ? QChar(u'l') : QChar(u'L');
            } else if (up == u'L') {
                path.lineTo(p);
            } else {
                const QPointF ctrl =
                    (previous == u'Q' || previous == u'T') ? 2 * current - lastControl : current;
                path.quadTo(ctrl, p);
                lastControl = ctrl;
            }
            current = p;
        } else if (up == u'H') {
            auto x = num();
            if (!x) return false;
            current = QPointF(rel ? current.x() + *x : *x, current.y());
            path.lineTo(current);
        } else if (up == u'V') {
            auto y = num();
            if (!y) return false;
            current = QPointF(current.x(), rel ? current.y() + *y : *y);
            path.lineTo(current);
        } else if (up == u'C') {
            auto x1 = num(), y1 = num(), x2 = num(), y2 = num(), x = num(), y = num();
            if (!x1 || !y1 || !x2 || !y2 || !x || !y) return false;
            const QPointF c2 = base + QPointF(*x2, *y2);
            const QPointF p = base + QPointF(*x, *y);
            path.cubicTo(base + QPointF(*x1, *y1), c2, p);
            lastControl = c2;
            current = p;
        } else if (up == u'S') {
            auto x2 = num(), y2 = num(), x = num(), y = num();
            if (!x2 || !y2 || !x || !y) return false;
            // Mirrors the last control point across the current one: current 10,0 and control 8,3
            // give 12,-3. After any other command the control point is the current point itself.
            const QPointF c1 = (previous == u'C' || previous == u'S') ? 2 * current - lastControl : current;
            const QPointF c2 = base + QPointF(*x2, *y2);
            const QPointF p = base + QPointF(*x, *y);
            path.cubicTo(c1, c2, p);
            lastControl = c2;
            current = p;
        } else if (up == u'Q') {
            auto x1 = num(), y1 = num(), x = num(), y = num();
            if (!x1 || !y1 || !x || !y) return false;
            const QPointF c = base + QPointF(*x1, *y1);
            const QPointF p = base + QPointF(*x, *y);
            path.quadTo(c, p);
            lastControl = c;
            current = p;
        } else if (up == u'A') {
            auto rx = num(), ry = num(), rot = num();
            // Flags need their own reader, since Number would take "01" as one value.
            auto large = r.Flag(), sweep = r.Flag();
            auto x = num(), y = num();
            if (!rx || !ry || !rot || !large || !sweep || !x || !y) return false;
            const QPointF p = base + QPointF(*x, *y);
            ArcTo(path, current, *rx, *ry, *rot, *large, *sweep, p);
            current = p;
        } else {
            return false;
        }
        previous = up;
    }
    return true;
}

} // namespace

QPainterPath SvgPath::Parse(const QString &data)
{
    QPainterPath path;
    ParseInto(data, path);
    return path;
}

// The caller's path is replaced even on failure, by the segments read before it.
bool SvgPath::TryParse(const QString &data, QPainterPath &path)
{
    return ParseInto(data, path);
}
