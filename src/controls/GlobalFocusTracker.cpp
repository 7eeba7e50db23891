/*
 * Watches the focus and key events of the whole application and keeps a settled record of the
 * control the user is in. OnGotFocus gathers a burst of FocusIn events into one pending candidate
 * and posts a single pass; ProcessPending maps the candidate to a visible control, lets the rule
 * engine redirect it and writes the current and last element and the method. The public getters
 * for these run a pending pass first. OnKeyPress moves the focus between tool bar, header and
 * grid, directly or through the same rules, and shares the latches in _state with that pass.
 */
#include "controls/GlobalFocusTracker.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QTabBar>
#include <QWidget>

#include <climits>

#include "controls/FocusChangeContext.h"
#include "controls/FocusElements.h"
#include "controls/FocusHelpers.h"
#include "controls/FocusRuleEngine.h"
#include "controls/KeyOverrideContext.h"
#include "controls/ModalFocusScope.h"
#include "controls/TreeDataGridFocusHelper.h"
#include "core/General.h"
#include "mvvm/UiDispatcher.h"

namespace {

using Mask = General::TraceMask;

QString Bool(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString TypeName(const QWidget *widget)
{
    return widget ? QString::fromLatin1(widget->metaObject()->className()) : QStringLiteral("null");
}

QString MethodName(NavigationMethod method)
{
    switch (method) {
    case NavigationMethod::Tab:
        return QStringLiteral("Tab");
    case NavigationMethod::Directional:
        return QStringLiteral("Directional");
    case NavigationMethod::Pointer:
        return QStringLiteral("Pointer");
    default:
        return QStringLiteral("Unspecified");
    }
}

// Both Tab reasons give the same method, since the direction is kept apart in IsBackwardTabActive.
// Reasons such as a shortcut or a popup end as Unspecified unless FocusControl left a note.
NavigationMethod MethodFromReason(Qt::FocusReason reason)
{
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        return NavigationMethod::Tab;
    case Qt::MouseFocusReason:
        return NavigationMethod::Pointer;
    default:
        return NavigationMethod::Unspecified;
    }
}

// Qt names its own sub-widgets "qt_..."; the tab bar and the grids are what the user sees.
bool IsInternalPart(const QWidget *widget)
{
    // These are let through before their names are looked at: the bar inside a QTabWidget is
    // called qt_tabwidget_tabbar and would otherwise count as internal.
    if (!widget || qobject_cast<const QTabBar *>(widget) || TreeDataGridFocusHelper::IsTreeDataGrid(widget))
        return false;
    return GlobalFocusTracker::IsInternalTemplatePartName(widget->objectName());
}

// Layout containers, and the shell's tool bar as a whole, are never what the user focused.
bool IsLowValueContainer(const QWidget *widget)
{
    return GlobalFocusTracker::IsLowValueContainerTypeName(TypeName(widget)) ||
           FocusElements::Is(widget, FocusElements::MainIconToolbar);
}

bool IsMeaningfulNamed(const QWidget *widget)
{
    return widget && !widget->objectName().trimmed().isEmpty() && !IsInternalPart(widget) &&
           !IsLowValueContainer(widget);
}

// Starts at the parent, so the widget itself is never returned; nullptr when no ancestor
// qualifies.
QWidget *MeaningfulAncestor(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (IsMeaningfulNamed(w)) return w;
    }
    return nullptr;
}

// From a focused inner part to the control the user sees.
QWidget *MapToLogicalNamedElement(QWidget *candidate)
{
    if (!candidate) return nullptr;
    // The line edit qt_spinbox_lineedit in a spin box named "zoom" becomes "zoom". Without a named
    // owner the checks below go on, and in the end the part stands for itself.
    if (IsInternalPart(candidate)) {
        if (QWidget *owner = MeaningfulAncestor(candidate)) return owner;
    }
    if (IsMeaningfulNamed(candidate)) return candidate;
    // An unnamed grid or tab bar stands for itself; looking for an ancestor would lose it to some
    // named page or window around it.
    if (TreeDataGridFocusHelper::IsTreeDataGrid(candidate) || qobject_cast<QTabBar *>(candidate))
        return candidate;
    if (QWidget *owner = MeaningfulAncestor(candidate)) return owner;
    return candidate;
}

