#ifndef RUNTIME_MODEL_EXCEPTIONS_H
#define RUNTIME_MODEL_EXCEPTIONS_H

#include <exception>

// The failures of the runtime model, the compiler, the interpreter and the
// exploration engine. Each class holds one message of at most 255 characters,
// formatted printf-style from a literal format (longer text is cut off); text
// from outside goes through "%s". The classes are unrelated to each other:
// catching one never catches another.
//
//   Bug                      internal inconsistency, misuse, unhandled construct
//   RuntimeError             a limit of the runtime model's tables
//   CannotEvaluateExpression evaluation failure on a state; always caught where
//                            the evaluation started (the evaluation is false)
//   UnsupportedError         the verifier refuses a valid model, query or option
//                            or reaches one of its limits; answered like a faulty
//                            input and the server goes on

#define ZELK_PRINTF_FORMAT(f, a) __attribute__((format(printf, f, a)))

class Bug : public std::exception {
  public:
    explicit Bug(const char* format, ...) ZELK_PRINTF_FORMAT(2, 3);
    const char* what() const noexcept override;

  private:
    char message[256];
};

class RuntimeError : public std::exception {
  public:
    explicit RuntimeError(const char* format, ...) ZELK_PRINTF_FORMAT(2, 3);
    const char* what() const noexcept override;

  private:
    char message[256];
};

class CannotEvaluateExpression : public std::exception {
  public:
    explicit CannotEvaluateExpression(const char* format, ...) ZELK_PRINTF_FORMAT(2, 3);
    const char* what() const noexcept override;

  private:
    char message[256];
};

class UnsupportedError : public std::exception {
  public:
    explicit UnsupportedError(const char* format, ...) ZELK_PRINTF_FORMAT(2, 3);
    const char* what() const noexcept override;

  private:
    char message[256];
};

#endif
