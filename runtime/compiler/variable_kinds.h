#ifndef RUNTIME_COMPILER_VARIABLE_KINDS_H
#define RUNTIME_COMPILER_VARIABLE_KINDS_H

#include "runtime/compiler/variable.h"

#include <cstdint>
#include <string>

class ControlState;

// A value fixed at build time: the root entry, containers, functions (their
// entry word), channels (their id) and reference parameters of processes
// (the index of the variable referred to). Not assignable.
class ConstantVariable : public Variable {
  public:
    ConstantVariable(ZELK::SymbolRef symbol, int32_t constantValue);
    int32_t getValue(PublicState* state) const override;
    // "index: const name = value".
    void print(std::ostream& out) const override;

  private:
    int32_t value;
};

// A clock: reads as its clock index (no state needed); setting it resets the
// clock on the state. Values below 0 or above MAX_CLOCK_CONSTANT are refused.
class ClockVariable : public Variable {
  public:
    ClockVariable(ZELK::SymbolRef symbol, int32_t clockIndex);
    int32_t getValue(PublicState* state) const override;
    bool setValue(PublicState* state, int32_t value) override;
    std::string getName() const override; // the clock table's name
    int32_t getClock() const { return clock; }

  private:
    int32_t clock;
};

// An integer or boolean of the state's integer vector, in the range of its
// integer-variable table entry.
class RegularVariable : public Variable {
  public:
    RegularVariable(ZELK::SymbolRef symbol, int32_t integerIndex);
    int32_t getValue(PublicState* state) const override;
    bool setValue(PublicState* state, int32_t value) override;
    std::string getName() const override; // the table entry's name
    int32_t getSlot() const { return slot; }

  private:
    int32_t slot;
};

// A meta variable of the state's meta vector, in the range of its
// meta-variable table entry.
class MetaVariable : public Variable {
  public:
    MetaVariable(ZELK::SymbolRef symbol, int32_t metaIndex);
    int32_t getValue(PublicState* state) const override;
    bool setValue(PublicState* state, int32_t value) override;
    std::string getName() const override; // the table entry's name
    int32_t getSlot() const { return slot; }

  private:
    int32_t slot;
};

// A location test: 1 when the state's process is in the location, else 0.
// Not assignable.
class Location : public Variable {
  public:
    Location(ZELK::SymbolRef symbol, int32_t processIndex, const ControlState* location);
    int32_t getValue(PublicState* state) const override;
    std::string getName() const override; // the location's name

  private:
    int32_t process;
    const ControlState* controlState;
};

// A value held by the entry itself, not by a state: parameters and locals of
// functions, the compiler's temporaries and constants. Values outside
// [minimum, maximum] are refused. Before the first assignment it holds 0 when
// 0 is in range, else the minimum.
class StaticVariable : public Variable {
  public:
    StaticVariable(ZELK::SymbolRef symbol, std::string name, int32_t minimum, int32_t maximum);
    int32_t getValue(PublicState* state) const override;
    bool setValue(PublicState* state, int32_t value) override;
    std::string getName() const override; // its own name

    int32_t getMinimum() const { return lower; }
    int32_t getMaximum() const { return upper; }

  private:
    std::string ownName;
    int32_t lower;
    int32_t upper;
    int32_t value;
};

#endif
