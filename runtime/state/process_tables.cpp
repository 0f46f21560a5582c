/*
 * Holds the owner of the process-wide model tables and empties all of them in one reset.
 */
#include "runtime/state/process_tables.h"

#include "runtime/model/channel_info.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/variable_info.h"
#include "runtime/state/global_state.h"

base::Object* ProcessTables::current = nullptr;

void ProcessTables::reset(base::Object* owner) noexcept {
    // -1 means there is no "#tau" clock; region::setInitial tests for it.
    tauClockIndex = -1;
    ChannelInfo::clear();
    ClockInfo::clear();
    integerVariables.clear();
    metaVariables.clear();
    GlobalState::setCostFunction(nullptr);
    current = owner;
}
