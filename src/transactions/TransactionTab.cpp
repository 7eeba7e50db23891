#include "transactions/TransactionTab.h"

TransactionTab::TransactionTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TransactionTab"));
    setFocusPolicy(Qt::TabFocus);
}
