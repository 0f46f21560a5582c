/*
 * Clears every shared model table and the state cost function, sets tauClockIndex to -1, then
 * records owner as the current owner.
 */
#include "runtime/process_tables.h"

#include "runtime/channel_info.h"
#include "runtime/clock_info.h"
#include "runtime/global_state.h"
#include "runtime/variable_info.h"

base::Object* ProcessTables::current = nullptr;

void ProcessTables::reset(base::Object* owner) noexcept {
    tauClockIndex = -1;
    ChannelInfo::clear();
    ClockInfo::clear();
    integerVariables.clear();
    metaVariables.clear();
    GlobalState::setCostFunction(nullptr);
    current = owner;
}
