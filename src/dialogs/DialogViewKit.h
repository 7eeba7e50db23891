#pragma once

#include <QString>

class QAbstractButton;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

// Building blocks the dialog views share: the white card, field labels and masked boxes.
namespace DialogViewKit {

// The card every settings panel draws on; `outer` receives the card, the returned layout its
// content (padding 24/20).
QFrame *Card(QWidget *panel, const QString &name, int minWidth, int maxWidth, QVBoxLayout **content);
// The plainer white panel of the year-end close dialogs (padding 20).
QVBoxLayout *PlainPanel(QWidget *panel, int minWidth, int maxWidth);
// A text in the active language, following language switches.
QLabel *ResourceLabel(QWidget *parent, const char16_t *key, const QString &style = QString());
void ResourceCaption(QAbstractButton *button, const char16_t *key);
// A check box whose caption wraps (a QCheckBox's own text never does): the box has no text of its
// own, and a click on the caption beside it toggles it. Returns the row holding both.
QWidget *WrappingCheckBox(QWidget *parent, QCheckBox *box, const char16_t *key);
// A field label: 12 px, medium weight, grey, 4 px above its field.
QLabel *FieldLabel(QWidget *parent, const char16_t *key);
// A password box showing every character as U+25CF.
QLineEdit *MaskedBox(QWidget *parent, const QString &name);

} // namespace DialogViewKit
