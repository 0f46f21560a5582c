/*
 * Keeps the property in disjunctive normal form, with convex atoms first in each conjunction. Each
 * state is tested against every conjunction and handed on once per conjunction that holds.
 * Non-convex atoms split the state's zone into pieces, which go on as clones.
 */
#include "engine/search/query_filter.h"

#include "foundation/settings_keys.h"
#include "runtime/model/diagnostics.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/global_state.h"

#include <algorithm>
#include <list>

void QueryFilter::setProperty(const char* key, void* value) {
    if (key != settings::EXPRESSION) {
        return;
    }
    // Both are cleared first, so a null expression leaves no conjunctions and put hands nothing
    // on.
    normalForm.clear();
    firstNonConvex.clear();
    if (value == nullptr) {
        return;
    }
    settings::EXPRESSION.read(value)->addToNormalForm(normalForm);
    for (auto& conjunction : normalForm) {
        // Convex atoms move to the front in their original order; firstNonConvex records where the
        // split falls in each conjunction.
        auto split = std::stable_partition(
            conjunction.begin(), conjunction.end(),
            [](const TCTLExpressionHandle& atom) { return atom->isConvex(); });
        firstNonConvex.push_back(static_cast<std::size_t>(split - conjunction.begin()));
    }
}

region* QueryFilter::zoneCopy(const region* zone) {
    // There is one scratch buffer per nesting depth, because next->put may call put again and
    // would otherwise overwrite the saved zone.
    if (zoneScratch.size() <= depth) {
        zoneScratch.resize(depth + 1);
    }
    std::vector<uint32_t>& words = zoneScratch[depth];
    words.resize(region::wordCount(zone->dim));
    region* copy = region::createAt(zone->dim, false, words.data());
    region::copyTo(zone, copy);
    return copy;
}

bool QueryFilter::put(GlobalState* state) {
    // Releases the state and steps out of the nesting depth on every exit.
    struct Done {
        GlobalState* state;
        std::size_t& depth;
        // The state is consumed on every exit, including an exception.
        ~Done() {
            --depth;
            state->giveBack();
        }
    };
    ++depth;
    Done done{state, depth};
    std::size_t n = normalForm.size();
    // Every conjunction but the last restores the zone the next stage may have changed. With n =
    // 3, conjunctions 0 and 1 are saved and restored, and conjunction 2 runs directly.
    for (std::size_t c = 0; c + 1 < n; ++c) {
        region* saved = zoneCopy(state->zone);
        handOnWhereHolds(state, c);
        region::copyTo(saved, state->zone);
    }
    if (n > 0) {
        handOnWhereHolds(state, n - 1);
    }
    return true;
}

bool QueryFilter::holdsConvex(GlobalState* state, std::size_t c) const {
    const auto& conjunction = normalForm[c];
    for (std::size_t a = 0; a < firstNonConvex[c]; ++a) {
        if (!conjunction[a]->evaluate(state)) {
            return false;
        }
    }
    return true;
}

void QueryFilter::handOnWhereHolds(GlobalState* state, std::size_t c) {
    bool holds;
    try {
        holds = holdsConvex(state, c);
        // Only the non-convex atoms need restriction into pieces.
        if (holds && firstNonConvex[c] < normalForm[c].size()) {
            handOnPieces(state, c);
            return;
        }
    } catch (const CannotEvaluateExpression& failure) {
        reportEvaluationFailure("Cannot evaluate property: ", failure);
        return;
    }
    if (holds) {
        // The state is lent, not given; put's guard gives it back.
        next->put(state);
    }
}

void QueryFilter::handOnPieces(GlobalState* state, std::size_t c) {
    // The pieces are clones, so that the state keeps its zone for the next
    // conjunction; whatever is left in the list on any exit is given back.
    struct ReleaseLeft {
        std::list<GlobalState*>& list;
        ~ReleaseLeft() {
            for (GlobalState* piece : list) {
                piece->giveBack();
            }
            list.clear();
        }
    };
    std::list<GlobalState*> list;
    ReleaseLeft guard{list};
    list.push_back(state->clone());
    const auto& conjunction = normalForm[c];
    // Restriction stops early once no piece is left.
    for (std::size_t a = firstNonConvex[c]; a < conjunction.size() && !list.empty(); ++a) {
        conjunction[a]->restrictStates(list);
    }
    while (!list.empty()) {
        GlobalState* piece = list.front();
        next->put(piece);
        // The piece is popped before being given back, so an exception from next->put leaves it in
        // the list for the guard to release.
        list.pop_front();
        piece->giveBack();
    }
}

pipeline::Connectable* makeQueryFilter() {
    return new QueryFilter();
}
