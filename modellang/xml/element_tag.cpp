/*
 * Maps element names to tags through a perfect hash built at compile time, and maps tags back to
 * names. A name's key is its length plus a weight for its fourth character, with no weight for
 * three-letter names. The constexpr table puts each tag in the slot of its name's key, and lookup
 * compares the name stored in that slot before answering its tag.
 */
#include "modellang/xml/element_tag.h"

#include <cassert>
#include <cstring>

namespace ZELK {

namespace {

constexpr const char* NAMES[ELEMENT_TAG_COUNT] = {
    "nta",       "imports",   "declaration", "template", "instantiation", "system",
    "name",      "parameter", "location",    "init",     "transition",    "urgent",
    "committed", "source",    "target",      "label",    "nail",
};

constexpr std::size_t MIN_LENGTH = 3;
constexpr std::size_t MAX_LENGTH = 13;
constexpr int SLOT_COUNT = 27;
// Any fourth character outside the weighted set gives a key of at least 4 + 27 = 31, past the last
// slot, so such a name is rejected by the key check.
constexpr int UNWEIGHTED = 27;

// The weight of the fourth character in the hash key.
constexpr int weightOf(char c) {
    switch (c) {
    case 'a':
    case 'l':
    case 'r':
        return 10;
    case 'e':
    case 'n':
        return 5;
    case 'g':
        return 20;
    case 'm':
        return 15;
    case 'o':
    case 'p':
    case 't':
        return 0;
    default:
        return UNWEIGHTED;
    }
}

constexpr int keyOf(const char* name, std::size_t length) {
    // E.g. "name" has length 4 and fourth character 'e', key 4 + 5 = 9; "location" gives 8 + 10 =
    // 18; "nta" gives 3.
    return static_cast<int>(length) + (length == MIN_LENGTH ? 0 : weightOf(name[3]));
}

constexpr std::size_t lengthOf(const char* name) {
    std::size_t n = 0;
    while (name[n] != '\0')
        ++n;
    return n;
}

// The slot of every key holds at most one name; the table is collision-free.
struct SlotTable {
    ElementTag slots[SLOT_COUNT];
    constexpr SlotTable() : slots() {
        for (ElementTag& slot : slots)
            slot = TAG_UNKNOWN;
        for (int tag = 0; tag < ELEMENT_TAG_COUNT; ++tag) {
            const int key = keyOf(NAMES[tag], lengthOf(NAMES[tag]));
            if (key >= SLOT_COUNT || slots[key] != TAG_UNKNOWN)
                throw "element tag table is not a perfect hash";
            slots[key] = static_cast<ElementTag>(tag);
        }
    }
};

constexpr SlotTable TABLE;

} // namespace

ElementTag lookupElementTag(const char* name, std::size_t length) {
    // Three-letter names skip the weight, so name[3] is only read when the length is at least 4.
    if (length < MIN_LENGTH || length > MAX_LENGTH)
        return TAG_UNKNOWN;
    const int key = keyOf(name, length);
    if (key >= SLOT_COUNT)
        return TAG_UNKNOWN;
    const ElementTag tag = TABLE.slots[key];
    if (tag == TAG_UNKNOWN)
        return TAG_UNKNOWN;
    const char* candidate = NAMES[tag];
    // Other names can share a key, so the slot's name is compared in full.
    if (std::strlen(candidate) != length || std::memcmp(candidate, name, length) != 0)
        return TAG_UNKNOWN;
    return tag;
}

const char* elementName(ElementTag tag) {
    // TAG_UNKNOWN lies outside this range and must not be passed.
    assert(tag >= 0 && tag < ELEMENT_TAG_COUNT);
    return NAMES[tag];
}

} // namespace ZELK
