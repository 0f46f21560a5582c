/*
 * Counts transitions that pass through and writes a throughput line when the count reaches the
 * current interval. The interval is reset to the last measured rate, so the reports come about
 * once a second.
 */
#include "engine/search/progress_filter.h"

#include "engine/stores/passed_waiting_list.h"
#include "foundation/settings_keys.h"

#include <sys/time.h>

#include <climits>
#include <cstdio>

NewProgress::NewProgress(WallClock clock) : clock(clock), last(clock()) {}

NewProgress::Instant NewProgress::systemWallClock() {
    timeval now{};
    gettimeofday(&now, nullptr);
    return Instant{static_cast<long>(now.tv_sec), static_cast<long>(now.tv_usec)};
}

void NewProgress::setProperty(const char* key, void* value) {
    if (key == settings::PWLIST) {
        list = settings::PWLIST.read(value);
    }
}

void NewProgress::report() {
    Instant now = clock();
    // Whole seconds are subtracted first, so the difference keeps its
    // microseconds whatever the absolute time.
    double elapsed = static_cast<double>(now.seconds - last.seconds) +
                     static_cast<double>(now.microseconds - last.microseconds) / 1e6;
    last = now;
    // A clock that has not advanced leaves the interval as it was, but the count still restarts.
    if (elapsed > 0) {
        double rate = count / elapsed;
        // The rate is clamped at INT_MAX. Example: 1000 transitions in 0.5 s give a rate of 2000,
        // so the next report comes after 2000 transitions.
        int r = rate >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(rate);
        int load = list == nullptr ? 0 : list->size();
        std::fprintf(stderr, "Throughput: %d states/sec, Load: %d states%20s\r", r, load, "");
        std::fflush(stderr);
        // A rate below one truncates to 0, which turns reports off in put.
        interval = r;
    }
    count = 0;
}

bool NewProgress::put(std::pair<GlobalState*, ConstEdgeArray>* transition) {
    // Once the rate fell below one per second no report is due any more.
    if (interval > 0) {
        // count runs from 0 to interval before a report, so the first report comes on the 1001st
        // call.
        if (count == interval) {
            report();
        }
        ++count;
    }
    return next->put(transition);
}

pipeline::Connectable* makeNewProgress() {
    return new NewProgress();
}
