/*
 * Defines, through one macro, the printf-style constructor and what() of each of the four message
 * exceptions. Each constructor formats into its object's own fixed buffer. The pointer what()
 * returns is therefore valid only while the exception object lives, and reading it allocates
 * nothing.
 */
#include "runtime/model/exceptions.h"

#include <cstdarg>
#include <cstdio>

// Each constructor formats into its own 256-byte buffer; vsnprintf cuts longer
// text and always terminates.
#define ZELK_DEFINE_MESSAGE_EXCEPTION(Class)                                                       \
    Class::Class(const char* format, ...) {                                                        \
        va_list arguments;                                                                         \
        va_start(arguments, format);                                                               \
        std::vsnprintf(message, sizeof message, format, arguments);                                \
        va_end(arguments);                                                                         \
    }                                                                                              \
    const char* Class::what() const noexcept {                                                     \
        return message;                                                                            \
    }

// Each expansion gives one class its constructor and what(). Another class declared with the same
// members needs one more line here.
ZELK_DEFINE_MESSAGE_EXCEPTION(Bug)
ZELK_DEFINE_MESSAGE_EXCEPTION(RuntimeError)
ZELK_DEFINE_MESSAGE_EXCEPTION(CannotEvaluateExpression)
ZELK_DEFINE_MESSAGE_EXCEPTION(UnsupportedError)
