#include "templates/TemplateTab.h"

TemplateTab::TemplateTab(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TemplateTab"));
    setFocusPolicy(Qt::TabFocus);
}
