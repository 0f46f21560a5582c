#include "engine/normalisation/normalisation_filter.h"

#include "engine/normalisation/clock_reduction_filter.h"
#include "engine/normalisation/normalisation_basic_filter.h"
#include "engine/normalisation/normalisation_split_filter.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "runtime/model/exceptions.h"
#include "runtime/state/state_handle.h"

#include <algorithm>

// The sink after the active-clock reduction: runs the splits as a loop.
class NormalisationFilter::SplitDriver : public pipeline::PureSink<GlobalState> {
  public:
    explicit SplitDriver(NormalisationFilter& owner) : owner(owner) {}
    bool put(GlobalState* state) override { return owner.drive(state); }

  private:
    NormalisationFilter& owner;
};

NormalisationFilter::NormalisationFilter() : info(0) {}

NormalisationFilter::~NormalisationFilter() = default;

void NormalisationFilter::setProperty(const char* key, void* value) {
    if (key == settings::EXPRESSION_INFO) {
        info = *settings::EXPRESSION_INFO.read(value);
    } else if (key == settings::SYSTEM) {
        system = settings::SYSTEM.read(value);
    }
    members.setPropertyAll(key, value);
}

void NormalisationFilter::activate() {
    if (system.isNull()) {
        throw Bug("Normalisation activated without a system");
    }
    if (finalSink == nullptr) {
        throw Bug("Normalisation activated without a sink");
    }
    members.deleteMembers();
    splits.clear();
    basic = nullptr;
    chainHead = nullptr;

    NormalisationInfo all = info;
    system->accept(all);
    basic = new BasicNormFilter(all, finalSink);
    members.add(basic);
    // The chain is usable only once complete: a failure below leaves none.
    pipeline::Sink<GlobalState>* head = basic;
    splits.reserve(all.differenceConstraints.size());
    for (const Constraint& c : all.differenceConstraints) {
        auto* split = new SplitFilter(c.i, c.j, c.bound, head);
        members.add(split);
        head = split;
        splits.push_back(split);
    }
    // Path order: the constraint last in set order is split first.
    std::reverse(splits.begin(), splits.end());
    work.reserve(splits.size() + 1);

    auto* driver = new SplitDriver(*this);
    members.add(driver);
    ActiveClockReductionFilter* reduction = createActiveClockReductionFilter();
    members.add(reduction);
    settings::send(*reduction, settings::SYSTEM, system.get());
    settings::send(*reduction, settings::EXPRESSION_INFO, &info);
    reduction->setSink(driver);
    members.activateAll();
    chainHead = reduction;
}

bool NormalisationFilter::put(GlobalState* state) {
    if (chainHead == nullptr) {
        throw Bug("Normalisation used before activation");
    }
    return chainHead->put(state);
}

bool NormalisationFilter::drive(GlobalState* state) {
    // Depth first as the chained splits would go: a piece runs through the
    // remaining splits to the extrapolation, then the complement halves made
    // on its way are taken, the latest first.
    const size_t base = work.size();
    bool kept = false;
    StateHandle piece(state); // ours until handed on
    size_t from = 0;
    try {
        for (;;) {
            for (size_t k = from; k < splits.size(); ++k) {
                GlobalState* other = splits[k]->split(piece.get());
                if (other != nullptr) {
                    work.emplace_back(other, k + 1);
                }
            }
            kept = basic->put(piece.take()) || kept;
            if (work.size() == base) {
                break;
            }
            piece.reset(work.back().first);
            from = work.back().second;
            work.pop_back();
        }
    } catch (...) {
        // The halves still waiting on the work stack go back too.
        while (work.size() > base) {
            work.back().first->giveBack();
            work.pop_back();
        }
        throw;
    }
    return kept;
}

pipeline::Connectable* makeNormalisationFilter() {
    return createNormalisationFilter();
}

NormalisationFilter* createNormalisationFilter() {
    return new NormalisationFilter();
}
