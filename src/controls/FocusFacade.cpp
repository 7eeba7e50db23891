/*
 * Sends focus calls to the registered tracker, or to a built-in one while none is registered. The
 * built-in tracker keeps two independent records: a stack filled by explicit pushes, and the
 * current and last widgets plus navigation method, updated from application-wide focus events.
 */
#include "controls/FocusFacade.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace {

// Remembers focused widgets in a stack and follows focus changes for the trace lines and the
// action bar's navigation-method test.
class SimpleFocusStack : public QObject, public IFocusTracker
{
public:
    SimpleFocusStack()
    {
        // Hooks are installed only here, so the application must exist before the built-in tracker
        // is first used.
        if (auto *app = qApp) {
            app->installEventFilter(this);
            connect(app, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
                // Losing focus to nothing is ignored: going from A to none and back to A leaves
                // both fields alone. A to B gives last A, current B.
                if (now && now != _current) {
                    _last = _current ? _current : QPointer<QWidget>(old);
                    _current = now;
                }
            });
        }
    }

    // With no focus a null entry is pushed, so pushes and pops stay paired.
    void PushFocus() override { _stack.emplace_back(QApplication::focusWidget()); }

    void PopFocus() override
    {
        if (_stack.empty()) return;
        QPointer<QWidget> w = _stack.back();
        // Removed even if the widget can no longer take focus; older entries are not tried
        // instead.
        _stack.pop_back();
        if (w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus)
            w->setFocus(Qt::OtherFocusReason);
    }

    void ReleaseStickyHeaderLatchForModal() override {}
    QWidget *CurrentFocused() const override { return _current; }
    QWidget *LastFocused() const override { return _last; }
    NavigationMethod CurrentNavigationMethod() const override { return _method; }

    QString GetElementDebugName(const QObject *element) const override
    {
        if (!element) return QStringLiteral("null");
        if (!element->objectName().isEmpty()) return element->objectName();
        return QString::fromLatin1(element->metaObject()->className());
    }

    int Depth() const { return static_cast<int>(_stack.size()); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // An application filter also sees events for non-widget objects such as windows, which are
        // skipped.
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            switch (static_cast<QFocusEvent *>(event)->reason()) {
            case Qt::MouseFocusReason:
                _method = NavigationMethod::Pointer;
                break;
            case Qt::TabFocusReason:
            case Qt::BacktabFocusReason:
                _method = NavigationMethod::Tab;
                break;
            // Includes focus set from code, so a successful PopFocus leaves the method
            // Unspecified.
            default:
                _method = NavigationMethod::Unspecified;
                break;
            }
        }
        return false;
    }

private:
    std::vector<QPointer<QWidget>> _stack;
    QPointer<QWidget> _current;
    QPointer<QWidget> _last;
    NavigationMethod _method = NavigationMethod::Unspecified;
};

SimpleFocusStack &BuiltIn()
{
    // Never deleted, so no destructor runs at exit after the application is gone.
    static SimpleFocusStack *stack = new SimpleFocusStack;
    return *stack;
}

IFocusTracker *&Registered()
{
    static IFocusTracker *tracker = nullptr;
    return tracker;
}

} // namespace

void FocusFacade::SetTracker(IFocusTracker *tracker)
{
    Registered() = tracker;
}

IFocusTracker &FocusFacade::Tracker()
{
    // Looked up on each call, so a newly set tracker serves at once, but widgets pushed earlier
    // stay on the previous tracker's stack.
    if (auto *tracker = Registered()) return *tracker;
    return BuiltIn();
}

int FocusFacade::BuiltInStackDepth()
{
    return BuiltIn().Depth();
}
