#ifndef ENGINE_SEARCH_SORTING_RANDOM_FILTER_H
#define ENGINE_SEARCH_SORTING_RANDOM_FILTER_H

#include "engine/search/sorting_filter.h"

#include <vector>

// Hands on the successors of a state in a random cyclic order (Sattolo's
// shuffle over lrand48: for i = 1 .. n-1, swap a[i] with a[lrand48() mod i]),
// drawing n - 1 numbers for n successors. The random depth-first order.
class RandomSortingFilter : public SortingFilter {
  public:
    ~RandomSortingFilter() override;

    // Releases pairs left over from an interrupted expansion.
    void activate() override;
    // Buffers the pair; nothing goes downstream. Answers true.
    bool put(Pair* transition) override;
    // Shuffles, hands on (answers ignored), empties; answers true.
    bool flush(bool accepted) override;

    // The shuffle itself, exposed for tests: Sattolo over lrand48.
    static void shuffle(std::vector<Pair>& pairs);

  private:
    std::vector<Pair> buffer;
};

pipeline::Connectable* makeRandomSortingFilter();

#endif
