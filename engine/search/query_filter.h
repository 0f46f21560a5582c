#ifndef ENGINE_SEARCH_QUERY_FILTER_H
#define ENGINE_SEARCH_QUERY_FILTER_H

#include "foundation/filter.h"
#include "runtime/expressions/tctl_expression.h"

#include <cstdint>
#include <vector>

class GlobalState;
struct region;

// The goal test of a search: holds the query formula in disjunctive normal
// form and hands a state on once for every conjunction that holds in it,
// narrowed to where that conjunction holds; then gives back the state. The
// next stage must not keep the state itself (it clones what it keeps).
//
// In each conjunction the convex atoms are applied first, by evaluation on
// the state; the atoms that are not convex (the deadlock kinds) then cut a
// clone of the narrowed state into its satisfying pieces (restrictStates),
// and every piece is handed on and given back. An atom that cannot be
// evaluated makes its conjunction false ("Cannot evaluate property: " with
// diagnostics). Without an expression nothing holds. Any other failure
// gives back the state and goes on.
class QueryFilter : public pipeline::AbstractFilter<GlobalState, GlobalState> {
  public:
    // "old-kestrion:EXPRESSION" (a TCTLExpression*): the normal form is
    // replaced by the expression's. Other keys are ignored.
    void setProperty(const char* key, void* value) override;
    // Consumes the state; answers true.
    bool put(GlobalState* state) override;

    // The conjunctions as applied: convex atoms first, in their order.
    const TCTLNormalForm& getNormalForm() const { return normalForm; }

  private:
    // Whether the convex atoms of conjunction c hold on state (narrowing it).
    bool holdsConvex(GlobalState* state, std::size_t c) const;
    // Hands on state narrowed by conjunction c, when it holds.
    void handOnWhereHolds(GlobalState* state, std::size_t c);
    // Hands on the pieces of state where the non-convex atoms of c hold.
    void handOnPieces(GlobalState* state, std::size_t c);
    // A copy of the zone in the scratch block of the current nesting depth
    // (no allocation per state once the blocks exist).
    region* zoneCopy(const region* zone);

    TCTLNormalForm normalForm;
    // Per conjunction, the position of its first non-convex atom.
    std::vector<std::size_t> firstNonConvex;
    std::vector<std::vector<uint32_t>> zoneScratch;
    std::size_t depth = 0;
};

pipeline::Connectable* makeQueryFilter();

#endif
