#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <exception>
#include <functional>

class IErrorDisplay;
class QWidget;

// The one error type for failures the user reads. It carries a resource key and the values
// for its placeholders; the message is resolved in the active language when it is created.
class LocalizedException : public std::exception
{
public:
    explicit LocalizedException(const QString &localizedMessageKey,
                                std::exception_ptr innerException = nullptr,
                                const QVariantList &messageParameters = {});
    LocalizedException(const QString &localizedMessageKey, const QVariantList &messageParameters);

    const QString &LocalizedMessageKey() const { return _key; }
    const QString &ErrorKey() const { return _key; }
    const QVariantList &MessageParameters() const { return _parameters; }
    const QString &Message() const { return _message; }
    std::exception_ptr InnerException() const { return _inner; }
    const char *what() const noexcept override { return _utf8.constData(); }

    // Text of `key` filled with `parameters` in the current culture; the unformatted text
    // when formatting fails; the text as it stands for an empty list.
    static QString GetLocalizedMessage(const QString &key, const QVariantList &parameters);

    // Shows `ex` (nullptr: none) under the text of `titleKey` through the registered error
    // display, or the fallback display (a message box) when that fails. Never throws. `done` runs once the
    // error is shown (the overlay) or the message box is closed. UI thread only.
    static void ShowError(const std::exception *ex, QWidget *owner, const QString &titleKey,
                          std::function<void()> done = {});
    static void ShowError(std::exception_ptr ex, QWidget *owner, const QString &titleKey,
                          std::function<void()> done = {});

    // Not owned; pass nullptr to unregister.
    static void SetErrorDisplay(IErrorDisplay *display);
    // Shows (owner, title, text) when the error display cannot, and runs `done` once it is
    // dismissed. The widget layer registers its message box; without one the text goes to
    // standard error. An empty function unregisters.
    using FallbackDisplay = std::function<void(QWidget *owner, const QString &title, const QString &text,
                                               std::function<void()> done)>;
    static void SetFallbackDisplay(FallbackDisplay display);
    static IErrorDisplay *ErrorDisplay();

private:
    QString _key;
    QVariantList _parameters;
    QString _message;
    QByteArray _utf8;
    std::exception_ptr _inner;
};
