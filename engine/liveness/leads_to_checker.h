#ifndef ENGINE_LIVENESS_LEADS_TO_CHECKER_H
#define ENGINE_LIVENESS_LEADS_TO_CHECKER_H

#include "foundation/compound_filter.h"
#include "foundation/pure_stages.h"

#include <utility>

class FilterConfiguration;
class GlobalState;
class LivenessChecker;

// Decides p --> q through its opposite: the reachability driver searches for
// p, and every p state it finds is handed, when it is found, to one inner
// liveness search for a run that stays in not q; the inner searches share
// their passed list. The property arrives as an OrExpr whose sides are p and
// q. The first witness pair goes to next, whose "STOP" ends both searches;
// after it nothing more is handed inwards.
class LeadsToChecker : public pipeline::CompoundFilter<GlobalState, std::pair<int, int>> {
  public:
    using Driver = pipeline::Filter<GlobalState, GlobalState>;

    // The driver is not owned and outlives the checker.
    LeadsToChecker(Driver* reachability, FilterConfiguration& configuration);
    // Disconnects the kept driver from the inner search.
    ~LeadsToChecker() override;
    LeadsToChecker(const LeadsToChecker&) = delete;
    LeadsToChecker& operator=(const LeadsToChecker&) = delete;

    void activate() override;
    void deactivate() override;
    // "EXPRESSION": p to the driver, a fresh negation of q to the inner
    // search (Bug when the property is not an OrExpr). Every other key: the
    // driver first, then the inner search.
    void setProperty(const char* key, void* value) override;
    // Refuses a q the inner search cannot check; then runs the driver.
    bool put(GlobalState* state) override;

  private:
    // The driver's output: hands p states to the inner search until stopped.
    class InnerSearchGate : public pipeline::PureSink<GlobalState> {
      public:
        explicit InnerSearchGate(LeadsToChecker* owner) : owner(owner) {}
        bool put(GlobalState* state) override;

      private:
        LeadsToChecker* owner;
    };

    Driver* reachability;
    LivenessChecker* liveness;
    InnerSearchGate gate;
    bool stop = false;
};

LeadsToChecker* makeLeadsToChecker(pipeline::Filter<GlobalState, GlobalState>* reachability,
                                   FilterConfiguration* configuration);

#endif
