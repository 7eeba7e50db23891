/*
 * Shows a dialog in a movable frame over a host widget and, while that frame is modal, keeps keys
 * and focus in it. The host's show, hide and resize events, watched through an event filter, drive
 * entry to the modal stack, the saving of focus and the layout. Keys take another path: one
 * application-wide filter claims Enter, Tab and Escape, picks the frame to serve and calls its
 * HandleDialogKey, which moves focus or runs a command. The place on screen is kept as an offset
 * from the centre, which UpdateGeometry clamps and applies after each drag, resize or layout
 * change.
 */
#include "controls/DraggableOverlay.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "controls/DialogActionBar.h"
#include "controls/GlobalFocusTracker.h"
#include "core/General.h"
#include "mvvm/Bindings.h"
#include "mvvm/Command.h"
#include "mvvm/UiDispatcher.h"

namespace {

// Also the side of the square close button and the least height of the frame that UpdateGeometry
// keeps inside the host.
constexpr int DragHandleHeight = 32;

// Qt reports the main key as Key_Return and the one on the number pad as Key_Enter; both must
// behave alike.
bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Shift+Tab usually arrives as Key_Backtab, so testing Key_Tab alone would let backward navigation
// leave the frame.
bool IsTabKey(int key)
{
    return key == Qt::Key_Tab || key == Qt::Key_Backtab;
}

// A text box that takes Enter as a new line.
bool AcceptsReturn(const QWidget *w)
{
    // A read-only box has no use for a new line, so it answers false and Enter goes on to the
    // dialog's commands.
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(w)) return !plain->isReadOnly();
    if (auto *rich = qobject_cast<const QTextEdit *>(w)) return !rich->isReadOnly();
    return false;
}

// Return on a focused push button presses that button, as Space does, never the dialog's OK.
bool PressFocusedButton(QWidget *w)
{
    // Check boxes and radio buttons are left out on purpose of the type test: Enter on one of them
    // falls through to the dialog's commands.
    if (!qobject_cast<QPushButton *>(w) && !qobject_cast<QToolButton *>(w)) return false;
    auto *button = static_cast<QAbstractButton *>(w);
    if (button->isEnabled()) button->click();
    // True even when the button is disabled and was not clicked, so the key stops here and cannot
    // run OK instead.
    return true;
}

// Climbs the parents because the focus can sit in a part of the combo box, such as the line edit
// of an editable one. The nearest combo box decides.
bool IsComboDropDownOpen(const QWidget *focused)
{
    for (const QWidget *w = focused; w; w = w->parentWidget()) {
        if (auto *combo = qobject_cast<const QComboBox *>(w))
            return combo->view() && combo->view()->isVisible();
    }
    return false;
}

// An open menu or drop-down list needs Enter, Tab and Escape for itself, so callers stand back
// while this holds.
bool IsPopupOpen()
{
    return QApplication::activePopupWidget() != nullptr;
}

// The focused widget as the frame's window reports it.
QWidget *FocusedIn(const QWidget *w)
{
    // A window remembers its focus widget while it is inactive, when QApplication::focusWidget()
    // may be null or lie in another window. The application's answer is the fallback.
    if (w) {
        if (QWidget *f = w->window()->focusWidget()) return f;
    }
    return QApplication::focusWidget();
}

// An element counts as its own descendant, and a null on either side gives false, so callers need
// no checks of their own.
bool IsDescendantOf(const QWidget *element, const QWidget *ancestor)
{
    return element && ancestor && (element == ancestor || ancestor->isAncestorOf(element));
}

// Focus given to a composite widget may land on one of its children, and that counts as success.
bool HasFocusWithin(const QWidget *target)
{
    return IsDescendantOf(FocusedIn(target), target);
}

