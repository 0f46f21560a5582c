#ifndef RUNTIME_EXPRESSIONS_PUBLIC_STATE_H
#define RUNTIME_EXPRESSIONS_PUBLIC_STATE_H

#include "zones/dbm.h"

#include <cstdint>

class ControlState;
class GlobalState;

// A state as compiled code and formulas see it: variable values, the zone (to
// be narrowed or reset) and the locations. GlobalState, RegionRecorder and the
// engine's recording states implement it. Not deleted through this interface.
class PublicState {
  public:
    // The integer values, by slot (read and written by compiled code).
    virtual int32_t* getIntegers() = 0;
    // The meta values, by slot.
    virtual int32_t* getMetaVariables() = 0;
    // Narrows the zone by n constraints; false when it is (or becomes) empty.
    virtual bool constrain(const Constraint* constraints, uint32_t n) = 0;
    // clock := value.
    virtual void resetClock(uint32_t clock, int32_t value) = 0;
    // The current location of the process.
    virtual ControlState* getLocation(int process) = 0;
    // The state itself when it is a GlobalState, null otherwise.
    virtual GlobalState* getGlobalState() = 0;

  protected:
    PublicState() = default;
    PublicState(const PublicState&) = default;
    PublicState& operator=(const PublicState&) = default;
    virtual ~PublicState() = default;
};

#endif
