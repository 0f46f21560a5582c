#ifndef RUNTIME_STATE_SYSTEM_H
#define RUNTIME_STATE_SYSTEM_H

#include "foundation/object.h"
#include "runtime/expressions/expression.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/location_table.h"
#include "runtime/model/model_element.h"
#include "runtime/model/process.h"
#include "runtime/model/variable_info.h"
#include "runtime/state/global_state.h"

#include <cstdint>
#include <list>
#include <vector>

class Edge;
struct region;

// A progress measure of the model: a measure and its guard (null for none).
struct ProgressMeasure {
    ExpressionHandle guard;
    ExpressionHandle measure;
};

// The runtime model of one loaded network: processes, locations, the updates
// run before and after every transition, the initialiser, the progress
// measures, and the blocks from which its states are taken.
//
// State blocks: the layout (P processes, I integers, M metas, D clocks) is
// read from the System and the global tables when the first block is made
// and fixed from then on; a later change of a table raises Bug. Blocks go
// back to the free list on giveBack and are all freed with the System.
class System : public base::Object, public ModelElement {
  public:
    // Raises RuntimeError "Cannot handle systems with more than 65535
    // locations" when locationCount is above 65535.
    System(int processCount, int locationCount);
    ~System() override;

    // Every process in index order, then visitSystem.
    void accept(ModelVisitor& visitor) override;

    // Stores the process (counted) and numbers its edges.
    void setProcess(int index, Process* process);
    int getProcessCount() const { return static_cast<int>(processes.size()); }
    Process* getProcess(int index) const { return processes[static_cast<size_t>(index)].get(); }
    // Process::analyse on every process in index order.
    void analyseProcesses();

    // State blocks.
    // The block size in 32-bit words: the header object, P pointers and the
    // three vectors, in bytes rounded up to 8.
    uint32_t getStateSize();
    // The last free block as it was given back, or a new block laid out fresh.
    GlobalState* newState() {
        if (!freeList.empty() && layoutUnchanged()) {
            GlobalState* state = freeList.back();
            freeList.pop_back();
            state->blockKind = GlobalState::BlockKind::InUse;
            return state;
        }
        return newBlock();
    }
    // Lays a fresh state out in a raw block of getStateSize words aligned for
    // GlobalState (asserted): locations null, values 0, the zone the universe.
    // Null gives null.
    GlobalState* constructState(void* block);
    // The number of blocks made and of blocks in the free list.
    uint32_t getBlockCount() const { return static_cast<uint32_t>(blocks.size()); }
    uint32_t getFreeCount() const { return static_cast<uint32_t>(freeList.size()); }

    // Questions about a state as a whole.
    // Initial locations, initial zone, initial values, then the initialiser;
    // when the initialiser fails, the block is given back before the failure
    // propagates.
    GlobalState* getInitialState();
    // Narrows the zone by the current locations' invariants in process order;
    // false at the first violated (or unevaluable) one.
    bool checkInvariants(GlobalState* state) const;
    int countCommitted(const GlobalState* state) const;
    bool inUrgentLocation(const GlobalState* state) const;
    // An urgent synchronisation is enabled by the integer guards and channels.
    bool hasEnabledUrgentSync(GlobalState* state) const;
    // False for a null or empty tuple or when some edge's process is in a
    // store location; true otherwise.
    bool outsideStoreLocations(Edge* const* tuple, const GlobalState* state) const;
    // Narrows zone (on the target side) to the valuations from which the
    // tuple reaches it from source: resets undone last to first, then the
    // guards applied. Stops at the first step that empties the zone, leaving
    // it marked empty. Update failures pass through.
    void predecessorZone(GlobalState* source, Edge* const* tuple, region* zone) const;

    // Updates and initialiser.
    void addBeforeUpdate(ExpressionHandle expression);
    void addAfterUpdate(ExpressionHandle expression);
    const ExpressionHandle& getBeforeUpdate() const { return beforeUpdate; }
    const ExpressionHandle& getAfterUpdate() const { return afterUpdate; }
    void setInitialiser(ExpressionHandle expression);
    const ExpressionHandle& getInitialiser() const { return initialiser; }
    void addProgressMeasure(ExpressionHandle guard, ExpressionHandle measure);
    const std::list<ProgressMeasure>& getProgressMeasures() const { return progressMeasures; }
    // Adds the meta variable "#depth" (once) and its increment to the
    // after-update.
    void enableDepthCounter();

    LocationTable& getLocations() { return locations; }
    const LocationTable& getLocations() const { return locations; }

    // Fields.
    std::vector<ProcessHandle> processes;
    bool usesPriorities = false;

  private:
    friend class GlobalState;

    struct Layout {
        uint32_t processes;
        uint32_t integers;
        uint32_t metas;
        uint32_t dim;
    };

    Layout currentLayout() const;
    // The layout, fixed at the first block; Bug when the tables changed since.
    const Layout& layout();
    static uint32_t sizeOf(const Layout& layout);
    bool layoutUnchanged() const {
        return processes.size() == fixedLayout.processes &&
               static_cast<uint32_t>(integerVariables.size()) == fixedLayout.integers &&
               static_cast<uint32_t>(metaVariables.size()) == fixedLayout.metas &&
               ClockInfo::size() == fixedLayout.dim;
    }
    // A free block after a check of the layout, or a fresh block.
    GlobalState* newBlock();
    void giveBack(GlobalState* state) {
        state->blockKind = GlobalState::BlockKind::Free;
        freeList.push_back(state);
    }

    ExpressionHandle beforeUpdate;
    ExpressionHandle afterUpdate;
    std::list<ProgressMeasure> progressMeasures;
    LocationTable locations;
    std::vector<GlobalState*> freeList;
    ExpressionHandle initialiser;

    bool layoutFixed = false;
    Layout fixedLayout{};
    // GlobalState::tailBytes of the fixed layout.
    size_t stateTailBytes = 0;
    // Every block made, freed with the System.
    std::vector<void*> blocks;
};

using SystemHandle = ObjectHandle<System>;

#endif
