/*
 * Fills the fixed-size messages of the server exceptions. The variadic constructors format into
 * their 256-byte buffer and InputError copies its entry's message; both cut at 255 characters and
 * terminate the text.
 */
#include "server/protocol/server_exceptions.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// vsnprintf cuts at the buffer's size and always terminates.
template <std::size_t N>
__attribute__((format(printf, 2, 0))) void formatInto(char (&buffer)[N], const char* format,
                                                      va_list arguments) {
    // A negative count means vsnprintf failed, so the message is set empty instead of keeping
    // whatever the call left.
    if (std::vsnprintf(buffer, N, format, arguments) < 0) {
        buffer[0] = '\0';
    }
}

template <std::size_t N>
void copyInto(char (&buffer)[N], const char* text) {
    std::size_t length = std::strlen(text);
    if (length > N - 1) {
        length = N - 1;
    }
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
}

} // namespace

// This is a macro and not a function because va_start must run inside the variadic constructor
// itself; it uses the class's message member and the constructor's last named parameter.
#define FORMAT_MESSAGE(format)                                                                     \
    va_list arguments;                                                                             \
    va_start(arguments, format);                                                                   \
    formatInto(message, format, arguments);                                                        \
    va_end(arguments)

ProtocolError::ProtocolError(const char* format, ...) {
    FORMAT_MESSAGE(format);
}

InputError::InputError(const ZELK::ErrorEntry& entry) {
    copyInto(message, entry.message.c_str());
}

SystemException::SystemException(const char* format, ...) {
    FORMAT_MESSAGE(format);
}

InvalidOptionsException::InvalidOptionsException(const char* format, ...) {
    FORMAT_MESSAGE(format);
}
