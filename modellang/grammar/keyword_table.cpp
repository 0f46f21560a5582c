/*
 * Maps a word of the model or query language to its token and to the syntaxes that reserve it,
 * through a perfect hash built at compile time. Each KEYWORDS entry gets a slot in a 49-slot
 * array: its length plus the association values of its first two characters. makeSlots fails the
 * build if two entries share a slot. lookupKeyword computes the same slot for the scanned text and
 * confirms it with one full-name comparison, and isKeyword then tests the entry's bits against a
 * syntax mask.
 */
#include "modellang/grammar/keyword_table.h"

#include "grammar.hpp"

#include <array>
#include <cstring>

namespace ZELK {

namespace {

// No entry carries SYNTAX_MODEL, so that bit of a scanner mask matches nothing in this table, and
// BOTH_MODELS words stay plain names in queries.
constexpr int ALL_MODES = SYNTAX_OLD | SYNTAX_NEW | SYNTAX_PROPERTY;
constexpr int BOTH_MODELS = SYNTAX_OLD | SYNTAX_NEW;

// The shortest keywords have two characters and the longest thirteen; lookupKeyword rejects other
// lengths before the hash reads name[1].
constexpr std::size_t MIN_LENGTH = 2;
constexpr std::size_t MAX_LENGTH = 13;
constexpr std::size_t SLOT_COUNT = 49;

constexpr KeywordEntry KEYWORDS[] = {
    {"and", T_KW_AND, ALL_MODES},
    {"or", T_KW_OR, ALL_MODES},
    {"imply", T_KW_IMPLY, ALL_MODES},
    {"not", T_KW_NOT, ALL_MODES},
    {"true", T_TRUE, ALL_MODES},
    {"false", T_FALSE, ALL_MODES},
    {"for", T_FOR, SYNTAX_NEW},
    {"while", T_WHILE, SYNTAX_NEW},
    {"do", T_DO, SYNTAX_NEW},
    {"if", T_IF, SYNTAX_NEW},
    {"else", T_ELSE, SYNTAX_NEW},
    {"return", T_RETURN, SYNTAX_NEW},
    {"typedef", T_TYPEDEF, SYNTAX_NEW},
    {"struct", T_STRUCT, SYNTAX_NEW},
    {"meta", T_META, SYNTAX_NEW},
    {"before_update", T_BEFORE, SYNTAX_NEW},
    {"after_update", T_AFTER, SYNTAX_NEW},
    {"progress", T_PROGRESS, SYNTAX_NEW},
    {"chan_priority", T_CHAN_PRIORITY, BOTH_MODELS},
    {"proc_priority", T_PROC_PRIORITY, BOTH_MODELS},
    {"const", T_CONST, BOTH_MODELS},
    {"urgent", T_URGENT, BOTH_MODELS},
    {"broadcast", T_BROADCAST, BOTH_MODELS},
    {"system", T_SYSTEM, BOTH_MODELS},
    {"process", T_PROCESS, BOTH_MODELS},
    {"state", T_STATE, BOTH_MODELS},
    {"commit", T_COMMIT, BOTH_MODELS},
    {"init", T_INIT, BOTH_MODELS},
    {"trans", T_TRANS, BOTH_MODELS},
    {"guard", T_GUARD, BOTH_MODELS},
    {"sync", T_SYNC, BOTH_MODELS},
    {"assign", T_ASSIGN, BOTH_MODELS},
    {"deadlock", T_DEADLOCK, SYNTAX_PROPERTY},
    {"quit", T_QUIT, SYNTAX_PROPERTY},
};

// Association values of the first two characters; with them the slot
// length + a + b is different for every keyword and below SLOT_COUNT.
constexpr int association(unsigned char c) {
    switch (c) {
    case 'a':
        return 17;
    case 'b':
        return 17;
    case 'c':
        return 4;
    case 'd':
        return 21;
    case 'e':
        return 13;
    case 'f':
        return 18;
    case 'g':
        return 31;
    case 'h':
        return 17;
    case 'i':
        return 3;
    case 'l':
        return 14;
    case 'm':
        return 31;
    case 'n':
        return 0;
    case 'o':
        return 23;
    case 'p':
        return 2;
    case 'q':
        return 18;
    case 'r':
        return 2;
    case 's':
        return 6;
    case 't':
        return 2;
    case 'u':
        return 2;
    case 'w':
        return 19;
    case 'y':
        return 6;
    default:
        // A character without a value pushes the slot to at least SLOT_COUNT, so any word with
        // such a character in its first two places is rejected.
        return static_cast<int>(SLOT_COUNT);
    }
}

// For example "and" gives 3 + 17 + 0 = 20, and "if" gives 2 + 3 + 18 = 23.
constexpr std::size_t slotOf(const char* name, std::size_t length) {
    return length + static_cast<std::size_t>(association(static_cast<unsigned char>(name[0]))) +
           static_cast<std::size_t>(association(static_cast<unsigned char>(name[1])));
}

constexpr std::size_t lengthOf(const char* name) {
    std::size_t n = 0;
    while (name[n] != '\0')
        ++n;
    return n;
}

using SlotTable = std::array<const KeywordEntry*, SLOT_COUNT>;

// Built at compile time; a clash of two keywords fails the build.
constexpr SlotTable makeSlots() {
    SlotTable slots{};
    for (const KeywordEntry& entry : KEYWORDS) {
        std::size_t slot = slotOf(entry.name, lengthOf(entry.name));
        // The bound test also catches an entry whose first two characters have no association
        // value.
        if (slot >= SLOT_COUNT || slots[slot] != nullptr)
            throw "keyword hash clash";
        slots[slot] = &entry;
    }
    return slots;
}

constexpr SlotTable SLOTS = makeSlots();

} // namespace

const KeywordEntry* lookupKeyword(const char* name, std::size_t length) {
    if (length < MIN_LENGTH || length > MAX_LENGTH)
        return nullptr;
    std::size_t slot = slotOf(name, length);
    if (slot >= SLOT_COUNT)
        return nullptr;
    const KeywordEntry* entry = SLOTS[slot];
    // The NUL test rejects text that matches only a prefix of the entry; strncmp reads at most
    // length characters of the scanned text, which need not be NUL-terminated.
    if (entry == nullptr || std::strncmp(entry->name, name, length) != 0 ||
        entry->name[length] != '\0')
        return nullptr;
    return entry;
}

bool isKeyword(const char* name, int bits) {
    const KeywordEntry* entry = lookupKeyword(name, std::strlen(name));
    // With SYNTAX_MASK_OLD, "for" has bits 2, and 2 & 9 = 0, so it is no keyword there.
    return entry != nullptr && (entry->bits & bits) != 0;
}

} // namespace ZELK
