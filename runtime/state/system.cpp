/*
 * Builds the runtime model's state machinery: processes are stored and analysed, update
 * expressions are chained, and states are handed out from pooled raw blocks. The first block fixes
 * the layout from the process, integer, meta and clock counts, and a later change of those counts
 * raises Bug. Later blocks come from the free list or from a new allocation of sizeOf words.
 * getInitialState fills a pooled state through a StateHandle, so a failing initialiser gives the
 * block back. Blocks are released only in the destructor.
 */
#include "runtime/state/system.h"

#include <algorithm>
#include <utility>

#include "runtime/expressions/comma_expression.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/model_visitor.h"
#include "runtime/model/variable_info.h"
#include "runtime/state/increment_meta.h"
#include "runtime/state/state_handle.h"

#include <cassert>
#include <cstdint>
#include <new>

System::System(int processCount, int locationCount)
    : processes(static_cast<size_t>(processCount)), locations(locationCount) {}

System::~System() {
    // Every block made, whether in the free list or still out: a state kept
    // past its System must not keep its memory alive.
    for (void* block : blocks) {
        ::operator delete(block);
    }
}

// Null process slots are skipped; the System itself is visited after all processes.
void System::accept(ModelVisitor& visitor) {
    for (ProcessHandle& process : processes) {
        if (process) {
            process->accept(visitor);
        }
    }
    visitor.visitSystem(*this);
}

// A null process clears the slot without numbering; accept and analyseProcesses then skip it.
void System::setProcess(int index, Process* process) {
    processes[static_cast<size_t>(index)] = process;
    if (process != nullptr) {
        process->numberEdges(index);
    }
}

void System::analyseProcesses() {
    for (ProcessHandle& process : processes) {
        if (process) {
            process->analyse();
        }
    }
}

System::Layout System::currentLayout() const {
    return Layout{static_cast<uint32_t>(processes.size()),
                  static_cast<uint32_t>(integerVariables.size()),
                  static_cast<uint32_t>(metaVariables.size()), ClockInfo::size()};
}

// The first call snapshots the counts and the tail size; every later call compares against that
// snapshot, so all blocks of one System share one size.
const System::Layout& System::layout() {
    const Layout now = currentLayout();
    if (!layoutFixed) {
        fixedLayout = now;
        stateTailBytes = GlobalState::tailBytes(static_cast<int>(now.processes), now.integers,
                                                now.metas, now.dim);
        layoutFixed = true;
    } else if (now.processes != fixedLayout.processes || now.integers != fixedLayout.integers ||
               now.metas != fixedLayout.metas || now.dim != fixedLayout.dim) {
        throw Bug("State layout changed after the first state: processes %u->%u, integers "
                  "%u->%u, metas %u->%u, clocks %u->%u",
                  fixedLayout.processes, now.processes, fixedLayout.integers, now.integers,
                  fixedLayout.metas, now.metas, fixedLayout.dim, now.dim);
    }
    return fixedLayout;
}

// blockBytes is in bytes; integer division by four gives the size in 32-bit words.
uint32_t System::sizeOf(const Layout& layout) {
    const size_t bytes = GlobalState::blockBytes(static_cast<int>(layout.processes),
                                                 layout.integers, layout.metas, layout.dim);
    return static_cast<uint32_t>(bytes / sizeof(uint32_t));
}

// Before the first block the live counts are measured without fixing them; afterwards layout()
// also checks that they are unchanged.
uint32_t System::getStateSize() {
    return sizeOf(layoutFixed ? layout() : currentLayout());
}

// Unlike newState, this goes through layout() first, so even a reused free block raises Bug when
// the counts have changed.
GlobalState* System::newBlock() {
    const Layout& shape = layout();
    if (!freeList.empty()) {
        GlobalState* state = freeList.back();
        freeList.pop_back();
        state->blockKind = GlobalState::BlockKind::InUse;
        return state;
    }
    // Raw storage only; the GlobalState is constructed in place once the bookkeeping below has
    // succeeded.
    void* block = ::operator new(sizeOf(shape) * sizeof(uint32_t));
    try {
        blocks.push_back(block);
        // Room for every block, so that giveBack never allocates; grown
        // geometrically so that making n blocks copies the list O(n) times.
        if (freeList.capacity() < blocks.size()) {
            freeList.reserve(std::max(blocks.size(), 2 * freeList.capacity()));
        }
    } catch (...) {
        // Undoes only a push that happened: when push_back itself threw, blocks does not end with
        // this block.
        if (!blocks.empty() && blocks.back() == block) {
            blocks.pop_back();
        }
        ::operator delete(block);
        throw;
    }
    return new (block) GlobalState(this, static_cast<int>(shape.processes), shape.integers,
                                   shape.metas, shape.dim, GlobalState::BlockKind::InUse);
}

// A block built here is marked Foreign and is never recorded in blocks, so the destructor does not
// free it.
GlobalState* System::constructState(void* block) {
    if (block == nullptr) {
        return nullptr;
    }
    assert(reinterpret_cast<uintptr_t>(block) % alignof(GlobalState) == 0 &&
           "state block not aligned for GlobalState");
    const Layout& shape = layout();
    return new (block) GlobalState(this, static_cast<int>(shape.processes), shape.integers,
                                   shape.metas, shape.dim, GlobalState::BlockKind::Foreign);
}

GlobalState* System::getInitialState() {
    // The handle gives the block back if any step below throws; take() hands ownership to the
    // caller only on success.
    StateHandle state(newState());
    ControlState** slots = state->locations();
    for (size_t p = 0; p < processes.size(); ++p) {
        // Every process slot must be set before this call, since each one's initial location is
        // read.
        slots[p] = processes[p]->initial;
    }
    region::setInitial(state->zone);
    IntVector::setInitialValues(state->integers, integerVariables);
    IntVector::setInitialValues(state->metas, metaVariables);
    if (initialiser) {
        initialiser->evaluate(state.get());
    }
    return state.take();
}

void System::addBeforeUpdate(ExpressionHandle expression) {
    if (!beforeUpdate) {
        beforeUpdate = std::move(expression);
    } else {
        // The existing chain becomes the left operand, so adding a, b and c gives ((a, b), c).
        beforeUpdate = new CommaExpression(beforeUpdate, std::move(expression));
    }
}

void System::addAfterUpdate(ExpressionHandle expression) {
    if (!afterUpdate) {
        afterUpdate = std::move(expression);
    } else {
        // Chained the same way as beforeUpdate.
        afterUpdate = new CommaExpression(afterUpdate, std::move(expression));
    }
}

void System::setInitialiser(ExpressionHandle expression) {
    // Replaces any earlier initialiser.
    initialiser = std::move(expression);
}

void System::addProgressMeasure(ExpressionHandle guard, ExpressionHandle measure) {
    progressMeasures.push_back(ProgressMeasure{std::move(guard), std::move(measure)});
}

void System::enableDepthCounter() {
    // A second call finds the variable and adds neither it nor a second increment.
    if (metaVariables.find("#depth") != -1) {
        return;
    }
    // Adding a meta variable changes the layout, so this must precede the first state or layout()
    // raises Bug.
    const int index = metaVariables.add("#depth", 0, 0x7fffffff, 0);
    addAfterUpdate(new IncrementMeta(index));
}
