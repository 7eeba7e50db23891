#include "core/ToolTipText.h"

#include <QTextDocument>

QString ToolTipText::Plain(const QString &text)
{
    // Qt shows a tool tip as rich text exactly when this guess says so.
    if (!Qt::mightBeRichText(text)) return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}
