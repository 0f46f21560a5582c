#ifndef RUNTIME_STATE_PROCESS_TABLES_H
#define RUNTIME_STATE_PROCESS_TABLES_H

namespace base {
class Object;
}

// The process-wide tables and settings that describe the one active model,
// and their owner: the clock table with the index of "#tau" (ClockInfo,
// tauClockIndex), the channel table (ChannelInfo), the integer and meta
// variable tables (integerVariables, metaVariables) and the state cost
// function. Each lives next to its own type; this is the one place that
// empties them all and says whose model they describe.
//
// Not covered: the deadlock-formula factory (installed by activation and
// kept, since it depends on no model) and the diagram package (set up and
// shut down by the owner, which knows its parameters).
class ProcessTables {
  public:
    // The object whose model the tables describe; null when none.
    static base::Object* owner() { return current; }
    // Empties every table, forgets "#tau" and the cost function, and makes
    // owner (may be null) the object the tables will describe. Never fails.
    static void reset(base::Object* owner = nullptr) noexcept;

  private:
    static base::Object* current;
};

#endif
