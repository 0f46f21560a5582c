#ifndef FOUNDATION_SETTINGS_KEYS_H
#define FOUNDATION_SETTINGS_KEYS_H

#include "foundation/settings_key.h"

#include <functional>

// The keys of setProperty. Each key is one array object in settings::names,
// so its address is the same in every translation unit; receivers compare the
// key argument with these addresses, never the characters. The arrays are
// constant-initialised and can be used by static initialisers anywhere.
//
// A key that carries a value is a typed key (foundation/settings_key.h) whose
// type says what the value is; senders give it with settings::send and
// receivers read it with KEY.read. The other keys are plain names.
//
// The value types are named here only; nothing of theirs is used.
class AbstractJob;
class GlobalState;
class NormalisationInfo;
class PassedList;
class PassedWaitingList;
class System;
class TCTLExpression;
class TraceStore;

namespace settings {

// A function of a state: a cost or a priority.
using StateFunction = int (*)(GlobalState*);

namespace names {

inline constexpr char SYSTEM[] = "old-kestrion:SYSTEM";
inline constexpr char PASSEDLISTFACTORY[] = "old-kestrion:PASSEDLISTFACTORY";
inline constexpr char PASSEDLIST[] = "old-kestrion:PASSEDLIST";
inline constexpr char PWLISTFACTORY[] = "old-kestrion:PWLISTFACTORY";
inline constexpr char PWLIST[] = "old-kestrion:PWLIST";
inline constexpr char EXPRESSION_INFO[] = "old-kestrion:EXPRESSION_INFO";
inline constexpr char TRACESTORE[] = "old-kestrion:TRACESTORE";
inline constexpr char STOP[] = "old-kestrion:STOP";
inline constexpr char SILENT[] = "old-kestrion:SILENT";
inline constexpr char REUSE[] = "old-kestrion:REUSE";
inline constexpr char EXPRESSION[] = "old-kestrion:EXPRESSION";
inline constexpr char MINCOST[] = "old-kestrion:MINCOST";
inline constexpr char JOB[] = "old-kestrion:JOB";
inline constexpr char INFCOST[] = "old-kestrion:INFCOST";
inline constexpr char SUPCOST[] = "old-kestrion:SUPCOST";
inline constexpr char PRUNING[] = "old-kestrion:PRUNING";
inline constexpr char REMAINING[] = "old-kestrion:REMAINING";
inline constexpr char SORT[] = "old-kestrion:SORT";
inline constexpr char REDUCE[] = "old-kestrion:REDUCE";
inline constexpr char PASSEDSIZE[] = "old-kestrion:PASSEDSIZE";
inline constexpr char RANDOMISE[] = "old-kestrion:RANDOMISE";
inline constexpr char PRIORITYFUNCTION[] = "old-kestrion:PRIORITYFUNCTION";

inline constexpr char EXACT_RELATION[] = "base:EXACT_RELATION";
inline constexpr char FLAG[] = "base:FLAG";
inline constexpr char SIZE[] = "base:SIZE";

} // namespace names

// Search keys.

// The runtime System (a counted object); receivers keep a counted reference.
inline constexpr ObjectKey<System> SYSTEM{names::SYSTEM};
// A factory without arguments that answers a new passed list (the same type
// as PassedListFactory of the stores).
inline constexpr ObjectKey<const std::function<PassedList*()>> PASSEDLISTFACTORY{
    names::PASSEDLISTFACTORY};
// The passed list.
inline constexpr ObjectKey<PassedList> PASSEDLIST{names::PASSEDLIST};
// A factory without arguments that answers a new passed/waiting list (the
// same type as PassedWaitingListFactory of the stores).
inline constexpr ObjectKey<const std::function<PassedWaitingList*()>> PWLISTFACTORY{
    names::PWLISTFACTORY};
// The passed/waiting list.
inline constexpr ObjectKey<PassedWaitingList> PWLIST{names::PWLIST};
// The normalisation information; the sender keeps ownership, receivers copy it.
inline constexpr ObjectKey<const NormalisationInfo> EXPRESSION_INFO{names::EXPRESSION_INFO};
// The trace store, or null: a non-null value turns trace recording on.
inline constexpr ObjectKey<TraceStore> TRACESTORE{names::TRACESTORE};
// No value (ignored): sets the stop flag of the receiver.
inline constexpr const char* STOP = names::STOP;
// A bool, copied; null means false.
inline constexpr ValueKey<bool> SILENT{names::SILENT};
// A bool, copied; null means false.
inline constexpr ValueKey<bool> REUSE{names::REUSE};
// The state formula of the query.
inline constexpr ObjectKey<TCTLExpression> EXPRESSION{names::EXPRESSION};
// An int, copied: the best cost found so far.
inline constexpr ValueKey<int> MINCOST{names::MINCOST};
// The job being run.
inline constexpr ObjectKey<AbstractJob> JOB{names::JOB};
// Null, or a cost function of a state.
inline constexpr FunctionKey<StateFunction> INFCOST{names::INFCOST};
// Null, or a cost function of a state.
inline constexpr FunctionKey<StateFunction> SUPCOST{names::SUPCOST};
// Null, or the pruning-cost function of a state.
inline constexpr FunctionKey<StateFunction> PRUNING{names::PRUNING};
// Neither sent nor read.
inline constexpr const char* REMAINING = names::REMAINING;
// Neither sent nor read.
inline constexpr const char* SORT = names::SORT;
// A bool, copied; null leaves the setting as it is.
inline constexpr ValueKey<bool> REDUCE{names::REDUCE};
// The number of bits of a bit-state hash table, read in place; null keeps
// the count.
inline constexpr ObjectKey<const int> PASSEDSIZE{names::PASSEDSIZE};
// The pointer itself is the flag: non-null randomises ties.
inline constexpr FlagKey RANDOMISE{names::RANDOMISE};
// Null, or the priority function of a state.
inline constexpr FunctionKey<StateFunction> PRIORITYFUNCTION{names::PRIORITYFUNCTION};

// Base keys.

// Null (ignored), or a bool, copied.
inline constexpr ValueKey<bool> EXACT_RELATION{names::EXACT_RELATION};
// Neither sent nor read.
inline constexpr const char* FLAG = names::FLAG;
// Neither sent nor read.
inline constexpr const char* SIZE = names::SIZE;

// The keys in table order, for listing and diagnostics.
inline constexpr int searchKeyCount = 22;
inline constexpr int baseKeyCount = 3;
extern const char* const searchKeys[searchKeyCount];
extern const char* const baseKeys[baseKeyCount];

} // namespace settings

#endif
