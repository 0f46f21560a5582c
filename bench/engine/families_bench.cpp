// The four model families (Fischer, CSMA/CD, train gate, critical region)
// checked through the model checker as the server checks a query: the safety
// A[] under the lower/upper extrapolation and under the local one, A[] not
// deadlock (local, as the checker picks for the deadlock atom) and a
// leads-to. Each query holds, so each check searches the whole space.
//
// Counters: states (the passed states of the reachability search the check
// ran), check_ms and check_cpu_ms (wall and processor time of the check
// alone), us_per_state (processor time per state), peak_KiB and bytes_per_state (the
// growth of the peak resident size over the resident size before the check; meaningful when the
// process runs one check, as compare_families.sh does).
//
// Sizes: --sizes=fischer:7,csmacd:5 replaces the default size of the named
// families; --only=fischer,critical keeps those families.

#include "bench/engine/peak_resident.h"
#include "engine/search/reachability_filter.h"
#include "engine/stores/passed_waiting_list.h"
#include "modellang/error_collector.h"
#include "modellang/load.h"
#include "modellang/timed_automata_system.h"
#include "server/checker/job.h"
#include "server/checker/model_checker.h"
#include "server/checker/property_builder.h"
#include "tests/support/families.h"
#include "tests/support/xml_model.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Processor time of this process: on a shared machine steadier than the
// wall clock.
double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

long residentKiB() {
    long pages = 0;
    long resident = 0;
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm == nullptr) {
        return 0;
    }
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
        resident = 0;
    }
    std::fclose(statm);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

ObjectHandle<Job> makeJob(ModelChecker& checker, const std::string& query) {
    ObjectHandle<PropertyBuilder> builder = checker.makePropertyBuilder();
    builder->parse(query.c_str());
    if (builder->hasErrors() || builder->getProperties().size() != 1) {
        throw std::runtime_error("query refused: " + query);
    }
    const PropertyRecord& r = builder->getProperties().front();
    return ObjectHandle<Job>(
        new Job(checker.getSystem().get(), r.line, r.index, r.kind, r.formula, r.compiled));
}

long passedStates(const ModelChecker& checker) {
    ReachabilityFilter* search = checker.getKeptSearch();
    if (search == nullptr || search->getList() == nullptr) {
        return 0;
    }
    std::unique_ptr<pipeline::PureSource<GlobalStateReference*>> passed(
        search->getList()->enumeratePassed());
    if (passed == nullptr) {
        return 0;
    }
    long count = 0;
    GlobalStateReference* stored = nullptr;
    while (passed->get(stored)) {
        stored->finish(false);
        ++count;
    }
    return count;
}

enum class Check { safetyLU, safetyLocal, noDeadlock, leadsTo };

const char* nameOf(Check check) {
    switch (check) {
    case Check::safetyLU:
        return "safety_lu";
    case Check::safetyLocal:
        return "safety_local";
    case Check::noDeadlock:
        return "no_deadlock";
    case Check::leadsTo:
        return "leads_to";
    }
    return "";
}

void runCheck(benchmark::State& state, const std::string& family, int n, Check check) {
    const families::Family f = families::byName(family, n);
    std::unique_ptr<ZELK::TimedAutomataSystem> model = xml_model::load(f.xml);
    CheckerOptions options;
    options.reduction = ReductionMode::Conservative;
    options.passedSize = 1 << 16;
    // Automatic extrapolation picks lower/upper for a plain safety query and
    // local for the deadlock atom and leads-to; 2 forces local.
    options.extrapolation =
        check == Check::safetyLocal ? Extrapolation::Local : Extrapolation::Automatic;
    const std::string query = check == Check::leadsTo      ? f.leadsTo
                              : check == Check::noDeadlock ? f.noDeadlock
                                                           : f.safety;
    long states = 0;
    long before = 0;
    double seconds = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ModelCheckerHandle checker(new ModelChecker(model.get(), options));
        ObjectHandle<Job> job = makeJob(*checker, query);
        before = residentKiB();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuSeconds();
        checker->checkJob(*job);
        cpu = cpuSeconds() - cpuStart;
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        if (job->getResult() != JobResult::Satisfied) {
            state.SkipWithError(("the query does not hold: " + query).c_str());
            return;
        }
        states = passedStates(*checker);
        state.ResumeTiming();
    }
    const long peak = peakResidentKiB();
    state.counters["states"] = static_cast<double>(states);
    state.counters["check_ms"] = seconds * 1e3;
    state.counters["check_cpu_ms"] = cpu * 1e3;
    state.counters["us_per_state"] = states > 0 ? cpu * 1e6 / static_cast<double>(states) : 0.0;
    state.counters["peak_KiB"] = static_cast<double>(peak);
    state.counters["bytes_per_state"] =
        states > 0 ? static_cast<double>(peak - before) * 1024.0 / static_cast<double>(states)
                   : 0.0;
}

std::map<std::string, int> defaultSizes() {
    return {{"fischer", 6}, {"csmacd", 5}, {"traingate", 6}, {"critical", 5}};
}

// Reads and removes --sizes= and --only= from the arguments.
void readOwnArguments(int& argc, char** argv, std::map<std::string, int>& sizes) {
    int kept = 1;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool isSizes = arg.rfind("--sizes=", 0) == 0;
        const bool isOnly = arg.rfind("--only=", 0) == 0;
        if (!isSizes && !isOnly) {
            argv[kept++] = argv[i];
            continue;
        }
        std::string list = arg.substr(arg.find('=') + 1);
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find(',', start);
            if (end == std::string::npos) {
                end = list.size();
            }
            const std::string item = list.substr(start, end - start);
            if (isOnly) {
                only.push_back(item);
            } else if (size_t colon = item.find(':'); colon != std::string::npos) {
                sizes[item.substr(0, colon)] = std::stoi(item.substr(colon + 1));
            }
            start = end + 1;
        }
    }
    argc = kept;
    if (!only.empty()) {
        std::map<std::string, int> chosen;
        for (const std::string& name : only) {
            if (sizes.count(name) != 0) {
                chosen[name] = sizes[name];
            }
        }
        sizes = chosen;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::map<std::string, int> sizes = defaultSizes();
    readOwnArguments(argc, argv, sizes);
    const char* order[] = {"fischer", "csmacd", "traingate", "critical"};
    for (const char* family : order) {
        auto size = sizes.find(family);
        if (size == sizes.end()) {
            continue;
        }
        for (Check check :
             {Check::safetyLU, Check::safetyLocal, Check::noDeadlock, Check::leadsTo}) {
            const std::string name =
                std::string(family) + "/" + std::to_string(size->second) + "/" + nameOf(check);
            const std::string familyName = family;
            const int n = size->second;
            benchmark::RegisterBenchmark(name.c_str(),
                                         [familyName, n, check](benchmark::State& state) {
                                             runCheck(state, familyName, n, check);
                                         })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