bool HasKeyboardFocus(const QWidget *widget)
{
    return widget && FocusHelpers::FocusedWidgetOf(widget) == widget;
}

// A null gives way to the other. Otherwise b wins only if it really holds the focus in its window,
// so a stays in doubtful cases.
QWidget *ChooseBetterCandidate(QWidget *a, QWidget *b)
{
    if (!b || b == a) return a;
    if (!a) return b;
    return HasKeyboardFocus(b) ? b : a;
}

// Arrow keys can carry KeypadModifier, on the keypad and on macOS; left in, it would make a plain
// Up look like a key with a modifier.
Qt::KeyboardModifiers HeldModifiers(const QKeyEvent *event)
{
    return event->modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
}

QTabBar *HeaderOf(const QWidget *widget)
{
    QWidget *window = FocusHelpers::MainWindowOf(widget);
    return window ? FocusHelpers::TryGetSelectedTabItem(window) : nullptr;
}

} // namespace

// INT_MIN lies below the score of any real widget, so the first candidate of a burst is taken
// however low it scores.
GlobalFocusTracker::GlobalFocusTracker() : _pendingScore(INT_MIN), _engine(FocusRuleEngine::CreateDefault())
{
}

GlobalFocusTracker::~GlobalFocusTracker() = default;

GlobalFocusTracker &GlobalFocusTracker::Instance()
{
    // Lives as long as the process; the application removes its filters when it goes.
    static GlobalFocusTracker *tracker = new GlobalFocusTracker;
    return *tracker;
}

void GlobalFocusTracker::Initialize()
{
    GlobalFocusTracker &self = Instance();
    // Without an application object nothing is marked, so a later call can still install the
    // filter; once installed, further calls do nothing.
    if (self._initialized || !qApp) return;
    self._initialized = true;
    qApp->installEventFilter(&self);
}

bool GlobalFocusTracker::IsInitialized()
{
    return Instance()._initialized;
}

// With a change pending, this read runs the focus rules and can itself move the focus; the posted
// pass then finds nothing left to do.
QWidget *GlobalFocusTracker::CurrentFocused()
{
    ProcessPendingFocusChange();
    return Instance()._current;
}

QWidget *GlobalFocusTracker::LastFocused()
{
    ProcessPendingFocusChange();
    return Instance()._last;
}

NavigationMethod GlobalFocusTracker::CurrentNavigationMethod()
{
    ProcessPendingFocusChange();
    return Instance()._currentNavigationMethod;
}

FocusOverrideState &GlobalFocusTracker::State()
{
    return Instance()._state;
}

void GlobalFocusTracker::PushFocus()
{
    GlobalFocusTracker &self = Instance();
    ProcessPendingFocusChange();
    // The widget Qt reports is exact; the recorded one may be a named owner of it.
    QWidget *focused = QApplication::focusWidget();
    if (!focused) focused = self._current;
    // A null is pushed too, so that each PushFocus keeps its matching PopFocus. The entry turns
    // null if the widget is destroyed meanwhile.
    self._focusStack.emplace_back(focused);
    General::DoTrace(Mask::FocusChange, [focused] {
        return QStringLiteral("[GFT] Pushed focus: ") + GetElementDebugName(focused);
    });
}

void GlobalFocusTracker::PopFocus()
{
    GlobalFocusTracker &self = Instance();
    if (self._focusStack.empty()) return;
    QPointer<QWidget> element = self._focusStack.back();
    self._focusStack.pop_back();
    General::DoTrace(Mask::FocusChange, [element] {
        return QStringLiteral("[GFT] Popped focus: ") + GetElementDebugName(element);
    });
    // The entry is already off the stack, so a widget that can no longer take the focus is skipped
    // without upsetting the nesting.
    if (!element || !element->isVisible() || element->focusPolicy() == Qt::NoFocus || !element->isEnabled())
        return;
    // A tool bar button that had the focus when it was pushed does not get it back; the selected
    // tab header does. With no usable header the button is restored like any other widget.
    if (FocusHelpers::IsWithinIconToolbar(element)) {
        if (QTabBar *header = HeaderOf(element)) {
            FocusHelpers::FocusControl(header, NavigationMethod::Tab);
            General::DoTrace(Mask::FocusChange,
                             "[GFT] PopFocus redirected to selected tab after toolbar launch");
            return;
        }
    }
    // Set before the focus moves, because the pass that settles the move reads it: returning to a
    // widget must not change the grid's selection. It stays set until a pass records a different
    // element.
    self._suppressNextSelectionSync = true;
    FocusHelpers::FocusControl(element, NavigationMethod::Unspecified);
    General::DoTrace(Mask::FocusChange, [element] {
        return QStringLiteral("[GFT] Restored focus to: ") + GetElementDebugName(element);
    });
}

