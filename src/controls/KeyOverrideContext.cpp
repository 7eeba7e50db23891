/*
 * Ties the focus rules' view of a Tab press to the key event itself, which must outlive the
 * context because only its pointer is kept.
 */
#include "controls/KeyOverrideContext.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "controls/FocusHelpers.h"

KeyOverrideContext::KeyOverrideContext(QWidget *element, QKeyEvent *event, FocusOverrideState &state,
                                       FocusNavigationDirection direction)
    : FocusOverrideContext(state, direction, NavigationMethod::Tab, FocusHelpers::MainWindowOf(element)),
      _event(event)
{
    // Without a main window the current element stays null.
    if (MainWindow()) _current = QApplication::focusWidget();
}

bool KeyOverrideContext::HasAdditionalModifiers() const
{
    // Keypad and group-switch bits are not modifiers a user holds on purpose.
    const Qt::KeyboardModifiers held = _event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
    // Shift alone does not count: Shift+Tab gives false, Ctrl+Shift+Tab gives true.
    return (held & ~Qt::ShiftModifier) != Qt::NoModifier;
}

void KeyOverrideContext::MarkHandled()
{
    _handled = true;
    _event->accept();
}
