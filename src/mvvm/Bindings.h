#pragma once

#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class Command;
class QAbstractButton;
class QAction;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QObject;
class QWidget;
class ViewModelBase;

// Small bindings between view models and widgets. Each takes the widget (or a context object)
// as the connection context, so the binding ends when that object is destroyed.
namespace Bind {

// One-way: runs `apply` now and after every change of one of `names` on `viewModel`
// (an empty list: after every change).
void Property(ViewModelBase *viewModel, const QStringList &names, QObject *context,
              std::function<void()> apply);

// Two-way text of a line edit. The widget follows the property; user edits are written back
// through `set`. A guard stops the write-back of the binding's own updates.
void Text(QLineEdit *edit, ViewModelBase *viewModel, const QString &name, std::function<QString()> get,
          std::function<void(const QString &)> set);

// The caret position of a plain-text box, as a view-model property (see PlainText).
struct CaretBinding
{
    QString Name;
    std::function<int()> Get;
    std::function<void(int)> Set;
};

// Two-way text of a plain-text box, cut to `maxLength` characters (0: no limit), and with
// `caret` its caret position. While a user edit or caret move is being written back the box is
// not touched, so no echo of the model moves the caret or drops the next key; when the model
// changes the text or caret on its own, the box follows.
void PlainText(QPlainTextEdit *edit, ViewModelBase *viewModel, const QString &name,
               std::function<QString()> get, std::function<void(const QString &)> set, int maxLength = 0,
               const CaretBinding &caret = {});

// Two-way checked state of a check box or toggle button.
void Checked(QAbstractButton *button, ViewModelBase *viewModel, const QString &name,
             std::function<bool()> get, std::function<void(bool)> set);

// Two-way current index of a combo box.
void CurrentIndex(QComboBox *combo, ViewModelBase *viewModel, const QString &name, std::function<int()> get,
                  std::function<void(int)> set);

// Two-way value of a spin box.
void Value(QSpinBox *box, ViewModelBase *viewModel, const QString &name, std::function<int()> get,
           std::function<void(int)> set);

// A click runs the command with `parameter`. The button is enabled while the command can
// execute and `extraEnabled` (when given) holds; call the returned function to re-evaluate after
// the extra condition changed. Errors of the command go to Command::ReportError.
std::function<void()> CommandTo(QAbstractButton *button, Command *command,
                                std::function<bool()> extraEnabled = {},
                                const QVariant &parameter = QVariant());
std::function<void()> CommandTo(QAction *action, Command *command, std::function<bool()> extraEnabled = {},
                                const QVariant &parameter = QVariant());

// Resource text: `apply` receives the text of `key` now and again after every language switch
// (CultureChangedEvent), for as long as `context` lives.
void ResourceText(QObject *context, const QString &key, std::function<void(const QString &)> apply);

// Runs `command` with `parameter` if it can execute, reporting its errors; returns whether it ran.
bool Run(Command *command, const QVariant &parameter = QVariant());

// Ends every binding between `view` (and its children) and `oldViewModel` now, not when the old
// view model is deleted later, and drops the extra `connections`.
void Detach(QWidget *view, QObject *oldViewModel, QList<QMetaObject::Connection> &connections);

} // namespace Bind