int GlobalFocusTracker::FocusStackDepth()
{
    return static_cast<int>(Instance()._focusStack.size());
}

// While the latch holds and the header is the recorded element, a pass would start from the header
// instead of the widget that just got the focus.
void GlobalFocusTracker::ReleaseStickyHeaderLatchForModal()
{
    FocusOverrideState &state = Instance()._state;
    state.HoldHeaderOnce = false;
    state.ForceStickHeaderOnce = false;
    General::DoTrace(Mask::FocusChangeDetail, "[GFT] StickyHeader latch cleared by modal request");
}

void GlobalFocusTracker::RestoreFocusToGrid(QWidget *mainWindow, bool forceGridFocus)
{
    if (!mainWindow) return;
    General::DoTrace(Mask::FocusChangeDetail, [forceGridFocus] {
        return QStringLiteral("[GFT] RestoreFocusToGrid called (forceGridFocus=") + Bool(forceGridFocus) +
               QStringLiteral(")");
    });
    QPointer<QWidget> window = mainWindow;
    // The grid is looked up when the posted work runs, so a tab switched in between counts. The
    // window may be gone by then, hence the QPointer.
    UiDispatcher::Post(
        DispatcherPriority::Input,
        [window, forceGridFocus] {
            QAbstractItemView *grid = TreeDataGridFocusHelper::AsGrid(TryFindSelectedTabContentGrid(window));
            if (!grid) return;
            int preferred = -1;
            const bool found = TreeDataGridFocusHelper::TryGetPreferredTreeDataGridRowIndex(grid, preferred);
            // With forceGridFocus the grid is focused even if no preferred row was found; without
            // it that case goes to the header.
            if (forceGridFocus || found) {
                General::DoTrace(Mask::FocusChangeDetail, [forceGridFocus, preferred] {
                    return QStringLiteral("[GFT] RestoreFocusToGrid: focusing grid via ") +
                           (forceGridFocus ? QStringLiteral("forceGridFocus") : QStringLiteral("selection")) +
                           QStringLiteral(" (index=") + QString::number(preferred) + QStringLiteral(")");
                });
                TreeDataGridFocusHelper::TryFocusTreeDataGridCell(grid, preferred);
            } else if (QTabBar *header = FocusHelpers::TryGetSelectedTabItem(window)) {
                General::DoTrace(Mask::FocusChangeDetail,
                                 "[GFT] RestoreFocusToGrid: No selection, focusing TabItem");
                FocusHelpers::FocusControl(header, NavigationMethod::Directional);
            }
        },
        mainWindow);
}

// Runs the rules over a settled change and returns the candidate they leave, which may differ from
// the one passed in. They may also have moved the focus and set latches in the shared state.
QWidget *GlobalFocusTracker::ApplyFocusChangeOverrides(QWidget *previous, QWidget *candidate,
                                                       NavigationMethod method)
{
    QWidget *mainWindow = FocusHelpers::MainWindowOf(candidate);
    // The previous element decides only when there is no candidate. A candidate in another window
    // leaves mainWindow null, and then no header is found and the header rules stand aside.
    if (!mainWindow && !candidate) mainWindow = FocusHelpers::MainWindowOf(previous);
    FocusChangeContext context(previous, candidate, method, mainWindow, Instance()._state);
    Instance()._engine->ApplyRules(context);
    return context.CandidateElement();
}

