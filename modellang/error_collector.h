/*
 * Declares an entry made of a position, path text and message, the operator that prints it, and
 * the collector that builds such entries from a path and position set beforehand by the caller.
 */
#ifndef MODELLANG_ERROR_COLLECTOR_H
#define MODELLANG_ERROR_COLLECTOR_H

#include "modellang/source_position.h"
#include "modellang/xpath.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace ZELK {

struct ErrorEntry {
    SourcePosition position;
    std::string path;
    std::string message;
};

std::ostream& operator<<(std::ostream& out, const ErrorEntry& entry);

// Errors and warnings of one load or query check, in the order found. Each
// entry carries the position and path current when it was added.
class ErrorCollector {
  public:
    ErrorCollector() = default;

    // Also resets the current position to NO_POSITION.
    void setPath(XPath* path);
    void setPosition(int firstLine, int firstColumn, int lastLine, int lastColumn);
    // Unlike setPath, this leaves the path untouched.
    void setPosition(const SourcePosition& position) { currentPosition = position; }
    const SourcePosition& getPosition() const { return currentPosition; }
    XPath* getPath() const { return currentPath; }

    // The format index is 2 because the implicit this pointer counts as argument 1.
    void addError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void addWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const std::vector<ErrorEntry>& errorList() const { return errors; }
    const std::vector<ErrorEntry>& warningList() const { return warnings; }
    bool hasErrors() const { return !errors.empty(); }
    bool hasWarnings() const { return !warnings.empty(); }
    // Empties both lists but keeps the current path and position.
    void clear();

  private:
    void add(std::vector<ErrorEntry>& list, const char* message);

    std::vector<ErrorEntry> errors;
    std::vector<ErrorEntry> warnings;
    // While this is null, added entries get an empty path.
    XPath* currentPath = nullptr;
    SourcePosition currentPosition;
};

} // namespace ZELK

#endif
