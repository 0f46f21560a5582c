#ifndef FOUNDATION_SETTINGS_KEYS_H
#define FOUNDATION_SETTINGS_KEYS_H

// The keys of setProperty. Each key is one array object, so its address is
// the same in every translation unit; receivers compare the key argument with
// these addresses, never the characters. The arrays are constant-initialised
// and can be used by static initialisers anywhere.
//
// Where a value is a function, the sender passes the address of a variable
// (or object) holding the function pointer, and the receiver reads the
// function pointer through it, so no function pointer is cast to void*.

namespace settings {

// Search keys.

// The runtime System (a counted object); receivers keep a counted reference.
inline constexpr char SYSTEM[] = "old-kestrion:SYSTEM";
// Address of a variable holding a function without arguments that answers a
// new passed list.
inline constexpr char PASSEDLISTFACTORY[] = "old-kestrion:PASSEDLISTFACTORY";
// The passed list.
inline constexpr char PASSEDLIST[] = "old-kestrion:PASSEDLIST";
// Address of a variable holding a function without arguments that answers a
// new passed/waiting list.
inline constexpr char PWLISTFACTORY[] = "old-kestrion:PWLISTFACTORY";
// The passed/waiting list.
inline constexpr char PWLIST[] = "old-kestrion:PWLIST";
// The normalisation information; the sender keeps ownership, receivers copy it.
inline constexpr char EXPRESSION_INFO[] = "old-kestrion:EXPRESSION_INFO";
// The trace store, or null: a non-null value turns trace recording on.
inline constexpr char TRACESTORE[] = "old-kestrion:TRACESTORE";
// No value (ignored): sets the stop flag of the receiver.
inline constexpr char STOP[] = "old-kestrion:STOP";
// Pointer to a bool (its first byte is copied).
inline constexpr char SILENT[] = "old-kestrion:SILENT";
// Pointer to a bool (its first byte is copied).
inline constexpr char REUSE[] = "old-kestrion:REUSE";
// The state formula of the query.
inline constexpr char EXPRESSION[] = "old-kestrion:EXPRESSION";
// Pointer to an int (copied): the best cost found so far.
inline constexpr char MINCOST[] = "old-kestrion:MINCOST";
// The job being run.
inline constexpr char JOB[] = "old-kestrion:JOB";
// Null, or the address of a variable holding a cost function of a state.
inline constexpr char INFCOST[] = "old-kestrion:INFCOST";
// Null, or the address of a variable holding a cost function of a state.
inline constexpr char SUPCOST[] = "old-kestrion:SUPCOST";
// Null, or the address of a variable holding the pruning-cost function of a state.
inline constexpr char PRUNING[] = "old-kestrion:PRUNING";
// Neither sent nor read.
inline constexpr char REMAINING[] = "old-kestrion:REMAINING";
// Neither sent nor read.
inline constexpr char SORT[] = "old-kestrion:SORT";
// Pointer to a bool (its first byte is copied).
inline constexpr char REDUCE[] = "old-kestrion:REDUCE";
// Pointer to an int: the number of bits of a bit-state hash table.
inline constexpr char PASSEDSIZE[] = "old-kestrion:PASSEDSIZE";
// The pointer itself is the flag: non-null randomises ties.
inline constexpr char RANDOMISE[] = "old-kestrion:RANDOMISE";
// Address of a variable holding the priority function of a state.
inline constexpr char PRIORITYFUNCTION[] = "old-kestrion:PRIORITYFUNCTION";

// Base keys.

// Null, or a pointer to a bool (its first byte is copied).
inline constexpr char EXACT_RELATION[] = "base:EXACT_RELATION";
// Neither sent nor read.
inline constexpr char FLAG[] = "base:FLAG";
// Neither sent nor read.
inline constexpr char SIZE[] = "base:SIZE";

// The keys in table order, for listing and diagnostics.
inline constexpr int searchKeyCount = 22;
inline constexpr int baseKeyCount = 3;
extern const char* const searchKeys[searchKeyCount];
extern const char* const baseKeys[baseKeyCount];

} // namespace settings

#endif
