#include "core/SecretText.h"

#include <cstring>

QString SecretText::Own(const QString &text)
{
    if (text.isEmpty()) return text;
    return QString(text.constData(), text.size());
}

bool SecretText::Overwrite(QString &text)
{
    // isDetached() is false for shared and for static (literal) data: neither is written.
    if (text.isNull() || text.capacity() <= 0 || !text.isDetached()) return false;
    QChar *data = text.data();
    // explicit_bzero: a plain memset right before the free may be optimised away.
    ::explicit_bzero(data, static_cast<size_t>(text.capacity()) * sizeof(QChar));
    return true;
}

void SecretText::Wipe(QString &text)
{
    Overwrite(text);
    text = QString();
}