// TabFocus is one bit of the policy: StrongFocus (11) & 1 gives 1 and passes, ClickFocus (2) & 1
// gives 0 and fails. A widget with a focus proxy is skipped because focusing it would really focus
// the proxy, which can be a stop itself.
bool IsFocusCandidate(const QWidget *w)
{
    return w && w->isEnabled() && w->isVisible() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus &&
           !w->focusProxy();
}

// Looser than IsFocusCandidate: a widget that takes focus by click alone is accepted too, since
// here the caller has named it.
bool FocusControl(QWidget *w)
{
    if (!w || !w->isEnabled() || !w->isVisible() || w->focusPolicy() == Qt::NoFocus) return false;
    w->setFocus(Qt::OtherFocusReason);
    // setFocus() returns nothing, so the result is read back. The second try differs just in its
    // reason, for widgets that react to it.
    if (HasFocusWithin(w)) return true;
    w->setFocus(Qt::MouseFocusReason);
    return HasFocusWithin(w);
}

// The search starts at the widget itself, so a frame finds itself. With nested frames the
// innermost one wins.
DraggableOverlay *OverlayOf(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (auto *overlay = qobject_cast<const DraggableOverlay *>(p))
            return const_cast<DraggableOverlay *>(overlay);
    }
    return nullptr;
}

// Serves keys and shortcuts for every overlay: the dialog's own keys, and everything aimed at
// what lies beneath the top modal frame.
class OverlayKeyFilter : public QObject
{
public:
    static void Install()
    {
        // The function-local static makes the installation happen once per process, however many
        // frames are built. A second filter would see each key again.
        static OverlayKeyFilter *filter = [] {
            auto *f = new OverlayKeyFilter;
            qApp->installEventFilter(f);
            return f;
        }();
        Q_UNUSED(filter);
    }

protected:
    // An application filter sees the events of all objects in the GUI thread, so anything but the
    // three key-related types is let through at once.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            return OnShortcutOverride(watched, static_cast<QKeyEvent *>(event));
        case QEvent::Shortcut:
            return IsShortcutBeneathModal(watched);
        case QEvent::KeyPress:
            return OnKeyPress(watched, static_cast<QKeyEvent *>(event));
        default:
            return false;
        }
    }

