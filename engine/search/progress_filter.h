#ifndef ENGINE_SEARCH_PROGRESS_FILTER_H
#define ENGINE_SEARCH_PROGRESS_FILTER_H

#include "foundation/filter.h"
#include "runtime/model/const_edge_array.h"

#include <utility>

class GlobalState;
class PassedWaitingList;

// Counts the transitions that pass and writes to standard error, about once
// a second, "Throughput: <r> states/sec, Load: <l> states", twenty blanks and
// a carriage return: r the rate since the last line, l the size of the
// passed/waiting list. The first line comes at the 1001st transition, later
// ones after as many transitions as the last rate; a rate below one per
// second ends the reports (and the counting).
class NewProgress : public pipeline::AbstractFilter<std::pair<GlobalState*, ConstEdgeArray>,
                                                    std::pair<GlobalState*, ConstEdgeArray>> {
  public:
    // Wall-clock time: whole seconds and microseconds.
    struct Instant {
        long seconds;
        long microseconds;
    };
    using WallClock = Instant (*)();

    // The clock is read now: the first interval starts at construction.
    explicit NewProgress(WallClock clock = systemWallClock);

    // "old-kestrion:PWLIST" (a PassedWaitingList*, not owned): the list whose
    // size is reported. Other keys are ignored.
    void setProperty(const char* key, void* value) override;
    // Reports when due, then hands the pair on; answers the next stage's answer.
    bool put(std::pair<GlobalState*, ConstEdgeArray>* transition) override;

    // gettimeofday.
    static Instant systemWallClock();

  private:
    void report();

    WallClock clock;
    PassedWaitingList* list = nullptr;
    int count = 0;
    int interval = 1000;
    Instant last;
};

// The factory of "progress-filter".
pipeline::Connectable* makeNewProgress();

#endif
