#ifndef TESTS_SUPPORT_MODEL_NETWORK_H
#define TESTS_SUPPORT_MODEL_NETWORK_H

// Small runtime networks built by hand for tests: processes with numbered
// locations, edges whose guards, synchronisations and updates are test
// doubles, and the process-wide tables reset around each test.

#include "runtime/model/channel_info.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/edge.h"
#include "runtime/model/process.h"
#include "runtime/model/variable_info.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"
#include "tests/support/model_doubles.h"

#include <string>
#include <vector>

namespace fixture {

// Empties every process-wide table of the runtime model.
inline void resetTables() {
    ChannelInfo::clear();
    ClockInfo::clear();
    integerVariables.clear();
    metaVariables.clear();
    tauClockIndex = -1;
    GlobalState::setCostFunction(nullptr);
}

// "t(0)" and dim - 1 clocks "x1", "x2", ...
inline void declareClocks(uint32_t dim) {
    for (uint32_t c = 0; c < dim; ++c) {
        ClockInfo::addClock(c == 0 ? std::string("t(0)") : "x" + std::to_string(c));
    }
}

inline void declareIntegers(int count) {
    for (int v = 0; v < count; ++v) {
        integerVariables.add("i" + std::to_string(v), -100, 100, v + 1);
    }
}

// A network of processes with the given numbers of locations; location 0 of
// each process is initial. Edges are added, then finish() registers the
// processes with the System.
class Network {
  public:
    explicit Network(const std::vector<int>& locationCounts) {
        int total = 0;
        for (int n : locationCounts) {
            total += n;
        }
        system = new System(static_cast<int>(locationCounts.size()), total);
        for (size_t p = 0; p < locationCounts.size(); ++p) {
            ProcessHandle process = new Process(locationCounts[p], "P" + std::to_string(p));
            std::vector<ControlState*> mine;
            for (int l = 0; l < locationCounts[p]; ++l) {
                ControlState* location = system->getLocations().addLocation(
                    static_cast<int>(p), l, "L" + std::to_string(l), false, false);
                location->setInvariant(doubles::holds(), "");
                process->setLocation(l, location);
                mine.push_back(location);
            }
            process->initial = mine.empty() ? nullptr : mine[0];
            processes.push_back(process);
            locations.push_back(mine);
            edges.emplace_back();
        }
    }

    // An edge without synchronisation whose guards hold and that updates nothing.
    Edge* addEdge(int process, int source, int target) {
        EdgeHandle edge = new Edge();
        edge->source = locations[static_cast<size_t>(process)][static_cast<size_t>(source)];
        edge->target = locations[static_cast<size_t>(process)][static_cast<size_t>(target)];
        edge->setSynchronisation(doubles::value(0), {}, "tau");
        edge->setGuard(doubles::value(1), doubles::holds(), "");
        edges[static_cast<size_t>(process)].push_back(edge);
        return edge.get();
    }

    // An edge synchronising on signed channel id (+ send, - receive).
    Edge* addSyncEdge(int process, int source, int target, int signedId) {
        Edge* edge = addEdge(process, source, target);
        edge->setSynchronisation(doubles::value(signedId), {signedId}, "sync");
        return edge;
    }

    void finish() {
        for (size_t p = 0; p < processes.size(); ++p) {
            processes[p]->setEdges(edges[p]);
            system->setProcess(static_cast<int>(p), processes[p].get());
        }
    }

    ControlState* location(int process, int local) const {
        return locations[static_cast<size_t>(process)][static_cast<size_t>(local)];
    }

    SystemHandle system;
    std::vector<ProcessHandle> processes;
    std::vector<std::vector<ControlState*>> locations;
    std::vector<std::vector<EdgeHandle>> edges;
};

} // namespace fixture

#endif
