#ifndef ENGINE_SEARCH_SORTING_COST_FILTER_H
#define ENGINE_SEARCH_SORTING_COST_FILTER_H

#include "engine/search/sorting_filter.h"

#include <cstdint>
#include <vector>

// Hands on the successors of a state by descending cost (signed), ties by
// descending draw (an lrand48 number taken at put, compared unsigned), equal
// records in reverse put order: with a depth-first order the cheapest
// successor is explored first. The cost function comes from
// "old-kestrion:PRUNING"; without one every cost is 0.
class CostSortingFilter : public SortingFilter {
  public:
    using CostFunction = int (*)(GlobalState*);

    ~CostSortingFilter() override;

    // Releases pairs left over from an interrupted expansion.
    void activate() override;
    // "old-kestrion:PRUNING": null, or the address of a variable holding the
    // cost function.
    void setProperty(const char* key, void* value) override;
    // Buffers the pair with its cost and draw; answers true.
    bool put(Pair* transition) override;
    // Hands on in cost order, empties; answers accepted.
    bool flush(bool accepted) override;

  private:
    struct Record {
        int cost;
        uint32_t draw;
        Pair transition;
    };

    CostFunction cost = nullptr;
    std::vector<Record> buffer;
};

pipeline::Connectable* makeCostSortingFilter();

#endif