QWidget *GlobalFocusTracker::TryFindSelectedTabContentGrid(QWidget *mainWindow)
{
    // A hidden or disabled current tab ends the search, so its page never yields a grid.
    if (!FocusHelpers::TryGetSelectedTabItem(mainWindow)) return nullptr;
    QWidget *page = FocusHelpers::SelectedTabPage(mainWindow);
    if (!page) return nullptr;
    if (QWidget *grid = TreeDataGridFocusHelper::TryFindUsableTreeDataGrid(page)) return grid;
    // Depth-first, in the order the page was built.
    std::vector<QWidget *> pending{page};
    while (!pending.empty()) {
        QWidget *w = pending.front();
        pending.erase(pending.begin());
        if (QWidget *grid = TreeDataGridFocusHelper::TryFindUsableTreeDataGrid(w)) return grid;
        std::vector<QWidget *> children;
        for (QObject *child : w->children()) {
            if (child->isWidgetType()) children.push_back(static_cast<QWidget *>(child));
        }
        // Inserting at the front is what makes the walk depth-first. With A and B pending and A
        // holding A1, taking A leaves A1, B; appending would give B, A1 and search level by level.
        pending.insert(pending.begin(), children.begin(), children.end());
    }
    return nullptr;
}

QString GlobalFocusTracker::GetElementDebugName(const QWidget *element)
{
    if (!element) return QStringLiteral("null");
    // A grid named "files" gives "files.TreeDataGridRow.r3" on row 3 and "files.TreeDataGridRow"
    // without a current row; an unnamed grid drops the prefix.
    if (const QAbstractItemView *grid = TreeDataGridFocusHelper::AsGrid(const_cast<QWidget *>(element))) {
        const int row = TreeDataGridFocusHelper::CurrentRowIndex(grid);
        const QString prefix =
            grid->objectName().isEmpty() ? QString() : grid->objectName() + QLatin1Char('.');
        if (row < 0) return prefix + QStringLiteral("TreeDataGridRow");
        return prefix + QStringLiteral("TreeDataGridRow.r") + QString::number(row);
    }
    if (!element->objectName().trimmed().isEmpty() && !IsInternalPart(element)) return element->objectName();
    // An unnamed or internal widget borrows the name of its nearest named ancestor; the class name
    // is the last resort.
    for (const QWidget *w = element->parentWidget(); w; w = w->parentWidget()) {
        if (!w->objectName().trimmed().isEmpty() && !IsInternalPart(w)) return w->objectName();
    }
    return TypeName(element);
}

// Ranks the widgets of one burst; the depth mostly breaks ties, in favour of the inner one. A
// named, focusable, visible and enabled button with six ancestors scores 6 + 2000 + 1200 + 50 + 25
// = 3281; a grid in the same state with five ancestors scores 5 + 3275 + 10000 = 13280.
int GlobalFocusTracker::ScoreCandidate(const QWidget *element)
{
    if (!element) return INT_MIN;
    int score = 0;
    for (const QWidget *w = element->parentWidget(); w; w = w->parentWidget())
        ++score;
    const QString name = element->objectName();
    if (!name.trimmed().isEmpty()) score += IsInternalPart(element) ? -1500 : 2000;
    score += element->focusPolicy() != Qt::NoFocus ? 1200 : -300;
    if (element->isVisible()) score += 50;
    if (element->isEnabled()) score += 25;
    if (IsLowValueContainer(element)) score -= 3000;
    if (TreeDataGridFocusHelper::IsTreeDataGrid(element)) score += 10000;
    return score;
}

// The listed names must match exactly, so a QFrame subclass with its own meta-object is no
// container; the two fragments match anywhere in the name. A subclass without Q_OBJECT reports its
// base class and is judged as that.
bool GlobalFocusTracker::IsLowValueContainerTypeName(const QString &typeName)
{
    if (typeName.trimmed().isEmpty()) return false;
    static const QStringList containers{
        QStringLiteral("QWidget"),    QStringLiteral("QFrame"),      QStringLiteral("QStackedWidget"),
        QStringLiteral("QTabWidget"), QStringLiteral("QScrollArea"), QStringLiteral("QSplitter"),
    };
    return containers.contains(typeName) || typeName.contains(QLatin1String("Presenter")) ||
           typeName.contains(QLatin1String("ScrollViewer"));
}

