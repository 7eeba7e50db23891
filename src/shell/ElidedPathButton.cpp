/*
 * Keeps the whole path in _fullText and puts a version cut in the middle on the button's face.
 * SetFullText, a resize and a font or style change all end in Elide, which measures the room
 * through TextWidth. Both size hints measure the whole path too, so a cut text does not make the
 * button ask for less and less width.
 */
#include "shell/ElidedPathButton.h"

#include <QEvent>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>

#include "core/ToolTipText.h"

namespace {
// Room for a few characters either side of the ellipsis.
constexpr int MinimumTextCharacters = 12;
// Gap the style leaves between the icon and the text.
constexpr int IconGap = 4;
} // namespace

ElidedPathButton::ElidedPathButton(QWidget *parent) : QPushButton(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ElidedPathButton::SetFullText(const QString &text)
{
    _fullText = text;
    setToolTip(ToolTipText::Plain(text));
    Elide();
    updateGeometry();
}

// Swaps the width of the shown text for that of the whole path: base 100, shown 60 and full 200
// give 240.
QSize ElidedPathButton::sizeHint() const
{
    const QSize base = QPushButton::sizeHint();
    const int shown = fontMetrics().horizontalAdvance(text());
    const int full = fontMetrics().horizontalAdvance(_fullText);
    return QSize(base.width() - shown + full, base.height());
}

// Reserves twelve average characters, or less when the whole path is narrower than that.
QSize ElidedPathButton::minimumSizeHint() const
{
    const QSize base = QPushButton::sizeHint();
    const int shown = fontMetrics().horizontalAdvance(text());
    const int least = fontMetrics().averageCharWidth() * MinimumTextCharacters;
    return QSize(base.width() - shown + std::min(least, fontMetrics().horizontalAdvance(_fullText)),
                 base.height());
}

void ElidedPathButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    Elide();
}

void ElidedPathButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) Elide();
}

int ElidedPathButton::TextWidth() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    const int iconWidth = icon().isNull() ? 0 : iconSize().width() + IconGap;
    return std::max(0, contents.width() - iconWidth);
}

void ElidedPathButton::Elide()
{
    const QString shown = fontMetrics().elidedText(_fullText, Qt::ElideMiddle, TextWidth());
    // An unchanged cut leaves the text alone, so small resizes cause no new layout request.
    if (shown != text()) setText(shown);
}
