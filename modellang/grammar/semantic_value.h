#ifndef MODELLANG_GRAMMAR_SEMANTIC_VALUE_H
#define MODELLANG_GRAMMAR_SEMANTIC_VALUE_H

namespace ZELK {

// Longest name a token carries; longer names are cut.
inline constexpr int MAX_NAME_LENGTH = 63;

// The value of a token or grammar symbol: a NUL-terminated name (identifiers
// and type names) or a 32-bit number (numbers, counts and codes).
union SemanticValue {
    char name[MAX_NAME_LENGTH + 1];
    int number;
};

static_assert(sizeof(SemanticValue) == 64);

} // namespace ZELK

#endif
