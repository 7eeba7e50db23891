#pragma once

#include <stdexcept>

// Raised by operations that exist only to complete an interface (one-way converters).
class NotImplementedError : public std::logic_error
{
public:
    NotImplementedError() : std::logic_error("The method or operation is not implemented.") {}
};
