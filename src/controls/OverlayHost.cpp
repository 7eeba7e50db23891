/*
 * Puts a dimming layer over a window and keeps several such layers in order. Showing a host gives
 * it a new order number, fits it to the window and raises the shown siblings again. While it
 * lives, it follows the window's size through an event filter.
 */
#include "controls/OverlayHost.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <vector>

#include "controls/DraggableOverlay.h"

namespace {
int NextShownOrder()
{
    static int counter = 0;
    return ++counter;
}
} // namespace

OverlayHost::OverlayHost(QWidget *window, int zIndex, const QString &name)
    : QWidget(window), _zIndex(zIndex), _shownOrder(0), _overlay(nullptr)
{
    if (!name.isEmpty()) setObjectName(name);
    setProperty("ZIndex", zIndex);
    setAttribute(Qt::WA_NoSystemBackground, true);
    setFocusPolicy(Qt::NoFocus);
    // An explicit hide, so the layer does not appear along with its window.
    QWidget::setVisible(false);
    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    }
    _overlay = new DraggableOverlay(this);
}

void OverlayHost::setVisible(bool visible)
{
    // Must run before QWidget::setVisible clears the hidden state; showing an already shown host
    // keeps its place.
    if (visible && isHidden()) _shownOrder = NextShownOrder();
    if (visible && parentWidget()) setGeometry(parentWidget()->rect());
    QWidget::setVisible(visible);
    if (visible) RestackSiblings();
}

bool OverlayHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void OverlayHost::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 0x80));
}

void OverlayHost::RestackSiblings()
{
    QWidget *parent = parentWidget();
    if (!parent) return;
    std::vector<OverlayHost *> hosts;
    for (QObject *child : parent->children()) {
        if (auto *host = qobject_cast<OverlayHost *>(child); host && !host->isHidden()) hosts.push_back(host);
    }
    std::stable_sort(hosts.begin(), hosts.end(), [](const OverlayHost *a, const OverlayHost *b) {
        return a->_zIndex != b->_zIndex ? a->_zIndex < b->_zIndex : a->_shownOrder < b->_shownOrder;
    });
    // Each raise() goes above the rest, so the last host ends on top: z-index 5, then 10 shown
    // first, then 10 shown later.
    for (OverlayHost *host : hosts)
        host->raise();
}
