#ifndef MODELLANG_EXCEPTIONS_H
#define MODELLANG_EXCEPTIONS_H

#include <exception>
#include <iosfwd>

namespace ZELK {

// A fault in a model found by a builder or the parser; caught inside the
// library and entered as an error at the current position.
class TypeException : public std::exception {
  public:
    explicit TypeException(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* what() const noexcept override { return text; }

  private:
    char text[256];
};

std::ostream& operator<<(std::ostream& out, const TypeException& e);

// Raised by the constant evaluator on an expression that is not constant.
class InterpreterException : public std::exception {
  public:
    const char* what() const noexcept override { return "InterpreterException"; }
};

// Raised when the parent of a frame without parent is asked for.
class NoParentException : public std::exception {};

// Raised by the range calculation when an expression has no integer range.
class UndefinedRangeException : public std::exception {
  public:
    const char* what() const noexcept override { return "UndefinedRangeException"; }
};

} // namespace ZELK

#endif
