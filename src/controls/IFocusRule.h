#pragma once

class FocusOverrideContext;

// One step of the main window's keyboard path. True when the rule acted; the engine stops only
// when it also marked the context handled.
class IFocusRule
{
public:
    virtual ~IFocusRule() = default;
    virtual bool TryHandle(FocusOverrideContext &context) = 0;
};
