#pragma once

#include <QWidget>

class DraggableOverlay;

// The layer of one dialog: covers its parent (the main window) with a half-transparent black
// backdrop and holds one DraggableOverlay, centred. Hidden until the dialog's flag shows it.
// Visible hosts are stacked by their z-index (equal ones in the order they were shown).
class OverlayHost : public QWidget
{
    Q_OBJECT

public:
    OverlayHost(QWidget *window, int zIndex, const QString &name = QString());

    DraggableOverlay *Overlay() const { return _overlay; }
    int ZIndex() const { return _zIndex; }

    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void RestackSiblings();

    int _zIndex;
    int _shownOrder;
    DraggableOverlay *_overlay;
};
