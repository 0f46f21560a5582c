#ifndef MODELLANG_INITIALISER_EXCEPTION_H
#define MODELLANG_INITIALISER_EXCEPTION_H

#include "modellang/expr.h"

#include <cstring>
#include <exception>

namespace ZELK {

// A refused initialiser: the expression at fault and a short message. The
// expression is held as a counted handle and the text in a buffer of its own,
// so copies made while the exception travels are independent and safe.
class InitialiserException : public std::exception {
  public:
    InitialiserException(const ExprNode& expression, const char* text) : expression(expression) {
        std::strncpy(message, text, sizeof(message) - 1);
        message[sizeof(message) - 1] = '\0';
    }

    const char* what() const noexcept override { return message; }

    ExprNode expression;
    char message[256];
};

} // namespace ZELK

#endif