// The first three markers count only at the start and the last two anywhere, case-sensitive:
// "qt_scrollarea_viewport" and "MyColumnHeaders" are internal, "OuterInner" is not. An empty or
// blank name is not internal.
bool GlobalFocusTracker::IsInternalTemplatePartName(const QString &name)
{
    if (name.trimmed().isEmpty()) return false;
    return name.startsWith(QLatin1String("PART_")) || name.startsWith(QLatin1String("qt_")) ||
           name.startsWith(QLatin1String("Inner")) || name.contains(QLatin1String("CellsPresenter")) ||
           name.contains(QLatin1String("ColumnHeaders"));
}

// Leaves the event filter installed. A pass that is still posted does no harm to the new state,
// since it returns at once when _coalesceScheduled is false.
void GlobalFocusTracker::ResetForTests()
{
    GlobalFocusTracker &self = Instance();
    self._current = nullptr;
    self._last = nullptr;
    self._focusStack.clear();
    TreeDataGridFocusHelper::ForgetLastFocusedRows();
    self._suppressNextSelectionSync = false;
    self._pendingCandidate = nullptr;
    self._pendingScore = INT_MIN;
    self._pendingMethod = NavigationMethod::Unspecified;
    self._coalesceScheduled = false;
    self._lastEventWidget = nullptr;
    self._state = FocusOverrideState();
    self._currentNavigationMethod = NavigationMethod::Unspecified;
}

bool GlobalFocusTracker::eventFilter(QObject *watched, QEvent *event)
{
    // An application-wide filter also sees events for objects that are not widgets, such as
    // windows and timers; the cast below holds only for widgets.
    if (!watched->isWidgetType()) return false;
    auto *widget = static_cast<QWidget *>(watched);
    // Exceptions never leave an event filter.
    try {
        switch (event->type()) {
        case QEvent::FocusIn:
            OnGotFocus(widget, static_cast<QFocusEvent *>(event)->reason());
            // False lets the widget receive its own FocusIn; the tracker only takes note.
            return false;
        case QEvent::FocusOut:
            // Arrow keys move within a grid without focus changes: its row is kept when it is left.
            if (TreeDataGridFocusHelper::IsTreeDataGrid(widget))
                TreeDataGridFocusHelper::SetLastFocusedRowForGrid(
                    widget->objectName(), TreeDataGridFocusHelper::CurrentRowIndex(widget));
            return false;
        case QEvent::KeyPress:
            // Once per key press, where Qt delivers it first; not again as it travels to the parents.
            if (widget != QApplication::focusWidget()) return false;
            // True stops the key here, so neither the widget nor its parents see it.
            return OnKeyPress(widget, static_cast<QKeyEvent *>(event));
        default:
            return false;
        }
    } catch (...) {
        // The event goes on to the widget as if nothing had watched it.
        return false;
    }
}

void GlobalFocusTracker::OnGotFocus(QWidget *element, Qt::FocusReason reason)
{
    // Asked before the element is replaced by its owner and before any early return: the note
    // names the exact widget, and it has to be used up even if this arrival is ignored.
    const NavigationMethod method =
        FocusHelpers::TakeRequestedNavigationMethod(element, MethodFromReason(reason));

    if (IsLowValueContainer(element)) return;
    // An inner part counts as the control that owns it.
    if (IsInternalPart(element)) {
        element = MeaningfulAncestor(element);
        // An internal part without a named owner is dropped and leaves the pending candidate
        // untouched.
        if (!element) return;
    }
    General::DoTrace(Mask::FocusChangeDetail, [element] {
        return QStringLiteral("[GFT] GotFocus on ") + TypeName(element) + QStringLiteral(" (") +
               element->objectName() + QStringLiteral(")");
    });

    // Kept apart from the best-scored candidate, so the pass can tell which widget got the focus
    // last and by which method.
    _lastEventWidget = element;
    _lastEventMethod = method;
    const int score = ScoreCandidate(element);
    // The highest score wins, and on a tie the earlier widget stays. A grid with 13280 followed by
    // a button with 3281 leaves the grid pending; the pass then compares it with the real focus.
    if (score > _pendingScore) {
        _pendingCandidate = element;
        _pendingScore = score;
        _pendingMethod = method;
    }
    // One pass is enough for the burst; later arrivals only update the fields above.
    if (_coalesceScheduled) return;
    _coalesceScheduled = true;
    General::DoTrace(Mask::FocusChangeDetail, "[GFT] Scheduling coalesced ProcessPendingFocusChange");
    // Posted rather than called, so the rest of the burst can arrive before the pass looks at it.
    UiDispatcher::Post(
        DispatcherPriority::Background, [this] { ProcessPending(); }, this);
}

