#ifndef SERVER_CHECKER_JOB_PROGRESS_FILTER_H
#define SERVER_CHECKER_JOB_PROGRESS_FILTER_H

#include "foundation/filter.h"
#include "runtime/model/const_edge_array.h"

#include <utility>

class AbstractJob;
class GlobalState;
class PassedWaitingList;

// The progress stage of the model checker's searches: reports to the job
// the number of transitions seen and the size of the waiting part of the
// passed/waiting list, and passes every transition on. Takes the job from
// JOB and the list from PWLIST.
class JobProgressFilter : public pipeline::AbstractFilter<std::pair<GlobalState*, ConstEdgeArray>,
                                                          std::pair<GlobalState*, ConstEdgeArray>> {
  public:
    using Pair = std::pair<GlobalState*, ConstEdgeArray>;

    void setProperty(const char* key, void* value) override;
    // The count starts at 0.
    void activate() override { count = 0; }
    // Counts, reports, and answers what the next stage answers.
    bool put(Pair* pair) override;

  private:
    AbstractJob* job = nullptr;
    PassedWaitingList* list = nullptr;
    int count = 0;
};

// A new JobProgressFilter, owned by the caller: the registry's factory of
// "progress-filter" in the model checker.
pipeline::Connectable* makeJobProgressFilter();

#endif
