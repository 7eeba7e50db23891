#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;

// The amount field. While not focused it shows the amount grouped with two decimals ("N2" of
// the current culture); while focused the plain form ("0.00", the culture's decimal mark) with
// the whole text selected, as is a text set while it is focused. Keystrokes that would not leave
// a valid amount (at most 99,999,999.99, two decimals, signs allowed, read by AmountParser) are
// refused; typing replaces the selection. Text that cannot be read stays as it is, for the dialog to mark as
// an error. The view models parse `Text` themselves (with AmountParser); it follows every edit
// once the field has been shown.
class CurrencyTextBox : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText NOTIFY TextChanged)

public:
    explicit CurrencyTextBox(QWidget *parent = nullptr);

    QString Text() const { return _text; }
    void SetText(const QString &text);

    QLineEdit *InnerTextBox() const { return _innerTextBox; }

signals:
    void TextChanged(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void SetTextInternal(const QString &text);
    void SetInnerText(const QString &text);
    bool OnTextInput(const QString &input);
    void OnGotFocus(Qt::FocusReason reason);
    void OnLostFocus();
    void RefreshFormatting();
    void UpdateWatermark();
    void UpdateErrorMark();

    QString _text = QStringLiteral("");
    QLineEdit *_innerTextBox = nullptr;
    bool _isUpdatingText = false;
    bool _isInitialized = false;
    bool _hasLoadedOnce = false;
};
