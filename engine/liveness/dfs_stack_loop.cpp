// The zone computation that confirms a loop on the liveness search path.

#include "engine/liveness/dfs_stack.h"
#include "engine/liveness/time_passage.h"
#include "engine/liveness/zone_copy.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"

#include <vector>

namespace {

// One step of the loop, walked backwards: the state, the transition by which
// it was reached from the state below it, and the part of its zone from which
// the rest of the loop can still be followed.
struct LoopRecord {
    ConstEdgeArray transition;
    GlobalState* state;
    ZoneCopy zone;
};

// W contains Z.
bool contains(const region* w, const region* z) {
    const int r = region::relation(z, w);
    return r == 2 || r == 3;
}

// The points from which taking `transition` from `source`'s discrete part,
// after waiting in `target` when time can pass there, reaches `zone`;
// computed in place. False when nothing is left.
bool stepBack(System* system, GlobalState* source, const ConstEdgeArray& transition,
              GlobalState* target, region* zone) {
    if (timeCanPassIn(target)) {
        takePast(zone);
    }
    system->predecessorZone(source, transition.get(), zone);
    return !zoneIsEmpty(zone);
}

} // namespace

// Each pass narrows the records to the points from which the next step of the
// loop can be taken; an empty record or pre-image refutes the loop at once.
bool DFSStack::confirmLoop(const Entry* e, const Pair& pair) {
    GlobalState* s = pair.first;
    const int r = region::relation(s->zone, e->state->zone);
    if (r == 1 || r == 3) {
        return true;
    }
    System* sys = system.get();
    std::vector<LoopRecord> loop;
    loop.push_back(LoopRecord{pair.second, s, ZoneCopy(s->zone)});
    if (!region::intersect(loop[0].zone.get(), e->state->zone)) {
        return false;
    }
    for (const Entry* c = topEntry; c != e; c = c->below) {
        const LoopRecord& b = loop.back();
        ZoneCopy z(b.zone.get());
        if (!stepBack(sys, c->state, b.transition, b.state, z.get()) ||
            !region::intersect(z.get(), c->state->zone)) {
            return false;
        }
        loop.push_back(LoopRecord{c->transition, c->state, std::move(z)});
    }
    const size_t m = loop.size() - 1;
    for (;;) {
        ZoneCopy w(loop[m].zone.get());
        if (!stepBack(sys, loop[0].state, loop[m].transition, loop[m].state, w.get())) {
            return false;
        }
        if (contains(w.get(), loop[0].zone.get())) {
            return true;
        }
        if (!region::intersect(loop[0].zone.get(), w.get())) {
            return false;
        }
        for (size_t k = 1; k <= m; ++k) {
            region::assign(w.get(), loop[k - 1].zone.get());
            if (!stepBack(sys, loop[k].state, loop[k - 1].transition, loop[k - 1].state, w.get())) {
                return false;
            }
            if (contains(w.get(), loop[k].zone.get())) {
                return true;
            }
            if (!region::intersect(loop[k].zone.get(), w.get())) {
                return false;
            }
        }
    }
}