void GlobalFocusTracker::ProcessPendingFocusChange()
{
    Instance().ProcessPending();
}

void GlobalFocusTracker::ProcessPending()
{
    // Run at most once per burst: a reader of the recorded focus may have settled it already.
    if (!_coalesceScheduled) return;
    QWidget *rawCandidate = _pendingCandidate;
    NavigationMethod nav = _pendingMethod;
    // Cleared before the rules run: a rule that calls FocusControl sends a FocusIn straight back
    // into OnGotFocus, which starts a new burst here. Clearing afterwards would wipe that burst
    // out.
    _pendingCandidate = nullptr;
    _pendingScore = INT_MIN;
    _pendingMethod = NavigationMethod::Unspecified;
    _coalesceScheduled = false;
    QWidget *lastEventWidget = _lastEventWidget;
    const NavigationMethod lastEventMethod = _lastEventMethod;
    _lastEventWidget = nullptr;

    try {
        General::DoTrace(Mask::FocusChangeDetail, [this] {
            return QStringLiteral("[GFT] Running ProcessPendingFocusChange\n[GFT] State before coalesce: "
                                  "HoldHeaderOnce=") +
                   Bool(_state.HoldHeaderOnce) + QStringLiteral(", ForceStickHeaderOnce=") +
                   Bool(_state.ForceStickHeaderOnce) + QStringLiteral(", Prev=") +
                   GetElementDebugName(_current);
        });
        // The latch works only while a tab bar is the recorded element, so the pass that first
        // brings the focus to the header is not affected.
        if ((_state.HoldHeaderOnce || _state.ForceStickHeaderOnce) &&
            qobject_cast<QTabBar *>(_current.data())) {
            if (FocusHelpers::IsWithinModalOverlay(rawCandidate)) {
                General::DoTrace(Mask::FocusChangeDetail,
                                 "[GFT] StickyHeader latch released for modal focus candidate");
                // A dialog must get its focus, so the latch is given up for good and not just for
                // this pass.
                _state.HoldHeaderOnce = false;
                _state.ForceStickHeaderOnce = false;
            } else {
                General::DoTrace(
                    Mask::FocusChangeDetail,
                    "[GFT] StickyHeader latch active: keeping SelectedTabItem as candidate during "
                    "this cycle");
                // The latch stays set; the next key press or a dialog ends it.
                rawCandidate = _current;
            }
        }
        QWidget *fmFocused = rawCandidate ? FocusHelpers::FocusedWidgetOf(rawCandidate) : nullptr;
        // The best score may belong to a widget that has lost the focus again, so the real focus
        // holder of that window takes precedence.
        rawCandidate = ChooseBetterCandidate(rawCandidate, fmFocused);
        // The focus really went elsewhere later in the burst: that move's method is the one that counts.
        if (rawCandidate && rawCandidate == lastEventWidget) nav = lastEventMethod;

        QWidget *previous = _current;
        // Mapped before the rules, which compare registered elements, grids and the header, not
        // their inner parts.
        QWidget *newlyFocused = MapToLogicalNamedElement(rawCandidate);
        newlyFocused = ApplyFocusChangeOverrides(previous, newlyFocused, nav);
        if (newlyFocused) {
            // A rule may have moved the focus or changed only the candidate, so the real focus is
            // read once more and wins if it lies elsewhere.
            QWidget *really = FocusHelpers::FocusedWidgetOf(newlyFocused);
            if (really && really != newlyFocused)
                newlyFocused = ChooseBetterCandidate(newlyFocused, MapToLogicalNamedElement(really));
        }

        // Last element, method and the suppression flag stay as they are: a move between two inner
        // parts of one control is no change.
        if (newlyFocused == previous) {
            General::DoTrace(Mask::FocusChangeDetail,
                             QStringLiteral("[GFT] No change in focused identity \u2014 skipping."));
        } else {
            _last = previous;
            _current = newlyFocused;
            _currentNavigationMethod = nav;
            if (_suppressNextSelectionSync) {
                // Used up by the first recorded change after PopFocus; later changes sync the
                // selection again.
                _suppressNextSelectionSync = false;
                General::DoTrace(Mask::FocusChange,
                                 QStringLiteral("[GFT] TrySyncSelectionToFocusedElement skipped "
                                                "\u2014 suppressed after PopFocus"));
            } else {
                // Gets the widget that really holds the focus, since the mapping may have put a
                // named owner in its place.
                TreeDataGridFocusHelper::TrySyncSelectionToFocusedElement(fmFocused ? fmFocused
                                                                                    : rawCandidate);
            }
            General::DoTrace(Mask::FocusChange, [newlyFocused, nav] {
                return QStringLiteral("[GFT] Focus changed to ") + GetElementDebugName(newlyFocused) +
                       QStringLiteral(", method: ") + MethodName(nav);
            });
        }
    } catch (...) {
        // A failed pass leaves the recorded focus as it was.
    }
    // Reached after a failed or unchanged pass as well. A Tab press counts for one pass; a
    // leftover backward flag would keep the tool bar rule from acting on a later forward move.
    _state.ClearPendingNavigation();
}

