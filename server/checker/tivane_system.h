#ifndef SERVER_CHECKER_TIVANE_SYSTEM_H
#define SERVER_CHECKER_TIVANE_SYSTEM_H

#include "foundation/object.h"
#include "runtime/builder/common_builder.h"
#include "runtime/model/const_edge_array.h"
#include "runtime/state/process_tables.h"
#include "runtime/state/system.h"

#include <utility>
#include <vector>

namespace ZELK {
class TimedAutomataSystem;
}
class GlobalState;
class PropertyBuilder;

// A parsed model in its runtime form. The clock, variable and channel tables
// and the diagram package are process-wide; they belong to the one active
// object, and every operation activates its object first, so that they
// always describe the model worked on.
//
// Activation (when not active): the active object is deactivated, the tables
// are emptied, the deadlock-formula factory of the queries is installed, a
// new CommonBuilder builds a new System (a model activated again is built
// again, so states of its old System must not be used any more), the internal
// clock and meta variables are added, the processes analysed and the diagram
// package set up. A failed activation is undone (tables, package, builder,
// System; nothing active) and its exception propagates unchanged:
// UnsupportedError, RuntimeError and CannotEvaluateExpression of the build,
// std::bad_alloc, or Bug when the diagram package was already set up.
class TivaneSystem : public base::Object {
  public:
    using Pair = std::pair<GlobalState*, ConstEdgeArray>;

    // The model is not owned and must outlive this object. Activates.
    TivaneSystem(ZELK::TimedAutomataSystem* model, bool addTau, bool addDepth, bool addPassedMode);
    // Deactivates, then drops the System and the builder.
    ~TivaneSystem() override;
    TivaneSystem(const TivaneSystem&) = delete;
    TivaneSystem& operator=(const TivaneSystem&) = delete;

    void activate();
    // Gives up the process-wide tables when this object is the active one.
    void deactivate();
    bool isActive() const { return ProcessTables::owner() == this; }
    // The active object (the owner of the process tables), or null.
    static TivaneSystem* getActive();

    SystemHandle getSystem();
    const CommonBuilderHandle& getBuilder() const { return builder; }
    bool hasNonZeroClockReset() const { return nonZeroClockReset; }
    // A query builder over this model's CommonBuilder.
    ObjectHandle<PropertyBuilder> makePropertyBuilder();

    // A new copy of the model's initial state (undelayed); the caller
    // gives it back. Failures of the initialiser propagate.
    GlobalState* getInitialState();
    // An uninitialised state block of the System.
    GlobalState* newState();
    void giveBackState(GlobalState* state);
    // Appends one pair per enabled transition of state: a copy of state
    // narrowed by the clock guards of all the tuple's edges, and the tuple,
    // in the transition filter's order. The pairs' states are the caller's;
    // state stays the caller's and unchanged.
    void getTransitions(GlobalState* state, std::vector<Pair>& pairs);

  protected:
    // Called after a successful activation built the System afresh (not from
    // the constructor), so that a derived object can republish its settings.
    virtual void activated() {}
    // Called before an active object gives up the tables and the diagram
    // package, so that a derived object can drop what holds states or
    // diagrams of the current System first.
    virtual void deactivating() {}

  private:
    void build();
    // Shuts the diagram package down and resets the process tables: nothing
    // is active.
    void giveUpTables();

    ZELK::TimedAutomataSystem* model;
    bool addTau;
    bool addDepth;
    bool addPassedMode;
    bool nonZeroClockReset = false;
    CommonBuilderHandle builder;
    SystemHandle system;
};

#endif
