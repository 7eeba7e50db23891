#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <exception>
#include <functional>
#include <memory>
#include <mutex>

class IErrorDisplay;
class QWidget;

// The one error type for failures the user reads. It carries a resource key and the values
// for its placeholders; the message is made in the active language when it is read, on the UI
// thread: a worker that fails hands the exception on, and the language may change meanwhile.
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
    // The text in the current language, made now. Only the UI thread reads the language: on any
    // other thread it is the key with its values (for a trace), untranslated.
    QString Message() const;
    std::exception_ptr InnerException() const { return _inner; }
    // Message() as first read, kept for the exception's life.
    const char *what() const noexcept override;

    // Text of `key` filled with `parameters` in the current culture; the unformatted text
    // when formatting fails; the text as it stands for an empty list. A parameter made by
    // Nested() is that exception's Message() at this time. UI thread.
    static QString GetLocalizedMessage(const QString &key, const QVariantList &parameters);
    // A job's failure as the user reads it: a LocalizedException's message, `fallback` for
    // anything else (a library's own English text is for the trace). UI thread.
    static QString UserText(std::exception_ptr error, const QString &fallback);
    // `inner` as a parameter of another message: its text is made with the outer one's.
    static QVariant Nested(const LocalizedException &inner);
    // Whether this thread may read the language (the application's thread, or no application).
    static bool OnLanguageThread();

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
    struct Text
    {
        std::once_flag Made;
        QByteArray Utf8;
    };

    QString _key;
    QVariantList _parameters;
    std::exception_ptr _inner;
    std::shared_ptr<Text> _what; // shared by the copies a throw makes
};

Q_DECLARE_METATYPE(std::shared_ptr<const LocalizedException>)
