/*
 * Formats TypeException messages printf-style into a 256-byte buffer, cutting longer text, and
 * prints them with a "TypeException: " prefix.
 */
#include "modellang/exceptions.h"

#include <cstdarg>
#include <cstdio>
#include <ostream>

namespace ZELK {

TypeException::TypeException(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
}

std::ostream& operator<<(std::ostream& out, const TypeException& e) {
    return out << "TypeException: " << e.what();
}

} // namespace ZELK
