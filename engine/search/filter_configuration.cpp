/*
 * Keeps a name-ordered map from stage names to factory functions. Defaults are filled in at
 * construction, and later entries may be replaced or aliased. create looks a name up without
 * inserting anything, treating a null factory as absent.
 */
#include "engine/search/filter_configuration.h"

#include "engine/normalisation/normalisation_filter.h"
#include "engine/normalisation/normalisation_local_filter.h"
#include "engine/search/progress_filter.h"
#include "engine/search/trace_store_filter.h"
#include "engine/step/delay_filter.h"
#include "engine/step/successor_filter.h"
#include "engine/step/transition_filter.h"

FilterConfiguration::FilterConfiguration() {
    setFactory("normalisation-filter", makeNormalisationFilter);
    // Both normalisation names share one factory.
    setFactory("difference-normalisation-filter", makeNormalisationFilter);
    setFactory("local-normalisation-filter", makeLocalNormalisationFilter);
    setFactory("lu-local-normalisation-filter", makeLULocalNormalisationFilter);
    setFactory("delay-filter", makeDelayFilter);
    setFactory("deallocation-sink", makeDeallocationSink);
    setFactory("new-successor-filter", makeNewSuccessorFilter);
    setFactory("new-transition-filter", makeNewTransitionFilter);
    setFactory("tracestore-filter", makeTraceStoreFilter);
    setFactory("progress-filter", makeNewProgress);
}

bool FilterConfiguration::NameOrder::operator()(const char* a, const char* b) const {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    // Stops at the first differing byte or at the end of a. For "ab" against "abc" it stops at 0
    // against 'c', so a prefix sorts first.
    while (*x != 0 && *x == *y) {
        ++x;
        ++y;
    }
    return *x < *y;
}

void FilterConfiguration::setFactory(const char* name, Factory factory) {
    // On an existing entry only the factory changes; the key pointer stays the first text
    // inserted.
    factories.insert_or_assign(name, factory);
}

void FilterConfiguration::alias(const char* name, const char* other) {
    // try_emplace adds a null entry for a missing other. The factory is copied now, so later
    // changes of other are not seen by name.
    Factory factory = factories.try_emplace(other, nullptr).first->second;
    setFactory(name, factory);
}

pipeline::Connectable* FilterConfiguration::create(const char* name) const {
    auto found = factories.find(name);
    if (found == factories.end() || found->second == nullptr) {
        return nullptr;
    }
    return found->second();
}
