#pragma once

#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QString>
#include <QWidget>

// The application logo: a blue rounded square with a yellow-and-red kite. As a control it
// draws its 64-unit picture scaled to the shorter side of its box, centred. The window icon and
// the desktop's PNG are rendered in code from their own description (round caps everywhere).
class AppIcon : public QWidget
{
    Q_OBJECT

public:
    explicit AppIcon(QWidget *parent = nullptr);

    QSize sizeHint() const override { return QSize(64, 64); }

    // The logo as a window icon of n x n pixels; a null icon when rendering fails.
    static QIcon CreateWindowIcon(int n);
    // The bitmap behind the window icon (transparent outside the rounded corners).
    static QImage RenderWindowImage(int n);
    // PNG bytes of that bitmap; empty on failure.
    static QByteArray CreatePng(int n);
    // Writes the PNG of n x n pixels to `path` (for the desktop's icon theme).
    static bool WritePng(const QString &path, int n = 256);
    // Lets General::GetAppIcon hand out the 256-pixel window icon.
    static void RegisterWithCore();

protected:
    void paintEvent(QPaintEvent *event) override;
};
