#ifndef MODELLANG_NOT_SUPPORTED_EXCEPTION_H
#define MODELLANG_NOT_SUPPORTED_EXCEPTION_H

#include <exception>

namespace ZELK {

// Raised by the default of a building operation that a builder does not
// implement. It carries no text of its own and is not a TypeException, so the
// grammar does not catch it: it ends the parse.
class NotSupportedException : public std::exception {};

} // namespace ZELK

#endif
