#ifndef ENGINE_SEARCH_SORTING_FILTER_H
#define ENGINE_SEARCH_SORTING_FILTER_H

#include "foundation/filter.h"
#include "foundation/observable_filter.h"
#include "runtime/model/const_edge_array.h"

#include <cstddef>
#include <type_traits>
#include <utility>

class GlobalState;

// Reorders the successors of one expanded state before they are stored. It
// buffers the pairs put into it during one expansion and hands them on in its
// own order when the observer call after the expansion (after) arrives; it
// observes the stage at the entry of the search chain. Buffered states belong
// to the stage until handed on. A failure while handing on gives back the pairs
// not yet handed on; activate gives back anything left over.
class SortingFilter : public pipeline::AbstractFilter<std::pair<GlobalState*, ConstEdgeArray>,
                                                      std::pair<GlobalState*, ConstEdgeArray>>,
                      public pipeline::ObservableFilter<GlobalState>::Observer {
  public:
    using Pair = std::pair<GlobalState*, ConstEdgeArray>;

    // Every state goes on.
    bool before(GlobalState* /*state*/) override { return true; }
    // Hands on what was buffered (flush).
    bool after(bool accepted) override { return flush(accepted); }
    // Hands on the buffered pairs in the stage's order and empties the buffer.
    virtual bool flush(bool accepted) = 0;

  protected:
    // Hands on the pairs of items[0 .. n) in order (the answers are ignored).
    // When a put fails, the states not yet handed on are given back and the
    // failure goes on (the failing put's state is its receiver's).
    template <class Item>
    void handOn(Item* items, std::size_t n) {
        std::size_t k = 0;
        try {
            for (; k < n; ++k) {
                next->put(&pairOf(items[k]));
            }
        } catch (...) {
            giveBackStates(items + k + 1, n - k - 1);
            throw;
        }
    }

    // Gives back the states of items[0 .. n).
    template <class Item>
    static void giveBackStates(Item* items, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k) {
            giveBackState(pairOf(items[k]).first);
        }
    }

    // The pair of an item: the item itself, or its member transition.
    template <class Item>
    static Pair& pairOf(Item& item) {
        if constexpr (std::is_same_v<Item, Pair>) {
            return item;
        } else {
            return item.transition;
        }
    }
    static void giveBackState(GlobalState* state);
};

#endif
