#pragma once

#include <QPushButton>
#include <QString>

// A flat button that shows a path cut in the middle to the width it is given, so that the
// start of the path and the file name stay readable; the whole path is its tool tip. It asks
// for little width of its own, so a narrow window never has to scroll sideways for it.
class ElidedPathButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ElidedPathButton(QWidget *parent = nullptr);

    void SetFullText(const QString &text);
    QString FullText() const { return _fullText; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // The width the text may take: the button's content box less the icon and its gap.
    int TextWidth() const;
    void Elide();

    QString _fullText;
};
