#ifndef MODELLANG_GRAMMAR_KEYWORD_TABLE_H
#define MODELLANG_GRAMMAR_KEYWORD_TABLE_H

#include <cstddef>

namespace ZELK {

// Syntax bits: a keyword is recognised when its bits share one with the
// scanner's current mask.
enum SyntaxBits : int {
    SYNTAX_OLD = 1,
    SYNTAX_NEW = 2,
    SYNTAX_PROPERTY = 4,
    SYNTAX_MODEL = 8,
};

// The three masks in use.
inline constexpr int SYNTAX_MASK_NEW = SYNTAX_MODEL | SYNTAX_NEW;
inline constexpr int SYNTAX_MASK_OLD = SYNTAX_MODEL | SYNTAX_OLD;
inline constexpr int SYNTAX_MASK_PROPERTY = SYNTAX_PROPERTY;

struct KeywordEntry {
    const char* name;
    int token;
    int bits;
};

// Exact, case-sensitive lookup of a keyword of any syntax; null when the text
// of the given length is no keyword.
const KeywordEntry* lookupKeyword(const char* name, std::size_t length);

// True when the NUL-terminated name is a keyword whose bits share one with
// the given bits.
bool isKeyword(const char* name, int bits);

} // namespace ZELK

#endif
