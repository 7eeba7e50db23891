#pragma once

#include <QString>

#include <vector>

class QWidget;

// A dialog frame as the focus code sees it. The frames use the focus tracker, so the tracker and
// its rules know them only through this. The modal frames whose host is shown form the modal
// stack, ordered by StackOrder (a frame shown beneath a higher one stays beneath it); the frames
// enter and leave it themselves. UI thread only.
class ModalFocusScope
{
public:
    // `widget` is the frame itself.
    explicit ModalFocusScope(QWidget *widget) : _widget(widget) {}
    virtual ~ModalFocusScope();
    ModalFocusScope(const ModalFocusScope &) = delete;
    ModalFocusScope &operator=(const ModalFocusScope &) = delete;

    virtual bool IsModal() const = 0;
    // The object name of the control that gets the focus first; empty for the first that can.
    virtual QString FirstFocusElementName() const = 0;
    QWidget *ScopeWidget() const { return _widget; }

    // Top of the modal stack, or nullptr.
    static ModalFocusScope *CurrentActive();
    static bool IsAnyActive();
    // The modal stack, bottom first.
    static const std::vector<ModalFocusScope *> &Stack();
    // The widget is inside a shown modal frame.
    static bool IsWithinShownModal(const QWidget *widget);

protected:
    virtual int StackOrder() const = 0;
    // Takes the scope's place on the modal stack unless it is there already.
    void EnterModalStack();
    void LeaveModalStack();

private:
    QWidget *_widget;
};
