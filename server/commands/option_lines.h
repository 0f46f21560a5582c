#ifndef SERVER_COMMANDS_OPTION_LINES_H
#define SERVER_COMMANDS_OPTION_LINES_H

#include "server/commands/option_table.h"

#include <iosfwd>

// Where "setOptions" keeps the option values.
class OptionTarget {
  public:
    virtual ~OptionTarget() = default;
    // The value stored now; booleans as 0 or 1.
    virtual int storedValue(OptionCode code) const = 0;
    // Stores a value that differs from the stored one (the server drops its
    // model checker first).
    virtual void changeValue(OptionCode code, int value) = 0;
};

// Reads option lines ("name value") up to a line "." and then applies them
// in turn: an unknown name is skipped, a value equal to the stored one (or
// to the one an earlier line gave) changes nothing. A failing line (the
// reader's and the option table's ProtocolErrors) ends the reading with
// nothing applied; the lines after it stay unread.
void applyOptionLines(std::istream& in, OptionTarget& target);

#endif
