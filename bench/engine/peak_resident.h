#ifndef BENCH_ENGINE_PEAK_RESIDENT_H
#define BENCH_ENGINE_PEAK_RESIDENT_H

// The peak resident size of this process so far, in KiB, as the benchmarks
// report it.

#include <sys/resource.h>

inline long peakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

#endif
