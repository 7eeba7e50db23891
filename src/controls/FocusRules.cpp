/*
 * Decides where the focus goes at the fixed stations between tool bar, tab header, grid and
 * dialog. The rules for key presses look at the current element, move the focus and mark the
 * context handled, which swallows the key. The rules for focus changes compare the previous
 * element with the candidate and replace the candidate; of these only the modal rule marks the
 * context handled, so after the others the run goes on with the new candidate. TryHandle returns
 * true just when the rule acted, and a missing target makes it stand aside.
 */
#include "controls/FocusRules.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QTabBar>
#include <QWidget>

#include "controls/FocusElements.h"
#include "controls/FocusHelpers.h"
#include "controls/FocusOverrideContext.h"
#include "controls/ModalFocusScope.h"
#include "controls/TreeDataGridFocusHelper.h"
#include "core/General.h"

namespace {

bool IsKey(const FocusOverrideContext &context)
{
    return context.Trigger() == FocusOverrideTrigger::KeyDown;
}

bool IsFocusChange(const FocusOverrideContext &context)
{
    return context.Trigger() == FocusOverrideTrigger::FocusChange;
}

// A grid that has the focus but stands on no selected cell.
bool IsGridAsWhole(const QWidget *widget)
{
    return TreeDataGridFocusHelper::IsTreeDataGrid(widget) &&
           !TreeDataGridFocusHelper::HasFocusedCell(widget);
}

QTabBar *Header(const FocusOverrideContext &context)
{
    return context.MainWindow() ? FocusHelpers::TryGetSelectedTabItem(context.MainWindow()) : nullptr;
}

bool IsHeader(const FocusOverrideContext &context, const QWidget *widget)
{
    QTabBar *header = Header(context);
    // Without the first test a null widget would count as the header whenever there is no header.
    return header && widget == header;
}

// Rules 4 and 5 leave dialogs and mouse clicks alone.
bool IsSkipped(const FocusOverrideContext &context)
{
    return ModalFocusScope::IsAnyActive() || FocusHelpers::IsWithinModalOverlay(context.CandidateElement()) ||
           context.NavigationMethod() == NavigationMethod::Pointer;
}

QString NameOr(const QWidget *widget, const QString &fallback)
{
    return widget && !widget->objectName().isEmpty() ? widget->objectName() : fallback;
}

} // namespace

bool PreventFocusEscapeFromModalRule::TryHandle(FocusOverrideContext &context)
{
    // Limited to Tab, so a mouse click or a move made by code is not pulled back into the dialog.
    if (!IsFocusChange(context) || context.NavigationMethod() != NavigationMethod::Tab ||
        !ModalFocusScope::IsAnyActive())
        return false;
    ModalFocusScope *active = ModalFocusScope::CurrentActive();
    QWidget *candidate = context.CandidateElement();
    if (!active || FocusHelpers::IsWithinModalOverlay(candidate)) return false;
    QWidget *target = FocusHelpers::FindFocusTargetInOverlay(active);
    if (!target) return false;
    General::DoTrace(General::TraceMask::FocusChangeDetail, [candidate, target] {
        return QStringLiteral("[GFT] PreventFocusEscapeFromModalRule: Redirecting Tab focus from ") +
               NameOr(candidate, QStringLiteral("unknown")) + QStringLiteral(" back to ") +
               NameOr(target, QStringLiteral("overlay element"));
    });
    // The move itself raises a FocusIn that a later pass settles; replacing the candidate as well
    // lets the current pass record the target at once.
    FocusHelpers::FocusControl(target, NavigationMethod::Tab);
    context.SetCandidateElement(target);
    context.MarkHandled();
    return true;
}

bool TabFromSettingsToHeaderRule::TryHandle(FocusOverrideContext &context)
{
    if (!IsKey(context) || context.Direction() != FocusNavigationDirection::Forward ||
        context.HasAdditionalModifiers() ||
        !FocusElements::Is(context.CurrentElement(), FocusElements::SettingsButton))
        return false;
    QTabBar *header = Header(context);
    if (!header) return false;
    FocusHelpers::FocusControl(header, NavigationMethod::Directional);
    // The tracker clears the latch at the start of each key press, so setting it here covers the
    // focus changes up to the next key.
    context.State().HoldHeaderOnce = true;
    context.MarkHandled();
    return true;
}

