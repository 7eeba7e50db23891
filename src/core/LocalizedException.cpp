#include "core/LocalizedException.h"

#include <QAtomicPointer>
#include <QMutex>

#include <cstdio>

#include "core/CompositeFormatter.h"
#include "core/General.h"
#include "core/IErrorDisplay.h"
#include "core/PlatformExceptions.h"

namespace {

QAtomicPointer<IErrorDisplay> _errorDisplay;

QMutex &FallbackMutex()
{
    static QMutex mutex;
    return mutex;
}

LocalizedException::FallbackDisplay &Fallback()
{
    static LocalizedException::FallbackDisplay fallback;
    return fallback;
}

void ShowMessageBox(QWidget *owner, const QString &title, const QString &text, std::function<void()> done)
{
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

LocalizedException::LocalizedException(const QString &localizedMessageKey, std::exception_ptr innerException,
                                       const QVariantList &messageParameters)
    : _key(localizedMessageKey.isNull() ? QStringLiteral("") : localizedMessageKey),
      _parameters(messageParameters), _message(GetLocalizedMessage(_key, _parameters)),
      _utf8(_message.toUtf8()), _inner(std::move(innerException))
{
}

LocalizedException::LocalizedException(const QString &localizedMessageKey,
                                       const QVariantList &messageParameters)
    : LocalizedException(localizedMessageKey, nullptr, messageParameters)
{
}

QString LocalizedException::GetLocalizedMessage(const QString &key, const QVariantList &parameters)
{
    QString text = General::GetResource(key);
    if (text.isNull()) text = key;
    if (parameters.isEmpty()) return text;
    // A bad placeholder leaves the text unformatted rather than losing the message.
    return CompositeFormatter::TryFormat(text, parameters, QLocale()).value_or(text);
}

void LocalizedException::ShowError(const std::exception *ex, QWidget *owner, const QString &titleKey,
                                   std::function<void()> done)
{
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
        ShowError(&e, owner, titleKey, std::move(done));
    } catch (...) {
        ShowError(static_cast<const std::exception *>(nullptr), owner, titleKey, std::move(done));
    }
}

void LocalizedException::SetErrorDisplay(IErrorDisplay *display)
{
    _errorDisplay.storeRelease(display);
}

void LocalizedException::SetFallbackDisplay(FallbackDisplay display)
{
    QMutexLocker lock(&FallbackMutex());
    Fallback() = std::move(display);
}

IErrorDisplay *LocalizedException::ErrorDisplay()
{
    return _errorDisplay.loadAcquire();
}
