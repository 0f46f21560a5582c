#ifndef RUNTIME_STATE_GLOBAL_STATE_H
#define RUNTIME_STATE_GLOBAL_STATE_H

#include "runtime/expressions/public_state.h"
#include "runtime/state/int_vector.h"
#include "runtime/state/region.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>

class System;

// The process-wide state cost function (none when null).
using StateCostFunction = int (*)(GlobalState*);

// A symbolic state: one location per process, the integer and meta values and
// a zone, in one block laid out by its System:
//
//   [GlobalState][P location pointers][I+1 words integers][M+1 words metas][D*D+1 words zone]
//
// States are handed out by System::newState and given back by giveBack; they
// are never deleted (the destructor is not accessible). A recycled block keeps
// every field its last user left. Meta values never distinguish states.
class GlobalState final : public PublicState {
  public:
    // Where a block came from; a free block or a copy laid out in a caller's
    // block (cloneInto) must not be given back.
    enum class BlockKind : int32_t { InUse, Free, Foreign };

    GlobalState(const GlobalState&) = delete;
    GlobalState& operator=(const GlobalState&) = delete;

    // Gives the block back to its System's free list. Raises Bug when the
    // state is already free or lies in a caller's block.
    void giveBack();

    // PublicState
    int32_t* getIntegers() override { return integers->values(); }
    int32_t* getMetaVariables() override { return metas->values(); }
    // One constraint with dbmConstrainAndClose, several with dbmConstrainMany;
    // false (zone marked empty) when the zone is or becomes empty.
    bool constrain(const Constraint* constraints, uint32_t n) override;
    void resetClock(uint32_t clock, int32_t value) override;
    ControlState* getLocation(int process) override { return locations()[process]; }
    GlobalState* getGlobalState() override { return this; }

    // The location of each process, by process index.
    ControlState** locations() {
        return reinterpret_cast<ControlState**>(reinterpret_cast<char*>(this) +
                                                sizeof(GlobalState));
    }
    ControlState* const* locations() const {
        return reinterpret_cast<ControlState* const*>(reinterpret_cast<const char*>(this) +
                                                      sizeof(GlobalState));
    }

    // A new state of the same System holding a copy of this one.
    GlobalState* clone() const;
    // A copy laid out in a caller's block of System::getStateSize words,
    // aligned for GlobalState (asserted); never given back.
    GlobalState* cloneInto(void* block) const;
    // A new state with locations, values, traceIndex and storeFlag copied; the
    // zone is the block's as handed out, for the caller to fill.
    GlobalState* cloneDiscrete() const;
    // Copies locations, zone, values, metas, traceIndex and storeFlag from
    // another state of the same System; answers this.
    GlobalState* copy(const GlobalState* other);

    // Same location pointers and integer values (metas not compared).
    bool equalsDiscrete(const GlobalState* other) const;
    // equalsDiscrete and equal zones.
    bool equals(const GlobalState* other) const;
    // The relation code of this (A) to other (B): 0 when the discrete parts
    // differ, else the zones' code, decided by cost when a cost function is
    // installed: a zone covers another only at a cost not higher, and equal
    // zones are decided by cost.
    int relation(const GlobalState* other) const;

    // Lets time pass: every upper bound becomes unbounded.
    void delay();
    // The state has a zone and no clock has an upper bound.
    bool isZoneUnbounded() const;

    static void setCostFunction(StateCostFunction function);
    static StateCostFunction getCostFunction();
    // The cost function's value, 0 when none is installed.
    int getCost();

    // Writes the state in the state line format: locations, ".", the zone as
    // records (i, j, raw ^ 1, "."), ".", the integer values, ".". The full form
    // writes every finite entry off row and column "#tau"; the minimal form the
    // records of the minimal graph of the zone with "#tau" freed, with the
    // bounds of this zone.
    void writeProtocol(std::ostream& out, bool minimal) const;

    BlockKind getBlockKind() const { return blockKind; }

    // Fields, in layout order. The three pointers point into the block.
    const int processCount;
    region* const zone;
    IntVector* const integers;
    IntVector* const metas;
    int storeFlag;
    int traceIndex;
    System* const system;

  private:
    friend class System;

    // Lays out the header over a block: every location null, values 0, the
    // zone the universe, storeFlag 0, traceIndex -1.
    GlobalState(System* owner, int processes, uint32_t integerCount, uint32_t metaCount,
                uint32_t dim, BlockKind kind);
    ~GlobalState() override = default;

    // The bytes after the header object: locations, vectors and zone.
    static size_t tailBytes(int processes, uint32_t integerCount, uint32_t metaCount, uint32_t dim);
    // The bytes of a block, rounded up to 8.
    static size_t blockBytes(int processes, uint32_t integerCount, uint32_t metaCount,
                             uint32_t dim);

    BlockKind blockKind;
};

#endif
