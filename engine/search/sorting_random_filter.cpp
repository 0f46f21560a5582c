#include "engine/search/sorting_random_filter.h"

#include "runtime/state/state_handle.h"

#include <cstdlib>
#include <utility>

RandomSortingFilter::~RandomSortingFilter() {
    giveBackStates(buffer.data(), buffer.size());
}

void RandomSortingFilter::activate() {
    giveBackStates(buffer.data(), buffer.size());
    buffer.clear();
}

bool RandomSortingFilter::put(Pair* transition) {
    StateHandle owned(transition->first);
    buffer.push_back(*transition);
    owned.take();
    return true;
}

void RandomSortingFilter::shuffle(std::vector<Pair>& pairs) {
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        std::size_t j = static_cast<unsigned long>(lrand48()) % i;
        std::swap(pairs[i], pairs[j]);
    }
}

bool RandomSortingFilter::flush(bool /*accepted*/) {
    // The buffer is taken over first, so that a failure downstream cannot
    // leave pairs behind that were already handed on.
    std::vector<Pair> taken;
    taken.swap(buffer);
    shuffle(taken);
    handOn(taken.data(), taken.size());
    taken.clear();
    if (buffer.empty()) {
        buffer.swap(taken); // keep the capacity for the next expansion
    }
    return true;
}

pipeline::Connectable* makeRandomSortingFilter() {
    return new RandomSortingFilter();
}
