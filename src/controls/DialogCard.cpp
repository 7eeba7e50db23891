#include "controls/DialogCard.h"

#include <QColor>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int Radius = 4, Blur = 8, OffsetY = 2;
constexpr int Reach = Blur + OffsetY + 2; // how far the shadow can reach past the card
// The shadow's picture is of a card this large: its edges' middles are as far from the corners
// as the blur reaches, so one pixel of them stretched along an edge is the edge's shadow.
constexpr int Core = 2 * (Radius + Reach);

// The shadow of a small card, made once: Qt's drop shadow, with the card itself cut out (it is
// drawn over it anyway, and its rounded corners let the shadow show).
QImage ShadowPicture()
{
    static const QImage picture = [] {
        const QRectF card(Reach, Reach, Core, Core);
        QPainterPath shape;
        shape.addRoundedRect(card, Radius, Radius);
        QGraphicsScene scene;
        auto *item = scene.addPath(shape, Qt::NoPen, Qt::white);
        auto *shadow = new QGraphicsDropShadowEffect;
        shadow->setOffset(0, OffsetY);
        shadow->setBlurRadius(Blur);
        shadow->setColor(QColor(0, 0, 0, 0x30));
        item->setGraphicsEffect(shadow);
        const QRectF area(0, 0, Core + 2 * Reach, Core + 2 * Reach);
        QImage image(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, area, area);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter.fillPath(shape, Qt::black);
        return image;
    }();
    return picture;
}

// Draws the card's shadow under it. A graphics effect on the card itself would render the whole
// card into a picture and blur it again on every repaint of anything on it (each key typed, the
// cursor's blink, a row added behind the dialog); this picture is made once and drawn in nine
// pieces, the middle left out.
class CardShadow : public QWidget
{
public:
    explicit CardShadow(QFrame *card) : QWidget(card->parentWidget()), _card(card)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        card->installEventFilter(this);
        Follow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _card) {
            switch (event->type()) {
            case QEvent::ParentChange:
                setParent(_card->parentWidget());
                Follow();
                break;
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ZOrderChange:
                Follow();
                break;
            default:
                break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        const QImage picture = ShadowPicture();
        QPainter painter(this);
        const int w = width(), h = height();
        const int edge = Reach + Core / 2; // a corner piece's size
        const int side = picture.width();
        const int midW = std::max(0, w - 2 * edge), midH = std::max(0, h - 2 * edge);
        // Corners as they are, edges stretched from the picture's middle row and column.
        painter.drawImage(QRect(0, 0, edge, edge), picture, QRect(0, 0, edge, edge));
        painter.drawImage(QRect(w - edge, 0, edge, edge), picture, QRect(side - edge, 0, edge, edge));
        painter.drawImage(QRect(0, h - edge, edge, edge), picture, QRect(0, side - edge, edge, edge));
        painter.drawImage(QRect(w - edge, h - edge, edge, edge), picture,
                          QRect(side - edge, side - edge, edge, edge));
        painter.drawImage(QRect(edge, 0, midW, edge), picture, QRect(edge, 0, 1, edge));
        painter.drawImage(QRect(edge, h - edge, midW, edge), picture, QRect(edge, side - edge, 1, edge));
        painter.drawImage(QRect(0, edge, edge, midH), picture, QRect(0, edge, edge, 1));
        painter.drawImage(QRect(w - edge, edge, edge, midH), picture, QRect(side - edge, edge, edge, 1));
    }

private:
    void Follow()
    {
        setGeometry(_card->geometry().adjusted(-Reach, -Reach, Reach, Reach));
        setVisible(!_card->isHidden());
        stackUnder(_card);
    }

    QFrame *_card;
};

} // namespace

QFrame *MakeDialogCard(QWidget *parent, const QString &name, int minWidth, int maxWidth,
                       const QString &extraStyle, QVBoxLayout **content)
{
    auto *card = new QFrame(parent);
    card->setObjectName(name);
    card->setMinimumWidth(minWidth);
    card->setMaximumWidth(maxWidth);
    card->setStyleSheet(
        QStringLiteral("#") + name +
        QStringLiteral(" { background: #FFFFFF; border: 1px solid #DDDDDD; border-radius: 4px; }") +
        extraStyle);
    if (parent) new CardShadow(card);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(0);
    *content = layout;
    return card;
}
