#include "evaluation/EvaluationTab.h"

EvaluationTab::EvaluationTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("EvaluationTab"));
    setFocusPolicy(Qt::TabFocus);
}