private:
    // Qt offers an unhandled key to one parent after another, and each offer passes this filter.
    // Accepting just the focus widget, or the window when nothing has focus, keeps one key press
    // from being served several times.
    static bool IsKeyTarget(QObject *watched)
    {
        if (!watched->isWidgetType()) return false;
        auto *w = static_cast<QWidget *>(watched);
        QWidget *focus = QApplication::focusWidget();
        return focus ? w == focus : w->isWindow();
    }

    static bool Concerns(QWidget *w)
    {
        if (IsPopupOpen()) return false;
        // A visible modal frame concerns every widget of its window, those beneath it included.
        // Without one, a widget counts just when it lies in a visible frame, which covers
        // non-modal frames.
        DraggableOverlay *top = DraggableOverlay::CurrentActiveModal();
        if (top && top->isVisible() && top->window() == w->window()) return true;
        DraggableOverlay *own = OverlayOf(w);
        return own && own->isVisible();
    }

    // Keys the frames serve are delivered as plain key presses, not as window shortcuts.
    bool OnShortcutOverride(QObject *watched, QKeyEvent *event)
    {
        if (!IsKeyTarget(watched)) return false;
        auto *w = static_cast<QWidget *>(watched);
        const int key = event->key();
        if (!(IsEnterKey(key) || IsTabKey(key) || key == Qt::Key_Escape) || !Concerns(w)) return false;
        // Enter in an editable text box is not claimed, so the box can insert its new line.
        if (IsEnterKey(key) && AcceptsReturn(w)) return false;
        // An accepted override makes Qt deliver the key as a KeyPress, which OnKeyPress then
        // serves. Otherwise a window shortcut on Escape or Enter could take it first.
        event->accept();
        return true;
    }

    // True swallows the shortcut. It stays alive if one of its owners lies in the top frame, or if
    // none of them belongs to that frame's window.
    bool IsShortcutBeneathModal(QObject *watched)
    {
        DraggableOverlay *top = DraggableOverlay::CurrentActiveModal();
        if (!top || !top->isVisible()) return false;
        QList<QObject *> owners;
        if (auto *shortcut = qobject_cast<QShortcut *>(watched))
            owners << shortcut->parent();
        else if (auto *action = qobject_cast<QAction *>(watched))
            owners = action->associatedObjects();
        else
            return false;
        bool inTopWindow = false;
        for (QObject *owner : owners) {
            if (!owner || !owner->isWidgetType()) continue;
            auto *w = static_cast<QWidget *>(owner);
            // An action may be attached to several widgets, and one inside the top frame is enough
            // to let it run, so this ends the loop early.
            if (IsDescendantOf(w, top)) return false;
            inTopWindow = inTopWindow || w->window() == top->window();
        }
        return inTopWindow;
    }

    bool OnKeyPress(QObject *watched, QKeyEvent *event)
    {
        if (!IsKeyTarget(watched)) return false;
        auto *w = static_cast<QWidget *>(watched);
        // Outside the dialogs (the start page) a focused button takes Return too.
        if (!Concerns(w)) return IsEnterKey(event->key()) && !IsPopupOpen() && PressFocusedButton(w);
        DraggableOverlay *top = DraggableOverlay::CurrentActiveModal();
        // A frame can be on the stack but not visible; keys must not be sent to it.
        if (top && !top->isVisible()) top = nullptr;
        DraggableOverlay *own = OverlayOf(w);
        // With a modal frame on top, being in some other frame does not count as inside: focus
        // left in a lower dialog sends Enter to the top one, whose commands then run.
        const bool inside = own && own->isVisible() && (!top || own == top);
        DraggableOverlay *served = inside ? own : top;
        if (!served) return false;
        const bool handled = served->HandleDialogKey(w, event->key(), event->modifiers());
        // Inside the served frame an unhandled key, such as a typed letter, goes on to the focused
        // widget.
        if (handled || inside) return handled;
        // Whatever lies beneath a modal frame gets no keys.
        return true;
    }
};

// A static inside a function is created on first use, so the provider can be set before any frame
// exists. All frames share it.
std::function<QWidget *(QWidget *)> &FocusAfterCloseProvider()
{
    static std::function<QWidget *(QWidget *)> provider;
    return provider;
}

} // namespace

// Replaces the provider for every frame. An empty function is allowed: closing then falls back to
// focusing the window.
void DraggableOverlay::SetFocusAfterCloseProvider(std::function<QWidget *(QWidget *window)> provider)
{
    FocusAfterCloseProvider() = std::move(provider);
}

