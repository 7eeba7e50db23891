#pragma once

#include <QString>

// Tool tips are shown as rich text whenever Qt guesses they are. A name, path or description a
// user or a file supplies goes through Plain, so that it always shows literally.
class ToolTipText
{
public:
    // The text as it is when Qt would show it literally, else escaped and wrapped as rich text.
    static QString Plain(const QString &text);
};
