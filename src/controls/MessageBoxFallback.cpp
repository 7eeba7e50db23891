/*
 * Installs a callback that shows errors in a message box without blocking; the box frees itself,
 * and `done` runs once the user has finished with it.
 */
#include "controls/MessageBoxFallback.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <stdexcept>

#include "core/LocalizedException.h"

void MessageBoxFallback::Register()
{
    LocalizedException::SetFallbackDisplay(
        [](QWidget *owner, const QString &title, const QString &text, std::function<void()> done) {
            // Without a widget application the caller writes to standard error.
            if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
                throw std::logic_error("no widget application");
            QPointer<QWidget> parent(owner);
            auto *box = new QMessageBox(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
            // Nothing else keeps the box, so closing it must delete it.
            box->setAttribute(Qt::WA_DeleteOnClose);
            // `show()` returns at once, so the continuation has to wait for the signal; an empty
            // `done` must not be connected, as calling it would throw.
            if (done) QObject::connect(box, &QMessageBox::finished, box, [done](int) { done(); });
            box->show();
        });
}

void MessageBoxFallback::Unregister()
{
    LocalizedException::SetFallbackDisplay({});
}
