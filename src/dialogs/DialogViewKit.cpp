#include "dialogs/DialogViewKit.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "mvvm/Bindings.h"

namespace DialogViewKit {

QFrame *Card(QWidget *panel, const QString &name, int minWidth, int maxWidth, QVBoxLayout **content)
{
    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(panel);
    card->setObjectName(name);
    card->setMinimumWidth(minWidth);
    card->setMaximumWidth(maxWidth);
    card->setStyleSheet(
        QStringLiteral("#") + name +
        QStringLiteral(" { background: #FFFFFF; border: 1px solid #DDDDDD; border-radius: 4px; }"));
    auto *shadow = new QGraphicsDropShadowEffect(card);
    shadow->setOffset(0, 2);
    shadow->setBlurRadius(8);
    shadow->setColor(QColor(0, 0, 0, 0x30));
    card->setGraphicsEffect(shadow);
    outer->addWidget(card);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(0);
    *content = layout;
    return card;
}

QVBoxLayout *PlainPanel(QWidget *panel, int minWidth, int maxWidth)
{
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    panel->setMinimumWidth(minWidth);
    panel->setMaximumWidth(maxWidth);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    return layout;
}

QLabel *ResourceLabel(QWidget *parent, const char16_t *key, const QString &style)
{
    auto *label = new QLabel(parent);
    label->setWordWrap(true);
    if (!style.isEmpty()) label->setStyleSheet(style);
    Bind::ResourceText(label, QString::fromUtf16(key),
                       [label](const QString &text) { label->setText(text); });
    return label;
}

void ResourceCaption(QAbstractButton *button, const char16_t *key)
{
    Bind::ResourceText(button, QString::fromUtf16(key),
                       [button](const QString &text) { button->setText(text); });
}

QLabel *FieldLabel(QWidget *parent, const char16_t *key)
{
    return ResourceLabel(
        parent, key,
        QStringLiteral("font-size: 12px; font-weight: 500; color: #666666; margin-bottom: 4px;"));
}

QLineEdit *MaskedBox(QWidget *parent, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setEchoMode(QLineEdit::Password);
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 9679;"));
    return box;
}

} // namespace DialogViewKit
