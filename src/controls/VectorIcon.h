#pragma once

#include <QBrush>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QWidget>

// Base of the icon controls: one fixed vector glyph drawn in the brush `Fill`, in whatever box
// the host gives. An empty brush (Qt::NoBrush) paints nothing of what follows it.
class VectorIcon : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QBrush Fill READ Fill WRITE SetFill NOTIFY FillChanged)

public:
    static constexpr const char *FillProperty = "Fill";

    QBrush Fill() const { return _fill; }
    void SetFill(const QBrush &fill);
    void SetFill(const QColor &colour) { SetFill(QBrush(colour)); }

    // Draws the glyph into `box` of `painter` (antialiased), as the control paints itself.
    void Render(QPainter &painter, const QRectF &box) const;
    // The glyph on a transparent image of `size` pixels.
    QImage ToImage(const QSize &size) const;

    // A button icon of `image`, with a faded copy for the disabled state (the style's own grey
    // version can be darker than the colour).
    static QIcon IconOf(const QImage &image);

    QSize sizeHint() const override { return QSize(24, 24); }

signals:
    void FillChanged();

protected:
    explicit VectorIcon(QWidget *parent, const QBrush &defaultFill = QBrush());

    virtual void Draw(QPainter &painter, const QRectF &box) const = 0;
    void paintEvent(QPaintEvent *event) override;

    // The path's own bounds scaled by one factor to fit `box`, placed by `alignment`.
    static QPainterPath Uniform(const QPainterPath &path, const QRectF &box,
                                Qt::Alignment alignment = Qt::AlignCenter);
    static void FillPath(QPainter &painter, const QPainterPath &path, const QBrush &brush);
    static void StrokePath(QPainter &painter, const QPainterPath &path, const QBrush &brush, double width,
                           Qt::PenCapStyle cap);
    // The 24-unit drawing box centred in `box`, unscaled.
    static QRectF Canvas24(const QRectF &box);

private:
    QBrush _fill;
};
