/*
 * Makes the text for a resource key and its values, and gets an error's text in front of the user.
 * Message() looks the text up at each call, while what() keeps its first result in a block that
 * copies of the exception share. ShowError tries the registered display first, then the registered
 * fallback function, and then standard error. The display is an atomic pointer and the fallback a
 * function behind a mutex, both shared by the whole process.
 */
#include "core/LocalizedException.h"

#include <QAtomicPointer>
#include <QCoreApplication>
#include <QMutex>
#include <QStringList>
#include <QThread>

#include <cstdio>

#include "core/CompositeFormatter.h"
#include "core/General.h"
#include "core/IErrorDisplay.h"
#include "core/PlatformExceptions.h"

namespace {

QAtomicPointer<IErrorDisplay> _errorDisplay;

// Built on first use, as is Fallback(), so registration works even while other static objects are
// being constructed.
QMutex &FallbackMutex()
{
    static QMutex mutex;
    return mutex;
}

// Callers hold FallbackMutex() for as long as they use the reference.
LocalizedException::FallbackDisplay &Fallback()
{
    static LocalizedException::FallbackDisplay fallback;
    return fallback;
}

void ShowMessageBox(QWidget *owner, const QString &title, const QString &text, std::function<void()> done)
{
    // Copied under the lock and called without it: the mutex is not recursive, so a fallback that
    // calls SetFallbackDisplay would otherwise deadlock.
    LocalizedException::FallbackDisplay fallback;
    {
        QMutexLocker lock(&FallbackMutex());
        fallback = Fallback();
    }
    if (fallback) {
        try {
            fallback(owner, title, text, done);
            return;
        } catch (...) {
            // standard error below
        }
    }
    // No widgets to show it with: standard error is the last place the message can go.
    const QByteArray line = (title + QStringLiteral(": ") + text).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    if (done) done();
}

} // namespace

// A null key is stored as an empty string. The text block is allocated here, so copies made later
// point to the same one.
LocalizedException::LocalizedException(const QString &localizedMessageKey, std::exception_ptr innerException,
                                       const QVariantList &messageParameters)
    : _key(localizedMessageKey.isNull() ? QStringLiteral("") : localizedMessageKey),
      _parameters(messageParameters), _inner(std::move(innerException)), _what(std::make_shared<Text>())
{
}

LocalizedException::LocalizedException(const QString &localizedMessageKey,
                                       const QVariantList &messageParameters)
    : LocalizedException(localizedMessageKey, nullptr, messageParameters)
{
}

QString LocalizedException::Message() const
{
    if (OnLanguageThread()) return GetLocalizedMessage(_key, _parameters);
    QStringList values;
    for (const QVariant &parameter : _parameters) {
        // A nested exception follows the same thread rule, so here it gives its own key and
        // values.
        if (parameter.metaType() == QMetaType::fromType<std::shared_ptr<const LocalizedException>>()) {
            const auto inner = parameter.value<std::shared_ptr<const LocalizedException>>();
            values << (inner ? inner->Message() : QString());
        } else {
            values << parameter.toString();
        }
    }
    // Key "NotFound" with the values "a.txt" and 3 gives "NotFound (a.txt, 3)"; without values it
    // is the key alone.
    return values.isEmpty() ? _key : _key + QStringLiteral(" (") + values.join(QStringLiteral(", ")) + u')';
}

const char *LocalizedException::what() const noexcept
{
    // A moved-from exception has no text block.
    if (!_what) return "";
    try {
        // The first caller decides the text for all copies: if that is a worker, what() stays the
        // untranslated key form. When Message() throws, the flag stays unset and the next call
        // tries again.
        std::call_once(_what->Made, [this] { _what->Utf8 = Message().toUtf8(); });
    } catch (...) {
        return "";
    }
    return _what->Utf8.constData();
}

bool LocalizedException::OnLanguageThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

QString LocalizedException::UserText(std::exception_ptr error, const QString &fallback)
{
    // Rethrowing is how the type behind an exception_ptr is found. A null error or an empty
    // message ends at the fallback.
    try {
        if (error) std::rethrow_exception(error);
    } catch (const LocalizedException &e) {
        const QString text = e.Message();
        if (!text.isEmpty()) return text;
    } catch (...) {
    }
    return fallback;
}

