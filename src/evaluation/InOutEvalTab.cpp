#include "evaluation/InOutEvalTab.h"

InOutEvalTab::InOutEvalTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("InOutEvalTab"));
    setFocusPolicy(Qt::TabFocus);
}
