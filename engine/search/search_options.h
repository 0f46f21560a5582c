#ifndef ENGINE_SEARCH_SEARCH_OPTIONS_H
#define ENGINE_SEARCH_SEARCH_OPTIONS_H

// The choices a search is run with. The values are the codes the options
// carry on the wire.

// The order in which waiting states are explored.
enum class SearchOrder : int {
    BreadthFirst = 0,
    DepthFirst = 1,
    // Depth first with the successors of each state shuffled.
    RandomDepthFirst = 2,
};

// How the passed states are kept.
enum class Representation : int {
    Zones = 0,
    CompactStorage = 1,
    // Bit-state hashing: a state may be taken for another one.
    UnderApproximation = 2,
    // Convex hull of the zones of one discrete state.
    OverApproximation = 3,
};

// The diagnostic trace a found state comes with.
enum class TraceKind : int {
    None = 0,
    Some = 1,
    Shortest = 2,
    Fastest = 3,
};

// The normalisation of zones.
enum class Extrapolation : int {
    Automatic = 0,
    Difference = 1,
    Local = 2,
    LowerUpperLocal = 3,
};

#endif
