#pragma once

#include <QString>

class QFrame;
class QVBoxLayout;
class QWidget;

// The white card with a soft shadow that every dialog draws its fields on. `extraStyle` adds
// rules for named children; `content` receives the card's layout (padding 24/20, no spacing).
QFrame *MakeDialogCard(QWidget *parent, const QString &name, int minWidth, int maxWidth,
                       const QString &extraStyle, QVBoxLayout **content);
