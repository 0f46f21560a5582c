#include "runtime/model/const_edge_array.h"

#include "foundation/hash.h"
#include "foundation/intrusive_hash_table.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// An intern node: the table's entry head followed by the tuple and its null.
struct InternNode {
    HashEntry entry;

    Edge** tuple() {
        return reinterpret_cast<Edge**>(reinterpret_cast<char*>(this) + sizeof(InternNode));
    }
};

static_assert(sizeof(InternNode) % alignof(Edge*) == 0, "tuple after the node head is aligned");

// Made on first use and never destroyed: interned tuples live until the
// process ends, and nothing may outlive the table.
IntrusiveHashTable& internTable() {
    static auto* table = new IntrusiveHashTable(12);
    return *table;
}

uint32_t countWords(Edge* const* tuple) {
    uint32_t n = 1;
    while (tuple[n - 1] != nullptr) {
        ++n;
    }
    return n;
}

// Every 32-bit word of the n pointers.
uint32_t hashTuple(Edge* const* tuple, uint32_t n) {
    uint32_t words[64];
    const size_t bytes = sizeof(Edge*) * n;
    if (bytes <= sizeof words) {
        std::memcpy(words, tuple, bytes);
        return hashWords(words, static_cast<uint32_t>(bytes / sizeof(uint32_t)), 0);
    }
    uint32_t seed = 0;
    for (uint32_t k = 0; k < n; ++k) {
        uint32_t pair[sizeof(Edge*) / sizeof(uint32_t)];
        std::memcpy(pair, &tuple[k], sizeof(Edge*));
        seed = hashWords(pair, sizeof(Edge*) / sizeof(uint32_t), seed);
    }
    return seed;
}

// Whether the interned tuple a holds the n words of b (its null included).
// The walk stops at the first difference: a shorter a ends in a null where b
// has an edge, so a is never read past its own end.
bool sameTuple(Edge* const* a, Edge* const* b, uint32_t n) {
    for (uint32_t k = 0; k < n; ++k) {
        if (a[k] != b[k]) {
            return false;
        }
    }
    return true;
}

} // namespace

ConstEdgeArray ConstEdgeArray::intern(Edge* const* tuple) {
    const uint32_t n = countWords(tuple);
    const uint32_t hash = hashTuple(tuple, n);
    IntrusiveHashTable& table = internTable();
    for (HashEntry* entry = IntrusiveHashTable::findFrom(hash, table.head(hash)); entry != nullptr;
         entry = IntrusiveHashTable::findFrom(hash, entry->next)) {
        InternNode* node = reinterpret_cast<InternNode*>(entry);
        if (sameTuple(node->tuple(), tuple, n)) {
            return ConstEdgeArray(node->tuple());
        }
    }
    void* memory = std::malloc(sizeof(InternNode) + sizeof(Edge*) * n);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    InternNode* node = static_cast<InternNode*>(memory);
    node->entry.next = nullptr;
    node->entry.hash = hash;
    std::memcpy(node->tuple(), tuple, sizeof(Edge*) * n);
    table.insert(&node->entry);
    return ConstEdgeArray(node->tuple());
}

uint32_t ConstEdgeArray::length() const {
    return countWords(edges);
}

bool ConstEdgeArray::equals(ConstEdgeArray a, ConstEdgeArray b) {
    if (a.edges == b.edges) {
        return true;
    }
    if (a.edges == nullptr || b.edges == nullptr) {
        return false;
    }
    uint32_t k = 0;
    for (; a.edges[k] != nullptr && a.edges[k] == b.edges[k]; ++k) {
    }
    return a.edges[k] == b.edges[k];
}
