/*
 * Builds the shared pieces of the dialog views: panels with their layouts, labels and captions
 * bound to resource keys, and masked inputs. Captions go through Bind::ResourceText, whose
 * callback puts the text into the widget. Widgets are created under the parent passed in, so Qt's
 * parent ownership frees them.
 */
#include "dialogs/DialogViewKit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "controls/DialogCard.h"
#include "mvvm/Bindings.h"

namespace {

// Toggles a check box when its caption is clicked.
class CaptionClick : public QObject
{
public:
    CaptionClick(QCheckBox *box, QObject *parent) : QObject(parent), _box(box) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A disabled box ignores clicks on its caption, as it would ignore clicks on itself.
        if (event->type() == QEvent::MouseButtonRelease && _box->isEnabled() &&
            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // toggle() emits toggled but not clicked, so a handler on clicked does not see caption
            // clicks.
            _box->toggle();
            _box->setFocus(Qt::MouseFocusReason);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QCheckBox *_box;
};

} // namespace

namespace DialogViewKit {

QFrame *Card(QWidget *panel, const QString &name, int minWidth, int maxWidth, QVBoxLayout **content)
{
    // The panel must not have a layout yet, as a widget can hold only one; the same goes for
    // PlainPanel.
    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    QFrame *card = MakeDialogCard(panel, name, minWidth, maxWidth, QString(), content);
    outer->addWidget(card);
    return card;
}

QVBoxLayout *PlainPanel(QWidget *panel, int minWidth, int maxWidth)
{
    // A plain child widget does not paint its palette's window colour unless this is on, so the
    // white set below would not show.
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

QWidget *WrappingCheckBox(QWidget *parent, QCheckBox *box, const char16_t *key)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    box->setParent(row);
    layout->addWidget(box, 0, Qt::AlignTop);
    auto *caption = new QLabel(row);
    caption->setWordWrap(true);
    // The filter is a child of the caption and is deleted with it.
    caption->installEventFilter(new CaptionClick(box, caption));
    Bind::ResourceText(caption, QString::fromUtf16(key), [caption, box](const QString &text) {
        caption->setText(text);
        // The box carries no text of its own, so assistive tools get the caption as its name,
        // renewed with each text update.
        box->setAccessibleName(text);
    });
    // The stretch gives the caption the rest of the row, the width at which it wraps.
    layout->addWidget(caption, 1);
    return row;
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
    // 9679 is the decimal form of 0x25CF.
    box->setStyleSheet(QStringLiteral("lineedit-password-character: 9679;"));
    return box;
}

} // namespace DialogViewKit