bool GlobalFocusTracker::ShouldSkipGlobalKeyOverrides(QWidget *source) const
{
    // Keys in and beneath an open dialog are the dialog frame's.
    ModalFocusScope *top = ModalFocusScope::CurrentActive();
    // An active scope whose frame is not visible does not block the keys of the main window.
    if (!top || !top->ScopeWidget()->isVisible()) return false;
    // The second test covers widgets beneath the dialog in the same window; widgets in another
    // window keep their overrides.
    return FocusHelpers::IsWithinModalOverlay(source) || top->ScopeWidget()->window() == source->window();
}

bool GlobalFocusTracker::OnKeyPress(QWidget *source, QKeyEvent *event)
{
    // Cleared before any return, so whatever key is pressed ends the hold on the header; the
    // branches below set it anew where they need it.
    _state.HoldHeaderOnce = false;
    _state.ForceStickHeaderOnce = false;
    // An open menu or combo box list handles its own keys.
    if (ShouldSkipGlobalKeyOverrides(source) || QApplication::activePopupWidget()) return false;

    const int key = event->key();
    const Qt::KeyboardModifiers held = HeldModifiers(event);
    QTabBar *header = HeaderOf(source);

    if (key == Qt::Key_Up) {
        _state.ClearPendingNavigation();
        // Only a plain Up on row 0 leaves the grid; on row 3, or with Shift held, the grid gets
        // the key.
        if (held != Qt::NoModifier || !header || TreeDataGridFocusHelper::CurrentRowIndex(source) != 0)
            return false;
        General::DoTrace(Mask::FocusChangeDetail,
                         "[GFT] Up arrow from first TreeDataGrid row -> focusing tab header");
        FocusHelpers::FocusControl(header, NavigationMethod::Directional);
        // Set after the clearing above, so it holds the header through the focus changes that
        // follow until the next key.
        _state.HoldHeaderOnce = true;
        return true;
    }

    if (key == Qt::Key_Down) {
        _state.ClearPendingNavigation();
        if (header && source == header) {
            // The key is swallowed only if a cell really got the focus; without a usable grid the
            // tab bar receives it.
            if (QWidget *grid = TryFindSelectedTabContentGrid(FocusHelpers::MainWindowOf(source)))
                return TreeDataGridFocusHelper::TryFocusFirstTreeDataGridCell(grid);
            return false;
        }
        // A grid without a current cell does not move on its own.
        auto *grid = TreeDataGridFocusHelper::AsGrid(source);
        // True swallows the key for a grid without a current cell; with one, the grid handles it.
        return grid && !grid->currentIndex().isValid();
    }

    if (key != Qt::Key_Tab && key != Qt::Key_Backtab) {
        // A different key ends a pending Tab, so the next focus change is not read as its result.
        _state.ClearPendingNavigation();
        return false;
    }

    // Shift+Tab normally arrives as Key_Backtab, but Key_Tab with Shift held is taken the same
    // way.
    const bool shift = key == Qt::Key_Backtab || (held & Qt::ShiftModifier);
    const bool otherModifier = (held & ~Qt::ShiftModifier) != Qt::NoModifier;
    // Ctrl+Tab leaves ControlModifier after Shift is masked out and passes through, so the tab
    // widget can switch pages with it.
    if (otherModifier) {
        _state.ClearPendingNavigation();
        return false;
    }
    QWidget *mainWindow = FocusHelpers::MainWindowOf(source);
    QAbstractItemView *pageGrid = TreeDataGridFocusHelper::AsGrid(TryFindSelectedTabContentGrid(mainWindow));

    // Shift+Tab in a grid returns to the tab header (the grid itself would move between cells).
    if (shift && header && TreeDataGridFocusHelper::IsTreeDataGrid(source)) {
        General::DoTrace(Mask::FocusChangeDetail,
                         "[GFT] Tunnel: Shift+Tab from Grid Cell -> Focusing TabItem (Deferred)");
        // The header may be destroyed before the posted work runs.
        QPointer<QTabBar> target = header;
        UiDispatcher::Post(
            [target] {
                if (!target) return;
                FocusHelpers::FocusControl(target, NavigationMethod::Tab);
                FocusOverrideState &state = Instance()._state;
                state.ClearPendingNavigation();
                // The header has the focus by now; the latch keeps later focus changes from
                // starting at the grid again.
                state.HoldHeaderOnce = true;
            },
            header);
        // Set at once, while the focus move waits: a pass that runs in between sees a backward
        // Tab, and the posted work clears both flags.
        _state.HasPendingTabNavigation = true;
        _state.IsBackwardTabActive = true;
        return true;
    }

    if (!shift && header && source == header && pageGrid) {
        int preferred = -1;
        // The row is chosen now and focused later. Whatever the lookup leaves in preferred is
        // passed on, -1 if it sets nothing.
        TreeDataGridFocusHelper::TryGetPreferredTreeDataGridRowIndex(pageGrid, preferred);
        General::DoTrace(Mask::FocusChangeDetail, [preferred] {
            return QStringLiteral("[GFT] Tab from selected tab header -> scheduling TreeDataGrid row focus "
                                  "(preferredRow=") +
                   QString::number(preferred) + QStringLiteral(")");
        });
        QPointer<QAbstractItemView> grid = pageGrid;
        UiDispatcher::Post(
            DispatcherPriority::Input,
            [grid, preferred] {
                if (grid)
                    TreeDataGridFocusHelper::TryFocusTreeDataGridRowAt(grid, preferred,
                                                                       NavigationMethod::Tab);
            },
            pageGrid);
        // The posted work names its target itself, so no pending Tab is left for a later focus
        // change.
        _state.ClearPendingNavigation();
        return true;
    }

    // Set before the rules and kept if none handles the key: Qt then moves the focus in its tab
    // order, and the pass for that change still sees the direction.
    _state.HasPendingTabNavigation = true;
    _state.IsBackwardTabActive = shift;
    General::DoTrace(Mask::FocusChangeDetail, [key, source] {
        return QStringLiteral("[GFT] Applying rules for KeyDown (Key=") + QString::number(key) +
               QStringLiteral(", Source=") + GetElementDebugName(source) + QStringLiteral(")");
    });
    KeyOverrideContext context(source, event, _state,
                               shift ? FocusNavigationDirection::Backward
                                     : FocusNavigationDirection::Forward);
    _engine->ApplyRules(context);
    // False leaves the press to Qt's normal Tab handling; true means a rule has already moved the
    // focus, and a second move must not follow.
    return context.IsHandled();
}
