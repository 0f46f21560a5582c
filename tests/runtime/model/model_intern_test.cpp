#include "foundation/hash.h"
#include "runtime/model/const_edge_array.h"
#include "runtime/model/edge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// Edges made once for the whole test program; interned tuples outlive every test.
std::vector<Edge*>& pool() {
    static std::vector<EdgeHandle> handles;
    static std::vector<Edge*> edges;
    if (edges.empty()) {
        for (int k = 0; k < 64; ++k) {
            handles.push_back(new Edge());
            edges.push_back(handles.back().get());
        }
    }
    return edges;
}

std::vector<Edge*> tuple(std::initializer_list<int> indices) {
    std::vector<Edge*> t;
    for (int k : indices) {
        t.push_back(pool()[static_cast<size_t>(k)]);
    }
    t.push_back(nullptr);
    return t;
}

TEST(InternTest, EqualTuplesShareOneCopy) {
    std::vector<Edge*> first = tuple({1, 2, 3});
    std::vector<Edge*> second = tuple({1, 2, 3});
    const ConstEdgeArray a = ConstEdgeArray::intern(first.data());
    const ConstEdgeArray b = ConstEdgeArray::intern(second.data());
    EXPECT_EQ(a, b);
    EXPECT_NE(a.get(), first.data()) << "the scratch array is copied";
    first[0] = pool()[9];
    EXPECT_EQ(a[0], pool()[1]) << "the copy does not follow the scratch array";
    EXPECT_EQ(a.length(), 4u);
    std::vector<Edge*> permuted = tuple({3, 2, 1});
    const ConstEdgeArray c = ConstEdgeArray::intern(permuted.data());
    EXPECT_NE(c, a);
    EXPECT_FALSE(ConstEdgeArray::equals(c, a));
    EXPECT_TRUE(ConstEdgeArray::equals(ConstEdgeArray(second.data()), a));
    std::vector<Edge*> prefix = tuple({1, 2});
    EXPECT_FALSE(ConstEdgeArray::equals(ConstEdgeArray(prefix.data()), a));
    EXPECT_FALSE(ConstEdgeArray::equals(a, ConstEdgeArray(prefix.data())));
}

TEST(InternTest, TheEmptyTupleIsOneNull) {
    Edge* empty[1] = {nullptr};
    const ConstEdgeArray e = ConstEdgeArray::intern(empty);
    ASSERT_FALSE(e.isNull());
    EXPECT_EQ(e.length(), 1u);
    EXPECT_EQ(e[0], nullptr);
    EXPECT_EQ(ConstEdgeArray::intern(empty), e);
}

TEST(InternTest, TuplesDifferingOnlyInHighWordsOrLaterEdgesStayApart) {
    // Two tuples whose first halves agree: a hash over half the tuple would
    // put them in one chain, but equality must still tell them apart.
    std::vector<Edge*> a = tuple({4, 5, 6, 7, 8, 9, 10, 11});
    std::vector<Edge*> b = tuple({4, 5, 6, 7, 12, 13, 14, 15});
    EXPECT_NE(ConstEdgeArray::intern(a.data()), ConstEdgeArray::intern(b.data()));
}

TEST(InternTest, HundredThousandTuplesAreAllFoundAgain) {
    std::mt19937 random(99);
    std::vector<std::vector<Edge*>> tuples;
    std::vector<ConstEdgeArray> interned;
    for (int k = 0; k < 100000; ++k) {
        std::vector<Edge*> t;
        const int n = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < n; ++e) {
            t.push_back(pool()[random() % pool().size()]);
        }
        t.push_back(nullptr);
        interned.push_back(ConstEdgeArray::intern(t.data()));
        tuples.push_back(std::move(t));
    }
    for (size_t k = 0; k < tuples.size(); ++k) {
        std::vector<Edge*> again = tuples[k];
        const ConstEdgeArray found = ConstEdgeArray::intern(again.data());
        ASSERT_EQ(found, interned[k]) << k;
        ASSERT_EQ(found.length(), again.size());
        for (size_t e = 0; e < again.size(); ++e) {
            ASSERT_EQ(found[static_cast<uint32_t>(e)], again[e]);
        }
    }
    // Equal content, equal handle; different content, different handle.
    for (size_t k = 1; k < tuples.size(); k += 101) {
        EXPECT_EQ(interned[k] == interned[k - 1], tuples[k] == tuples[k - 1]);
    }
}

// The intern table's hash of a null-terminated tuple of n words, written out:
// every 32-bit word of the pointers, seed 0.
uint32_t referenceHash(const std::vector<Edge*>& t) {
    std::vector<uint32_t> words(t.size() * sizeof(Edge*) / sizeof(uint32_t));
    std::memcpy(words.data(), t.data(), t.size() * sizeof(Edge*));
    return hashWords(words.data(), static_cast<uint32_t>(words.size()), 0);
}

// Edge addresses that are never dereferenced: interning reads only the pointers.
Edge* fakeEdge(uint64_t k) {
    return reinterpret_cast<Edge*>(static_cast<uintptr_t>(0x10000000u + 16 * k));
}

TEST(InternTest, ALongerTupleWithTheHashOfAShorterOneIsNotComparedPastItsEnd) {
    // A one-edge and a two-edge tuple of equal hash, found by a birthday
    // search over fake addresses: the look-up of the longer one meets the
    // shorter one in its chain and must stop at the shorter one's null.
    std::unordered_map<uint32_t, uint64_t> shortByHash;
    const uint64_t count = 200000;
    for (uint64_t k = 0; k < count; ++k) {
        shortByHash.emplace(referenceHash({fakeEdge(k), nullptr}), k);
    }
    std::vector<Edge*> shorter;
    std::vector<Edge*> longer;
    for (uint64_t k = 0; k < count && longer.empty(); ++k) {
        std::vector<Edge*> candidate{fakeEdge(count + k), fakeEdge(3 * count + k), nullptr};
        auto match = shortByHash.find(referenceHash(candidate));
        if (match != shortByHash.end()) {
            shorter = {fakeEdge(match->second), nullptr};
            longer = candidate;
        }
    }
    ASSERT_FALSE(longer.empty()) << "no pair of equal hash among the candidates";
    const ConstEdgeArray s = ConstEdgeArray::intern(shorter.data());
    const ConstEdgeArray l = ConstEdgeArray::intern(longer.data());
    EXPECT_NE(s, l);
    EXPECT_EQ(s.length(), 2u);
    EXPECT_EQ(l.length(), 3u);
    EXPECT_EQ(ConstEdgeArray::intern(shorter.data()), s);
    EXPECT_EQ(ConstEdgeArray::intern(longer.data()), l);
}

} // namespace