bool FocusChangeFromToolbarToHeaderRule::TryHandle(FocusOverrideContext &context)
{
    // The backward flag excludes Shift+Tab, which leaves the tool bar in the other direction and
    // must not be sent forward to the header.
    if (!IsFocusChange(context) || context.State().IsBackwardTabActive ||
        !FocusHelpers::IsWithinIconToolbar(context.PreviousElement()) ||
        FocusHelpers::IsWithinIconToolbar(context.CandidateElement()) || IsSkipped(context))
        return false;
    QTabBar *header = Header(context);
    if (!header) return false;
    FocusHelpers::FocusControl(header, NavigationMethod::Directional);
    context.SetCandidateElement(header);
    context.State().HoldHeaderOnce = true;
    // Not marked handled, so the later rules still run. HoldHeaderOnceRule then stands aside,
    // because the previous element is in the tool bar and not the header.
    return true;
}

bool HoldHeaderOnceRule::TryHandle(FocusOverrideContext &context)
{
    if (!IsFocusChange(context) || context.HasAdditionalModifiers() || !context.State().HoldHeaderOnce)
        return false;
    QTabBar *header = Header(context);
    QWidget *candidate = context.CandidateElement();
    if (!header || context.PreviousElement() != header || !candidate) return false;
    // Only a grid or the tab widget itself gives way to the header; another control that got the
    // focus keeps it.
    if (!TreeDataGridFocusHelper::IsTreeDataGrid(candidate) &&
        !FocusElements::Is(candidate, FocusElements::Tabs))
        return false;
    if (IsSkipped(context)) return false;
    // Replaces the candidate without moving the focus.
    context.SetCandidateElement(header);
    return true;
}

bool RedirectGridToFirstCellRule::TryHandle(FocusOverrideContext &context)
{
    if (!IsFocusChange(context) || context.HasAdditionalModifiers()) return false;
    QWidget *previous = context.PreviousElement();
    // Moves from the tool bar or the header are left to the rules above and to the tracker's key
    // handling, so that the grid does not take the focus from the header.
    if (previous && (FocusHelpers::IsWithinIconToolbar(previous) || IsHeader(context, previous)))
        return false;
    QWidget *candidate = context.CandidateElement();
    if (!IsGridAsWhole(candidate)) return false;
    QAbstractItemView *grid = TreeDataGridFocusHelper::AsGrid(candidate);
    int row = -1;
    // The result is not tested: the row goes on as it stands, and the rule ends if the grid cannot
    // be focused there.
    TreeDataGridFocusHelper::TryGetPreferredTreeDataGridRowIndex(grid, row);
    if (!TreeDataGridFocusHelper::TryFocusTreeDataGridRowAt(grid, row, NavigationMethod::Tab)) return false;
    context.SetCandidateElement(grid);
    return true;
}

bool ShiftTabFromGridToHeaderRule::TryHandle(FocusOverrideContext &context)
{
    // The focus has left the grid by now, so the test is on the previous element; the candidate
    // may be anything and is replaced by the header.
    if (!IsFocusChange(context) || context.Direction() != FocusNavigationDirection::Backward ||
        context.HasAdditionalModifiers() ||
        !TreeDataGridFocusHelper::IsTreeDataGrid(context.PreviousElement()))
        return false;
    QTabBar *header = Header(context);
    if (!header) return false;
    FocusHelpers::FocusControl(header, NavigationMethod::Tab);
    context.SetCandidateElement(header);
    return true;
}

bool ShiftTabFromHeaderToSettingsRule::TryHandle(FocusOverrideContext &context)
{
    if (!IsKey(context) || context.Direction() != FocusNavigationDirection::Backward ||
        context.HasAdditionalModifiers() || !context.MainWindow() ||
        !IsHeader(context, context.CurrentElement()))
        return false;
    QWidget *button = FocusHelpers::TryFindSettingsButton(context.MainWindow());
    if (!button) return false;
    // The header latch is not set here, since it would make the next pass start from the header,
    // the element being left.
    FocusHelpers::FocusControl(button, NavigationMethod::Tab);
    context.MarkHandled();
    return true;
}

bool ShiftTabFromStartTabToHeaderRule::TryHandle(FocusOverrideContext &context)
{
    // Acts on the key press, before Qt picks the previous widget in its own tab order.
    if (!IsKey(context) || context.Direction() != FocusNavigationDirection::Backward ||
        context.HasAdditionalModifiers() ||
        !FocusElements::Is(context.CurrentElement(), FocusElements::StartTabOpenFileButton))
        return false;
    QTabBar *header = Header(context);
    if (!header) return false;
    FocusHelpers::FocusControl(header, NavigationMethod::Directional);
    context.MarkHandled();
    return true;
}
