#ifndef SERVER_CHECKER_CHECKER_OPTIONS_H
#define SERVER_CHECKER_CHECKER_OPTIONS_H

// The search options of a model checker, fixed for its whole life.
struct CheckerOptions {
    // 0 zones, 1 compact storage, 2 under-approximation (bit-state hashing),
    // 3 over-approximation (convex hull); the flag 16 adds "#passed mode".
    int representation = 0;
    // 0 breadth first, 1 depth first, 2 random depth first.
    int order = 0;
    // Diagnostic trace: 0 none, 1 some, 2 shortest, 3 fastest.
    int trace = 0;
    // State-space reduction: 0 none, 1 conservative, 2 aggressive.
    int reduction = 0;
    // Bits of a bit-state hash table.
    int passedSize = 0;
    bool diagnostics = false;
    // Continue the stored state space of the previous query when possible.
    bool reuse = false;
    bool progress = false;
    bool sweepLine = false;
    // Normalisation: 0 automatic, 1 difference, 2 local, 3 lower/upper local.
    int extrapolation = 0;
};

// The flag of representation that adds the meta variable "#passed mode".
inline constexpr int PASSED_MODE_FLAG = 16;

#endif
