#include "controls/DialogCard.h"

#include <QColor>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QVBoxLayout>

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
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(8);
    shadow->setColor(QColor(0, 0, 0, 0x30));
    card->setGraphicsEffect(shadow);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(0);
    *content = layout;
    return card;
}