DraggableOverlay::DraggableOverlay(QWidget *host) : QWidget(host), ModalFocusScope(this)
{
    // The tracker's filter goes first, so the frames' own key filter runs before it.
    GlobalFocusTracker::Initialize();
    // Qt calls the filter installed last first, which is why these two calls must keep their
    // order.
    OverlayKeyFilter::Install();
    setFocusPolicy(Qt::NoFocus);
    // A plain QWidget subclass paints a style sheet background just with this attribute set.
    setAttribute(Qt::WA_StyledBackground, true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    _container = new QWidget(this);
    // The object names here are the selectors of the style sheet below, so a renamed widget loses
    // its look.
    _container->setObjectName(QStringLiteral("Container"));
    _container->setAttribute(Qt::WA_StyledBackground, true);
    _container->setStyleSheet(QStringLiteral(
        "#Container { background-color: #FFFFFF; border: 1px solid #CCCCCC; border-radius: 8px; }"
        "#DragHandle { background-color: #ADD8E6; border-top-left-radius: 8px;"
        " border-top-right-radius: 8px; }"
        "#TitleText { color: #00008B; font-weight: 600; }"
        "#CloseButton { background-color: transparent; color: #8B0000; border: none; font-size: 16px;"
        " font-weight: 700; }"));
    outer->addWidget(_container);

    auto *dock = new QVBoxLayout(_container);
    // One pixel on each side leaves the container's border uncovered by the title bar and the
    // content.
    dock->setContentsMargins(1, 1, 1, 1);
    dock->setSpacing(0);

    _dragHandle = new QWidget(_container);
    _dragHandle->setObjectName(QStringLiteral("DragHandle"));
    _dragHandle->setAttribute(Qt::WA_StyledBackground, true);
    _dragHandle->setFixedHeight(DragHandleHeight);
    _dragHandle->setCursor(Qt::SizeAllCursor);
    auto *titleRow = new QHBoxLayout(_dragHandle);
    titleRow->setContentsMargins(12, 0, 4, 0);
    titleRow->setSpacing(0);
    _titleText = new QLabel(_title, _dragHandle);
    _titleText->setObjectName(QStringLiteral("TitleText"));
    // Plain text keeps a title that contains markup characters from being rendered as rich text.
    _titleText->setTextFormat(Qt::PlainText);
    titleRow->addWidget(_titleText, 1, Qt::AlignVCenter | Qt::AlignLeft);
    _closeButton = new QPushButton(QStringLiteral("\u00D7"), _dragHandle);
    _closeButton->setObjectName(QStringLiteral("CloseButton"));
    _closeButton->setFixedSize(DragHandleHeight, DragHandleHeight);
    // Without focus on click, pressing the cross leaves the focus in the field being edited.
    _closeButton->setFocusPolicy(Qt::NoFocus);
    _closeButton->setCursor(Qt::PointingHandCursor);
    _closeButton->setAutoDefault(false);
    titleRow->addWidget(_closeButton);
    dock->addWidget(_dragHandle);

    _contentArea = new QWidget(_container);
    _contentArea->setObjectName(QStringLiteral("ContentArea"));
    _contentLayout = new QVBoxLayout(_contentArea);
    _contentLayout->setContentsMargins(0, 0, 0, 0);
    dock->addWidget(_contentArea, 1);

    _dragHandle->installEventFilter(this);
    connect(_closeButton, &QPushButton::clicked, this, &DraggableOverlay::OnCloseButtonClick);

    // While the base class constructor sets the parent, this class's event() cannot be reached
    // yet, so the first host is attached by hand. Later changes of parent come through event().
    if (host) OnAttached(host);
}

DraggableOverlay::~DraggableOverlay()
{
    LeaveModalStack();
}

void DraggableOverlay::SetTitle(const QString &title)
{
    _title = title;
    _titleText->setText(title);
}

// The frame takes ownership: a replaced content widget is hidden and deleted. Passing the present
// content again does nothing, which also keeps it from being deleted.
void DraggableOverlay::SetDialogContent(QWidget *content)
{
    if (content == _content) return;
    if (_content) {
        _content->hide();
        _contentLayout->removeWidget(_content);
        // Deferred, because the call may come from a signal handler of the very content that is
        // being replaced.
        _content->deleteLater();
    }
    _content = content;
    if (content) {
        _contentLayout->addWidget(content);
        content->installEventFilter(this);
        content->show();
    }
    UpdateGeometry();
    UiDispatcher::Post(
        DispatcherPriority::Render, [this] { UpdateGeometry(); }, this);
}

// Only the frames enter the modal stack.
DraggableOverlay *DraggableOverlay::CurrentActiveModal()
{
    // The cast leaves a null pointer null, so an empty stack can be tested for by the caller.
    return static_cast<DraggableOverlay *>(ModalFocusScope::CurrentActive());
}

bool DraggableOverlay::IsAnyModalActive()
{
    return ModalFocusScope::IsAnyActive();
}

// Each pointer is cast on its own because the scope is a second base class, whose address differs
// from that of the frame.
std::vector<DraggableOverlay *> DraggableOverlay::ModalStack()
{
    std::vector<DraggableOverlay *> frames;
    for (ModalFocusScope *scope : ModalFocusScope::Stack())
        frames.push_back(static_cast<DraggableOverlay *>(scope));
    return frames;
}

bool DraggableOverlay::event(QEvent *e)
{
    switch (e->type()) {
    // Sent while the old parent is still in place, so the old host is released before ParentChange
    // attaches the new one. A null new parent leaves the frame detached.
    case QEvent::ParentAboutToChange:
        OnDetached();
        break;
    case QEvent::ParentChange:
        if (parentWidget()) OnAttached(parentWidget());
        break;
    default:
        break;
    }
    const bool result = QWidget::event(e);
    // After Qt has laid out the frame, so the size follows the content's new needs.
    if (e->type() == QEvent::LayoutRequest) UpdateGeometry();
    return result;
}

void DraggableOverlay::OnAttached(QWidget *host)
{
    _overlayContainer = host;
    host->installEventFilter(this);
    // A host that is already visible sends no Show event, so its state is recorded and acted on
    // here.
    _hostShown = host->isVisible();
    if (!_hostShown)
        OnOverlayVisibilityChanged(false);
    else
        OnOverlayVisibilityChanged(true);
    UpdateGeometry();
}

void DraggableOverlay::OnDetached()
{
    if (_overlayContainer) _overlayContainer->removeEventFilter(this);
    LeaveModalStack();
    _overlayContainer = nullptr;
    _hostShown = false;
}

int DraggableOverlay::HostZIndex() const
{
    // A host without the property yields an invalid QVariant, which converts to 0.
    return _overlayContainer ? _overlayContainer->property("ZIndex").toInt() : 0;
}

void DraggableOverlay::OnOverlayVisibilityChanged(bool visible)
{
    if (!_isModal || !_overlayContainer) return;
    if (visible) {
        // Must come before the frame takes the focus, so that what is saved is the place to return
        // to. _pushedFocus pairs this push with one pop on hiding.
        GlobalFocusTracker::PushFocus();
        _pushedFocus = true;
        General::DoTrace(General::TraceMask::FocusChange, [] {
            return QStringLiteral("OnOverlayVisibilityChanged Current ") +
                   GlobalFocusTracker::GetElementDebugName(GlobalFocusTracker::CurrentFocused()) +
                   QStringLiteral(" Last ") +
                   GlobalFocusTracker::GetElementDebugName(GlobalFocusTracker::LastFocused());
        });
        EnterModalStack();
        // A frame that enters beneath another one must not pull the focus away from it.
        if (CurrentActiveModal() == this) FocusInitialElement();
        return;
    }

    try {
        QWidget *focused = FocusedIn(this);
        // Focus is moved just when it is still in this frame; a user or command that has already
        // put it elsewhere is left alone.
        if (IsDescendantOf(focused, this)) {
            QWidget *window = this->window();
            QWidget *tabs = FocusAfterCloseProvider() ? FocusAfterCloseProvider()(window) : nullptr;
            if (!tabs || !FocusControl(tabs)) {
                window->setFocus(Qt::OtherFocusReason);
                // The window may refuse the focus too, and then the inner widget is made to give
                // it up.
                if (IsDescendantOf(FocusedIn(this), this) && focused) focused->clearFocus();
            }
            window->update();
        }
    } catch (...) {
        // moving focus out must never stop the close
    }
    // Read before leaving the stack, since afterwards this frame can no longer be the current one.
    const bool wasTop = CurrentActiveModal() == this;
    LeaveModalStack();
    if (_pushedFocus) {
        _pushedFocus = false;
        GlobalFocusTracker::PopFocus();
    }
    if (wasTop) {
        // Posted so that the close finishes first. The top frame is looked up when the call runs,
        // not captured, because the stack may have changed by then.
        UiDispatcher::Post(DispatcherPriority::Input, [] {
            if (DraggableOverlay *top = CurrentActiveModal()) top->FocusInitialElement();
        });
    }
}

bool DraggableOverlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _overlayContainer) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide: {
            const bool shown = _overlayContainer->isVisible();
            // Comparing with the recorded state keeps a repeated event from pushing focus or
            // entering the stack twice.
            if (shown != _hostShown) {
                _hostShown = shown;
                OnOverlayVisibilityChanged(shown);
            }
            if (shown) UpdateGeometry();
            break;
        }
        case QEvent::Resize:
            UpdateGeometry();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            // A press on the backdrop never reaches what lies beneath and never closes the dialog.
            return true;
        default:
            break;
        }
        return false;
    }

    if (watched == _content && event->type() == QEvent::LayoutRequest) {
        // The panel's needs changed (a longer message, a page of the wizard): resize once Qt has
        // laid it out.
        UiDispatcher::Post(
            DispatcherPriority::Render, [this] { UpdateGeometry(); }, this);
        return false;
    }

    if (watched == _dragHandle) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto *me = static_cast<QMouseEvent *>(event);
            // The press is mapped into the button's coordinates so that one on the cross does not
            // start a drag.
            const QPoint onClose = _closeButton->mapFrom(_dragHandle, me->position().toPoint());
            const bool onButton = onClose.x() >= 0 && onClose.y() >= 0 &&
                                  onClose.x() <= _closeButton->width() &&
                                  onClose.y() <= _closeButton->height();
            if (onButton || me->button() != Qt::LeftButton || !_overlayContainer) return false;
            _isDragging = true;
            // Kept in host coordinates: the handle moves along with the frame, so a point local to
            // it would shift under a resting pointer.
            _startPoint = _overlayContainer->mapFromGlobal(me->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseMove:
            if (_isDragging && _overlayContainer) {
                auto *me = static_cast<QMouseEvent *>(event);
                DragTo(_overlayContainer->mapFromGlobal(me->globalPosition().toPoint()));
                return true;
            }
            return false;
        case QEvent::MouseButtonRelease:
            if (_isDragging) {
                _isDragging = false;
                return true;
            }
            return false;
        default:
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DraggableOverlay::ResetPosition()
{
    _offset = QPoint();
    UpdateGeometry();
}

void DraggableOverlay::DragTo(const QPoint &hostPos)
{
    // Works in steps: from a start of (100, 50) to a pointer at (130, 40) the offset grows by (30,
    // -10), and (130, 40) becomes the next start.
    _offset += hostPos - _startPoint;
    _startPoint = hostPos;
    UpdateGeometry();
}

void DraggableOverlay::UpdateGeometry()
{
    QWidget *host = _overlayContainer;
    // The position is set in the parent's coordinates, so nothing is done while parent and host
    // differ, as during a change of parent.
    if (!host || parentWidget() != host) return;
    const QSize hostSize = host->size();
    QSize size = sizeHint().expandedTo(minimumSizeHint());
    // The width is capped before the height is asked for, because a narrower text wraps into more
    // lines.
    size.setWidth(std::min(size.width(), hostSize.width()));
    // Wrapped texts (messages) need the height that goes with the width actually given.
    if (hasHeightForWidth()) size.setHeight(std::max(size.height(), heightForWidth(size.width())));
    size = size.boundedTo(hostSize).expandedTo(QSize(1, 1));
    const QPoint centred((hostSize.width() - size.width()) / 2, (hostSize.height() - size.height()) / 2);
    // The title bar stays inside the host, so a dialog can always be dragged back.
    const int minX = std::min(0, hostSize.width() - size.width());
    // In an 800x600 host a 400x300 frame is centred at (200, 150) and x may run from 0 to 400.
    // With the handle's bottom at 33, y may run from 0 to 567, so the frame can hang below the
    // host.
    const int maxX = std::max(0, hostSize.width() - size.width());
    const int handleBottom = _dragHandle->mapTo(this, QPoint(0, _dragHandle->height())).y();
    const int maxY = std::max(0, hostSize.height() - std::max(handleBottom, DragHandleHeight));
    QPoint pos = centred + _offset;
    pos.setX(std::clamp(pos.x(), minX, maxX));
    pos.setY(std::clamp(pos.y(), 0, maxY));
    // Stores what was really applied: in that example an offset of (500, 500) becomes (200, 417).
    // A drag past the edge therefore leaves no surplus to undo before the frame moves back.
    _offset = pos - centred;
    setGeometry(QRect(pos, size));
}

void DraggableOverlay::FocusInitialElement()
{
    GlobalFocusTracker::ReleaseStickyHeaderLatchForModal();
    General::DoTrace(General::TraceMask::FocusChangeDetail, "[Overlay] FocusInitialElement invoked");
    if (TryFocusOnce()) return;
    // The content may not be visible yet, so a failed first try is repeated from the dispatcher.
    UiDispatcher::Post(
        DispatcherPriority::Loaded, [this] { Retry(0); }, this);
}

// Attempts 0 to 20 give up to 21 tries after the immediate one; then it stops quietly and the
// focus stays where it is.
void DraggableOverlay::Retry(int attempt)
{
    if (TryFocusOnce()) return;
    if (attempt < 20)
        UiDispatcher::Post(
            DispatcherPriority::Render, [this, attempt] { Retry(attempt + 1); }, this);
}

QWidget *DraggableOverlay::ContentRoot() const
{
    // Without content set through SetDialogContent, the first direct child of the content area
    // stands in.
    if (_content) return _content;
    const auto children = _contentArea->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    return children.isEmpty() ? nullptr : children.first();
}

bool DraggableOverlay::TryFocusOnce()
{
    if (!isVisible()) return false;
    QWidget *root = ContentRoot();
    if (!root || !root->isVisible()) return false;

    // The root comes first because it may itself be the named element or take the focus.
    std::vector<QWidget *> all{root};
    for (QWidget *w : root->findChildren<QWidget *>())
        all.push_back(w);

    if (!_firstFocusElementName.trimmed().isEmpty()) {
        auto target = std::find_if(all.begin(), all.end(),
                                   [this](QWidget *w) { return w->objectName() == _firstFocusElementName; });
        if (target != all.end()) {
            if (FocusControl(*target)) return true;
            // The named element may be a panel that takes no focus; its first focusable child is
            // then used.
            for (QWidget *w : (*target)->findChildren<QWidget *>()) {
                if (IsFocusCandidate(w)) return FocusControl(w);
            }
        }
    }
    // Follows the object tree, not the tab order, so a dialog with a custom tab order should name
    // its first element.
    for (QWidget *w : all) {
        if (IsFocusCandidate(w)) return FocusControl(w);
    }
    return false;
}

std::vector<QWidget *> DraggableOverlay::CollectTabStops() const
{
    std::vector<QWidget *> stops;
    QWidget *root = ContentRoot();
    if (!root) return stops;
    // Qt's focus chain is the tab order (creation order, or as set with setTabOrder).
    QWidget *w = root;
    // The focus chain is a ring through the whole window, so the walk passes widgets outside the
    // content, filters them out and ends back at the root.
    do {
        if (IsDescendantOf(w, root) && IsFocusCandidate(w) &&
            std::find(stops.begin(), stops.end(), w) == stops.end())
            stops.push_back(w);
        w = w->nextInFocusChain();
    } while (w && w != root);
    return stops;
}

bool DraggableOverlay::HandleTabNavigation(QWidget *focused, bool backwards)
{
    const std::vector<QWidget *> stops = CollectTabStops();
    if (stops.empty()) return false;
    const int last = static_cast<int>(stops.size()) - 1;
    QWidget *target = nullptr;
    // Focus outside the frame enters at the first stop, or at the last one when going backwards.
    if (!focused || !IsDescendantOf(focused, this)) {
        target = backwards ? stops.back() : stops.front();
    } else {
        int index = -1;
        // The focus may be in an inner part of a stop, so the nearest ancestor that is a stop
        // gives the position.
        for (QWidget *w = focused; w && index < 0; w = w->parentWidget()) {
            auto it = std::find(stops.begin(), stops.end(), w);
            if (it != stops.end()) index = static_cast<int>(it - stops.begin());
        }
        if (index < 0)
            target = backwards ? stops.back() : stops.front();
        else if (backwards)
            target = index == 0 ? stops.back() : stops[static_cast<std::size_t>(index - 1)];
        else
            target = index == last ? stops.front() : stops[static_cast<std::size_t>(index + 1)];
    }
    TryFocusControl(target, backwards);
    return true;
}

void DraggableOverlay::TryFocusControl(QWidget *target, bool backwards)
{
    auto ensureFocus = [backwards](QWidget *t) {
        if (!t) return false;
        if (HasFocusWithin(t)) return true;
        // The reason matters to the receiver: a line edit selects its text when reached by Tab.
        t->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        if (HasFocusWithin(t)) return true;
        t->setFocus(Qt::OtherFocusReason);
        return HasFocusWithin(t);
    };
    if (ensureFocus(target)) return;
    // The target may be deleted before the posted tries run; the guarded pointer then reads null
    // and ensureFocus gives up.
    QPointer<QWidget> weak(target);
    UiDispatcher::Post(
        DispatcherPriority::Input,
        [weak, ensureFocus] {
            if (ensureFocus(weak)) return;
            UiDispatcher::Post(
                DispatcherPriority::Render, [weak, ensureFocus] { ensureFocus(weak); }, weak);
        },
        weak);
}

// False means that nothing ran and the caller may try another command. A command that throws is
// reported and still counts as run, so a failed Apply does not lead on to OK.
bool DraggableOverlay::TryExecuteDialogCommand(Command *command)
{
    if (!command || !command->CanExecute()) return false;
    try {
        command->Execute();
    } catch (...) {
        Command::ReportError(std::current_exception());
    }
    return true;
}

bool DraggableOverlay::ShowWhyOkCannotRun()
{
    QWidget *root = ContentRoot();
    if ((!_okCommand && !_applyCommand) || !root) return false;
    // The first visible bar that has a message to show ends the search.
    for (DialogActionBar *bar : root->findChildren<DialogActionBar *>()) {
        if (bar->isVisible() && bar->ShowWhyOkCannotRun()) return true;
    }
    return false;
}

// True means the key is used up. False inside the frame lets the focused widget have it.
bool DraggableOverlay::HandleDialogKey(QWidget *focused, int key, Qt::KeyboardModifiers modifiers)
{
    if (!isVisible() || IsPopupOpen() || IsComboDropDownOpen(focused)) return false;
    if (IsTabKey(key)) {
        const bool backwards = key == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
        return HandleTabNavigation(focused, backwards);
    }
    if (IsEnterKey(key)) {
        if (AcceptsReturn(focused)) return false;
        if (IsDescendantOf(focused, this) && PressFocusedButton(focused)) return true;
        // Apply goes before OK: Enter applies while there is something to apply, and runs OK once
        // Apply cannot execute.
        if (TryExecuteDialogCommand(_applyCommand)) return true;
        if (TryExecuteDialogCommand(_okCommand)) return true;
        return ShowWhyOkCannotRun();
    }
    if (key == Qt::Key_Escape) return TryExecuteDialogCommand(_cancelCommand);
    return false;
}

void DraggableOverlay::OnCloseButtonClick()
{
    // Cancel steps in when the close command is missing or cannot execute, but not when it ran and
    // threw.
    if (!TryExecuteDialogCommand(_closeCommand)) TryExecuteDialogCommand(_cancelCommand);
}
