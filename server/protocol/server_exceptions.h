#ifndef SERVER_PROTOCOL_SERVER_EXCEPTIONS_H
#define SERVER_PROTOCOL_SERVER_EXCEPTIONS_H

#include "modellang/error_collector.h"

#include <exception>

// The failures of the server and the model checker. Each holds one message of
// at most 255 characters (longer ones are cut) and answers it from what().
// They derive from std::exception only and not from each other, so that the
// command loop can tell them apart: ProtocolError and InputError become error
// replies and the server goes on; SystemException and
// InvalidOptionsException end the process after their reply.

// A faulty request, or a check the options rule out for this model.
class ProtocolError : public std::exception {
  public:
    explicit ProtocolError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* what() const noexcept override { return message; }

  private:
    char message[256];
};

// A query that does not parse or type-check: the first error's message.
class InputError : public std::exception {
  public:
    explicit InputError(const ZELK::ErrorEntry& entry);
    const char* what() const noexcept override { return message; }

  private:
    char message[256];
};

// A failure inside a simulated step, or a normalisation the model rules out.
class SystemException : public std::exception {
  public:
    explicit SystemException(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* what() const noexcept override { return message; }

  private:
    char message[256];
};

// Options that contradict each other.
class InvalidOptionsException : public std::exception {
  public:
    explicit InvalidOptionsException(const char* format, ...) __attribute__((format(printf, 2, 3)));
    const char* what() const noexcept override { return message; }

  private:
    char message[256];
};

#endif
