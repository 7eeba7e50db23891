/*
 * Keeps widgets and view models in step through Qt signals. Property is the base: it runs a
 * function at once and again on each matching propertyChanged. Two-way bindings use it to fill the
 * widget, and connect the widget's own change signal for the way back. A flag shared by the two
 * directions marks a change in progress, so they do not answer each other. Command bindings treat
 * the enabled state in a similar way and send clicks through Run.
 */
#include "mvvm/Bindings.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "core/General.h"
#include "core/MessageBus.h"
#include "mvvm/Command.h"
#include "mvvm/ViewModelBase.h"

namespace Bind {

namespace {

// Every binding calls view-model code through here: a getter or setter that throws (text that
// does not parse, a failing write) is reported, never carried into the signal that ran it.
template <typename Fn, typename... Args>
void Guarded(const Fn &fn, Args &&...args)
{
    try {
        fn(std::forward<Args>(args)...);
    } catch (...) {
        Command::ReportError(std::current_exception());
    }
}

// The widget follows the property; the widget's own changes are written back through `set`,
// except those the binding makes itself.
template <typename Widget, typename Value, typename Signal>
void TwoWay(Widget *widget, ViewModelBase *viewModel, const QString &name, std::function<Value()> get,
            std::function<void(Value)> set, Value (Widget::*read)() const, void (Widget::*write)(Value),
            Signal changed)
{
    if (!widget || !viewModel) return;
    // Both lambdas outlive this call and must see the same flag, hence the shared pointer.
    auto updating = std::make_shared<bool>(false);
    // Property runs this before the write-back is connected, so the first fill does not reach the
    // setter.
    Property(viewModel, {name}, widget, [widget, get, updating, read, write] {
        const Value value = get();
        // Ends the round trip: the user picks 7, the setter raises the property, and the widget
        // already holds 7. If the setter stores 10 for an entered 12 and raises the property, the
        // widget is set to 10 and the flag swallows the resulting signal.
        if ((widget->*read)() == value) return;
        *updating = true;
        (widget->*write)(value);
        *updating = false;
    });
    if (set) {
        // The view model is the context here, so write-back stops when either side is destroyed.
        // Without a setter the binding is one-way.
        QObject::connect(widget, changed, viewModel, [set, updating](Value value) {
            if (!*updating) Guarded(set, value);
        });
    }
}

} // namespace

void Property(ViewModelBase *viewModel, const QStringList &names, QObject *context,
              std::function<void()> apply)
{
    if (!viewModel || !context || !apply) return;
    // An exception in this first run is reported and the connection is still made, so a later
    // change can fill the widget.
    Guarded(apply);
    QObject::connect(viewModel, &ViewModelBase::propertyChanged, context,
                     [names, apply](const QString &name) {
                         if (names.isEmpty() || names.contains(name)) Guarded(apply);
                     });
}

void Text(QLineEdit *edit, ViewModelBase *viewModel, const QString &name, std::function<QString()> get,
          std::function<void(const QString &)> set)
{
    if (!edit || !viewModel) return;
    auto updating = std::make_shared<bool>(false);
    Property(viewModel, {name}, edit, [edit, get, updating] {
        const QString value = get();
        // setText moves the cursor to the end, so equal text is left alone; otherwise typing in
        // the middle would make the cursor jump.
        if (edit->text() == value) return;
        *updating = true;
        edit->setText(value);
        *updating = false;
    });
    if (set) {
        QObject::connect(edit, &QLineEdit::textChanged, viewModel, [set, updating](const QString &text) {
            if (!*updating) Guarded(set, text);
        });
    }
}

void PlainText(QPlainTextEdit *edit, ViewModelBase *viewModel, const QString &name,
               std::function<QString()> get, std::function<void(const QString &)> set, int maxLength,
               const CaretBinding &caret)
{
    if (!edit || !viewModel) return;
    auto updating = std::make_shared<bool>(false);
    // A caret binding counts only when the name and both functions are given.
    const bool hasCaret = !caret.Name.isEmpty() && caret.Get && caret.Set;
    auto follow = [edit, get, caret, hasCaret, updating] {
        // Setters called from the handlers below raise properties that lead back here; the flag
        // makes those calls do nothing.
        if (*updating) return;
        *updating = true;
        const QString value = get();
        if (edit->toPlainText() != value) edit->setPlainText(value);
        // The caret comes after the text because setPlainText puts it back to the start.
        if (hasCaret) {
            QTextCursor cursor = edit->textCursor();
            // characterCount includes the closing paragraph mark, so "abc" counts 4 and allows
            // positions 0 to 3. A stored caret of 10 becomes 3, and an empty box allows only 0.
            const int position =
                std::clamp(caret.Get(), 0, static_cast<int>(edit->document()->characterCount() - 1));
            if (cursor.position() != position) {
                cursor.setPosition(position);
                edit->setTextCursor(cursor);
            }
        }
        *updating = false;
    };
    QStringList names{name};
    if (hasCaret) names << caret.Name;
    Property(viewModel, names, edit, follow);
    if (set) {
        QObject::connect(edit, &QPlainTextEdit::textChanged, viewModel,
                         [edit, set, get, caret, hasCaret, maxLength, updating, follow] {
                             if (*updating) return;
                             *updating = true;
                             QString text = edit->toPlainText();
                             // With a limit of 5, "abcdefg" becomes "abcde". Replacing the text
                             // resets the caret, so it is moved to the end; the nested textChanged
                             // returns early because of the flag.
                             if (maxLength > 0 && text.size() > maxLength) {
                                 text.truncate(maxLength);
                                 edit->setPlainText(text);
                                 edit->moveCursor(QTextCursor::End);
                             }
                             Guarded(set, text);
                             // Sent after the text, so the model receives a position that refers
                             // to text it was already given.
                             if (hasCaret) Guarded(caret.Set, edit->textCursor().position());
                             *updating = false;
                             // A model that changed what it was given is shown as it is.
                             if (get() != text) follow();
                         });
    }
    if (hasCaret) {
        // Covers caret moves without a text change, such as arrow keys and mouse clicks.
        QObject::connect(edit, &QPlainTextEdit::cursorPositionChanged, viewModel, [edit, caret, updating] {
            if (*updating) return;
            *updating = true;
            Guarded(caret.Set, edit->textCursor().position());
            *updating = false;
        });
    }
}

void Checked(QAbstractButton *button, ViewModelBase *viewModel, const QString &name,
             std::function<bool()> get, std::function<void(bool)> set)
{
    // toggled also fires when code or a button group changes the state, which clicked would miss.
    TwoWay(button, viewModel, name, std::move(get), std::move(set), &QAbstractButton::isChecked,
           &QAbstractButton::setChecked, &QAbstractButton::toggled);
}

void CurrentIndex(QComboBox *combo, ViewModelBase *viewModel, const QString &name, std::function<int()> get,
                  std::function<void(int)> set)
{
    // Fill the combo before binding it. An index without an item ends as -1, and filling an empty
    // combo later can select its first item, which would be written back as 0.
    TwoWay(combo, viewModel, name, std::move(get), std::move(set), &QComboBox::currentIndex,
           &QComboBox::setCurrentIndex, &QComboBox::currentIndexChanged);
}

void Value(QSpinBox *box, ViewModelBase *viewModel, const QString &name, std::function<int()> get,
           std::function<void(int)> set)
{
    // Set the range before binding, as setValue clamps to it. With a maximum of 99, a model value
    // of 150 shows as 99 while the model keeps 150.
    TwoWay(box, viewModel, name, std::move(get), std::move(set), &QSpinBox::value, &QSpinBox::setValue,
           &QSpinBox::valueChanged);
}

void ResourceText(QObject *context, const QString &key, std::function<void(const QString &)> apply)
{
    if (!context || !apply) return;
    Guarded(apply, General::GetResource(key));
    // The text is looked up again inside the lambda; capturing the first result would keep the old
    // language.
    MessageBus::Current().Listen<CultureChangedEvent>(
        context, [key, apply] { Guarded(apply, General::GetResource(key)); });
}

bool Run(Command *command, const QVariant &parameter)
{
    if (!command) return false;
    try {
        return command->Execute(parameter);
    } catch (...) {
        Command::ReportError(std::current_exception());
        // False is left for a null command or one that cannot execute; an exception is reported
        // and still gives true.
        return true;
    }
}

namespace {
template <typename Target>
std::function<void()> BindCommand(Target *target, Command *command, std::function<bool()> extraEnabled,
                                  const QVariant &parameter)
{
    // Callers can call the result without a check, even when there is no target.
    if (!target) return [] {};
    // The returned function may be kept longer than the target or the command, so it holds both
    // weakly.
    QPointer<Target> weakTarget(target);
    QPointer<Command> weakCommand(command);
    auto update = [weakTarget, weakCommand, extraEnabled, parameter] {
        if (!weakTarget) return;
        // A missing or destroyed command leaves the target disabled, and extraEnabled is then not
        // asked.
        const bool can = weakCommand && weakCommand->CanExecute(parameter);
        weakTarget->setEnabled(can && (!extraEnabled || extraEnabled()));
    };
    update();
    if (command) {
        QObject::connect(command, &Command::canExecuteChanged, target, update);
        // The QPointer already reads null when destroyed is emitted, so this update disables the
        // target.
        QObject::connect(command, &QObject::destroyed, target, update);
    }
    return update;
}
} // namespace

std::function<void()> CommandTo(QAbstractButton *button, Command *command, std::function<bool()> extraEnabled,
                                const QVariant &parameter)
{
    auto update = BindCommand(button, command, std::move(extraEnabled), parameter);
    if (button && command) {
        QPointer<Command> weak(command);
        QObject::connect(button, &QAbstractButton::clicked, command,
                         [weak, parameter] { Run(weak, parameter); });
    }
    return update;
}

std::function<void()> CommandTo(QAction *action, Command *command, std::function<bool()> extraEnabled,
                                const QVariant &parameter)
{
    auto update = BindCommand(action, command, std::move(extraEnabled), parameter);
    if (action && command) {
        QPointer<Command> weak(command);
        // triggered also covers menus and shortcuts, not just tool bar clicks.
        QObject::connect(action, &QAction::triggered, command, [weak, parameter] { Run(weak, parameter); });
    }
    return update;
}

void Detach(QWidget *view, QObject *oldViewModel, QList<QMetaObject::Connection> &connections)
{
    // These are cut even when there is no old view model.
    for (const QMetaObject::Connection &connection : connections)
        QObject::disconnect(connection);
    connections.clear();
    if (!oldViewModel) return;
    // Both directions are needed: property updates run from the view model to a widget,
    // write-backs from a widget to the view model. The view must not be null here.
    oldViewModel->disconnect(view);
    view->disconnect(oldViewModel);
    // findChildren searches the whole tree below the view, so nested widgets are covered too.
    for (QObject *child : view->findChildren<QObject *>()) {
        oldViewModel->disconnect(child);
        child->disconnect(oldViewModel);
    }
}

} // namespace Bind