QVariant LocalizedException::Nested(const LocalizedException &inner)
{
    // Message() and GetLocalizedMessage() recognise a nested message by exactly this pointer type.
    return QVariant::fromValue(std::make_shared<const LocalizedException>(inner));
}

QString LocalizedException::GetLocalizedMessage(const QString &key, const QVariantList &parameters)
{
    QString text = General::GetResource(key);
    // Only a null result falls back to the key; a resource that is present but empty stays empty.
    if (text.isNull()) text = key;
    if (parameters.isEmpty()) return text;
    // Works on a copy, so the exception keeps its nested parameters and can make them again in
    // another language.
    QVariantList values = parameters;
    for (QVariant &value : values) {
        if (value.metaType() == QMetaType::fromType<std::shared_ptr<const LocalizedException>>()) {
            const auto inner = value.value<std::shared_ptr<const LocalizedException>>();
            value = inner ? inner->Message() : QString();
        }
    }
    // A bad placeholder leaves the text unformatted rather than losing the message.
    return CompositeFormatter::TryFormat(text, values, QLocale()).value_or(text);
}

void LocalizedException::ShowError(const std::exception *ex, QWidget *owner, const QString &titleKey,
                                   std::function<void()> done)
{
    // Declared outside the try so that both handlers can still quote the original error.
    QString errorMessage;
    if (ex) {
        errorMessage = ExceptionMessage(*ex);
    } else {
        errorMessage = General::GetResource(QStringLiteral("UnknownError"));
        if (errorMessage.isEmpty()) errorMessage = QStringLiteral("Unknown error");
    }

    QWidget *ownerGuard = owner;
    try {
        QString title = titleKey.isNull() ? QString() : General::GetResource(titleKey);
        if (title.isEmpty()) title = QStringLiteral("Error");
        IErrorDisplay *display = _errorDisplay.loadAcquire();
        if (display && display->ShowErrorDialog(title, errorMessage)) {
            if (done) done();
            return;
        }
        // No main window to show it in (yet): the message must still reach the user.
        ShowMessageBox(ownerGuard, title, errorMessage, std::move(done));
    } catch (const std::exception &e) {
        // The title is fixed because the resource lookup may be what threw.
        ShowMessageBox(ownerGuard, QStringLiteral("Error"),
                       QStringLiteral("Error displaying error message\n") + ExceptionMessage(e) +
                           QStringLiteral("\n\nOriginal error:\n") + errorMessage,
                       std::move(done));
    } catch (...) {
        ShowMessageBox(ownerGuard, QStringLiteral("Error"),
                       QStringLiteral("Error displaying error message\n\n\nOriginal error:\n") + errorMessage,
                       std::move(done));
    }
}

void LocalizedException::ShowError(std::exception_ptr ex, QWidget *owner, const QString &titleKey,
                                   std::function<void()> done)
{
    if (!ex) {
        ShowError(static_cast<const std::exception *>(nullptr), owner, titleKey, std::move(done));
        return;
    }
    try {
        std::rethrow_exception(ex);
    } catch (const std::exception &e) {
        // Shown inside the handler, which keeps the rethrown object alive while its address is in
        // use.
        ShowError(&e, owner, titleKey, std::move(done));
    } catch (...) {
        // Something thrown that is not a std::exception has no text to read, so it is shown as the
        // unknown error.
        ShowError(static_cast<const std::exception *>(nullptr), owner, titleKey, std::move(done));
    }
}

QString ExceptionMessage(const std::exception &e)
{
    // A localized message is made now, in the language of this moment.
    if (const auto *localized = dynamic_cast<const LocalizedException *>(&e)) return localized->Message();
    return QString::fromUtf8(e.what());
}

void LocalizedException::SetErrorDisplay(IErrorDisplay *display)
{
    // Release pairs with the acquiring loads, so a thread that sees the pointer also sees the
    // display as it was set up before registration.
    _errorDisplay.storeRelease(display);
}

void LocalizedException::SetFallbackDisplay(FallbackDisplay display)
{
    QMutexLocker lock(&FallbackMutex());
    // A fallback call already running goes on with its own copy of the old function.
    Fallback() = std::move(display);
}

IErrorDisplay *LocalizedException::ErrorDisplay()
{
    return _errorDisplay.loadAcquire();
}
