#pragma once

#include <QBrush>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

struct IconGlyph;

// One glyph of the program's vector icon set, chosen by name ("AddIcon", "AccountIcon", ...; see
// Names()) and drawn in the brush `Fill`, in whatever box the host gives. An empty brush
// (Qt::NoBrush) paints nothing of what follows it; an unknown name paints nothing at all.
class VectorIcon : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QBrush Fill READ Fill WRITE SetFill NOTIFY FillChanged)

public:
    static constexpr const char *FillProperty = "Fill";

    explicit VectorIcon(const QString &name, QWidget *parent = nullptr);

    QString Name() const { return _name; }
    bool IsKnown() const { return _glyph != nullptr; }
    static QStringList Names();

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
    void paintEvent(QPaintEvent *event) override;

private:
    QString _name;
    const IconGlyph *_glyph;
    QBrush _fill;
};
