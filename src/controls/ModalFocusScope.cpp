/*
 * Keeps one process-wide list of raw scope pointers, sorted by stack order with the top at the
 * back. Frames add and remove themselves, and the queries only read the list.
 */
#include "controls/ModalFocusScope.h"

#include <QWidget>

#include <algorithm>

namespace {

std::vector<ModalFocusScope *> &StackList()
{
    static std::vector<ModalFocusScope *> stack;
    return stack;
}

} // namespace

ModalFocusScope::~ModalFocusScope()
{
    // Removing an absent scope does nothing, so this also suits a frame that has already left, and
    // no dangling pointer stays behind.
    LeaveModalStack();
}

ModalFocusScope *ModalFocusScope::CurrentActive()
{
    const auto &stack = StackList();
    return stack.empty() ? nullptr : stack.back();
}

bool ModalFocusScope::IsAnyActive()
{
    return !StackList().empty();
}

const std::vector<ModalFocusScope *> &ModalFocusScope::Stack()
{
    return StackList();
}

// Walks up the parents and checks visibility directly, without consulting the stack.
bool ModalFocusScope::IsWithinShownModal(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        auto *scope = dynamic_cast<const ModalFocusScope *>(w);
        if (scope && scope->IsModal() && w->isVisible()) return true;
    }
    return false;
}

void ModalFocusScope::EnterModalStack()
{
    auto &stack = StackList();
    if (std::find(stack.begin(), stack.end(), this) != stack.end()) return;
    const int order = StackOrder();
    // Equal orders go on top of each other: entering with 0 into 0, 10 lands between them.
    auto pos = std::find_if(stack.begin(), stack.end(),
                            [order](const ModalFocusScope *s) { return s->StackOrder() > order; });
    stack.insert(pos, this);
}

void ModalFocusScope::LeaveModalStack()
{
    auto &stack = StackList();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
}
