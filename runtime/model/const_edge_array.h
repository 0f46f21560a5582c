#ifndef RUNTIME_MODEL_CONST_EDGE_ARRAY_H
#define RUNTIME_MODEL_CONST_EDGE_ARRAY_H

#include <cstdint>

class Edge;

// A handle to a null-terminated tuple of edges that fire together. Interned
// tuples are canonical: two interned tuples are equal exactly when their
// pointers are. Interned tuples live until the process ends. A handle made
// from a scratch array (the enumerating transition filter's) is valid only
// while that array is.
class ConstEdgeArray {
  public:
    ConstEdgeArray() = default;
    // Wraps a null-terminated array without interning it.
    explicit ConstEdgeArray(Edge* const* edges) : edges(edges) {}

    // The canonical copy of the null-terminated tuple; the argument may be a
    // scratch array, copied on first sight.
    static ConstEdgeArray intern(Edge* const* tuple);

    // The number of words of the tuple, the terminating null included.
    uint32_t length() const;
    // The same pointer, or the same edges in the same order.
    static bool equals(ConstEdgeArray a, ConstEdgeArray b);

    Edge* const* get() const { return edges; }
    Edge* operator[](uint32_t i) const { return edges[i]; }
    bool isNull() const { return edges == nullptr; }
    bool operator==(const ConstEdgeArray& other) const { return edges == other.edges; }
    bool operator!=(const ConstEdgeArray& other) const { return edges != other.edges; }

  private:
    Edge* const* edges = nullptr;
};

#endif
