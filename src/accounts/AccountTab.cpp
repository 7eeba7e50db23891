#include "accounts/AccountTab.h"

AccountTab::AccountTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("AccountTab"));
    setFocusPolicy(Qt::TabFocus);
}
