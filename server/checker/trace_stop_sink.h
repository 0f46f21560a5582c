#ifndef SERVER_CHECKER_TRACE_STOP_SINK_H
#define SERVER_CHECKER_TRACE_STOP_SINK_H

#include "foundation/pure_stages.h"

#include <utility>

// The end of a liveness or leads-to search: takes the witness (a pair of
// trace indexes) and stops the checker it reports to.
class TraceStopSink : public pipeline::PureSink<std::pair<int, int>> {
  public:
    explicit TraceStopSink(pipeline::Connectable* checker) : checker(checker) {}

    // Records the pair, found := true, sets STOP on the checker; true.
    bool put(std::pair<int, int>* witness) override;

    bool isFound() const { return found; }
    int getFirstId() const { return firstId; }
    int getSecondId() const { return secondId; }

  private:
    int firstId = -1;
    int secondId = -1;
    pipeline::Connectable* checker;
    bool found = false;
};

#endif
