/*
 * Builds one location and lets a ModelVisitor reach it; the invariant and the urgent mask are set
 * after construction rather than by the constructor.
 */
#include "runtime/model/control_state.h"

#include <utility>

#include "runtime/model/channel_info.h"
#include "runtime/model/model_visitor.h"

ControlState::ControlState(int id, int process, int localIndex, const std::string& name,
                           bool committed, bool urgent)
    : process(process), id(id), localIndex(localIndex), committed(committed), urgent(urgent),
      name(name) {}

void ControlState::accept(ModelVisitor& visitor) {
    visitor.visitLocation(*this);
}

// Replaces any earlier mask with an empty one sized by ChannelInfo::size(), so it must run once
// the channel count is final and before any channel is entered.
void ControlState::resizeSyncMasks() {
    urgentMask = SyncMask(ChannelInfo::size());
}

void ControlState::setInvariant(TCTLExpressionHandle formula, const std::string& text) {
    invariant = std::move(formula);
    invariantText = text;
}
