// The scanner against a small longest-match tokenizer written here from the
// token rules, on random texts in all three modes.

#include "grammar_recording_builder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using ZELK::SourcePosition;

// Syntax masks passed to both tokenizers. The reference tests bit 1 for the old comparison forms
// and for OLDCONST, and ANDs each keyword's bits with the whole mask. That makes QUERY (4) admit
// only keywords carrying bit 4.
constexpr int NEW = 10;
constexpr int OLD = 9;
constexpr int QUERY = 4;
// These codes must equal the library's codes, because tokens are compared whole (code, text and
// position) with ASSERT_EQ.
constexpr int ERROR_CODE = 337;
constexpr int ID = 338;
constexpr int TYPENAME = 339;
constexpr int NAT = 340;
// When mask bit 1 is set, a matched "const" keyword is emitted as OLDCONST instead of CONST_CODE.
constexpr int CONST_CODE = 310;
constexpr int OLDCONST = 311;

using Lexeme = grammar_test::ScannedToken;
using Result = grammar_test::Scanned;

// The reference tokenizer.
class ReferenceTokenizer {
  public:
    // Stores references only, so the text and the type-name set must outlive the tokenizer. The
    // test builds and runs it within one expression.
    ReferenceTokenizer(const std::string& text, int mask, const std::set<std::string>& types)
        : text(text), mask(mask), types(types) {}

    // Alternates between block-comment steps and normal steps until the text is used up. The END
    // token (code 0, empty text) always comes last. An open comment at the end first records
    // "Unclosed comment." at the same empty end span.
    Result run() {
        while (true) {
            if (inComment) {
                if (at >= text.size()) {
                    // Collapses the span to an empty one at the end of the last consumed text. For
                    // example, after 14 bytes the error reads "1.15-1.15".
                    positionAtEnd();
                    error("Unclosed comment.");
                    finish();
                    return result;
                }
                stepComment();
                continue;
            }
            if (at >= text.size()) {
                positionAtEnd();
                finish();
                return result;
            }
            stepNormal();
        }
    }

  private:
    const std::string& text;
    int mask;
    const std::set<std::string>& types;
    std::size_t at = 0;
    bool inComment = false;
    // Holds first and last line and column, with the last column exclusive. Every consume moves
    // it, including whitespace and comments, so each emitted token carries the span of the last
    // consume before it.
    SourcePosition position{1, 1, 1, 1};
    Result result;

    void finish() { result.tokens.push_back(Lexeme{0, "", position}); }
    void positionAtEnd() {
        position.firstLine = position.lastLine;
        position.firstColumn = position.lastColumn;
    }
    // The new span starts where the previous one ended. Columns count bytes, so a tab advances one
    // column.
    void consume(std::size_t length) {
        position.firstLine = position.lastLine;
        position.firstColumn = position.lastColumn;
        position.lastColumn += static_cast<int>(length);
        at += length;
    }
    // Called after consuming newline bytes; moves the end to column 1 of a later line. A
    // query-mode newline token over "\n\n\n" after column 6 therefore spans 1.6 to 4.1.
    void lines(int count) {
        position.lastLine += count;
        position.lastColumn = 1;
    }
    void emit(int code, const std::string& value = "") {
        result.tokens.push_back(Lexeme{code, value, position});
    }
    void error(const char* message) {
        result.errors.push_back(std::string(message) + " @ " +
                                grammar_test::positionText(position));
    }
    // compare clips the length at the end of the text, so a prefix running past the end never
    // matches.
    bool startsWith(const char* prefix) const {
        return text.compare(at, std::strlen(prefix), prefix) == 0;
    }

    void stepComment() {
        if (text[at] == '\n') {
            consume(1);
            lines(1);
        } else if (startsWith("*/")) {
            consume(2);
            inComment = false;
        } else if (startsWith("//")) {
            consume(restOfLine());
        } else {
            consume(1);
        }
    }

    // Bytes from the current index up to, not including, the next '\n', or to the end of the text.
    std::size_t restOfLine() const {
        std::size_t end = text.find('\n', at);
        return (end == std::string::npos ? text.size() : end) - at;
    }

    // Counts consecutive bytes made of whole repeats of unit. For example, "\r\n\r\n" gives 4 and
    // "\n\n\n" gives 3. The result is always a multiple of the unit length.
    std::size_t run(std::size_t from, const char* unit) const {
        std::size_t n = 0, length = std::strlen(unit);
        while (text.compare(from + n, length, unit) == 0)
            n += length;
        return n;
    }

    void stepNormal() {
        char c = text[at];
        // A backslash before a newline joins lines without any token. A lone backslash falls
        // through to an unknown symbol.
        if (startsWith("\\\n")) {
            consume(2);
            lines(1);
            return;
        }
        if (startsWith("//")) {
            consume(restOfLine());
            return;
        }
        if (c == ' ' || c == '\t') {
            std::size_t n = 0;
            while (at + n < text.size() && (text[at + n] == ' ' || text[at + n] == '\t'))
                ++n;
            consume(n);
            return;
        }
        if (startsWith("/*")) {
            consume(2);
            inComment = true;
            return;
        }
        // Consumes a run of one kind only. In "\n\r\n", the '\n' is one run and the "\r\n" is
        // handled on the next step. A lone '\r' matches neither kind and becomes an unknown
        // symbol.
        if (c == '\n' || startsWith("\r\n")) {
            std::size_t n = run(at, c == '\n' ? "\n" : "\r\n");
            consume(n);
            // Each "\r\n" is two bytes but one line, so the byte count is halved.
            lines(static_cast<int>(c == '\n' ? n : n / 2));
            if (mask == QUERY)
                emit('\n');
            return;
        }
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            // "A<>", "A[]", "E<>" and "E[]" are the only three-byte operators that start with a
            // letter. With a space, as in "E <>", no match occurs and "E" is scanned as a name.
            if (operatorLength() == 3) { // the quantifiers beat the names "A" and "E"
                stepOperator();
                return;
            }
            std::size_t n = 1;
            // '$' and '#' may follow the first character but not start a name, so "#a" yields an
            // unknown symbol and then the name "a".
            while (at + n < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[at + n])) || text[at + n] == '_' ||
                    text[at + n] == '$' || text[at + n] == '#'))
                ++n;
            std::string word = text.substr(at, n);
            consume(n);
            identifier(word);
            return;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            std::size_t n = 0;
            while (at + n < text.size() && std::isdigit(static_cast<unsigned char>(text[at + n])))
                ++n;
            std::string digits = text.substr(at, n);
            consume(n);
            // Saturates at INT_MAX and stops reading digits; "99999999999" yields "2147483647".
            // to_string drops leading zeros, so "007" yields "7", and "0x12" yields NAT "0"
            // followed by the name "x12".
            long long value = 0;
            for (char d : digits) {
                value = value * 10 + (d - '0');
                if (value > INT_MAX) {
                    value = INT_MAX;
                    break;
                }
            }
            emit(NAT, std::to_string(value));
            return;
        }
        if (operatorLength() > 0) {
            stepOperator();
            return;
        }
        // One byte per report, so a two-byte sequence such as "\xc3\xa9" gives two errors and two
        // ERROR tokens. The error is recorded with that one-byte span.
        consume(1);
        error("Unknown symbol");
        emit(ERROR_CODE);
    }

    // Negative codes mark the old comparison forms "=<" and "=>". stepOperator turns them into the
    // positive codes or into errors, depending on the mask.
    static const std::map<std::string, int>& operators() {
        static const std::map<std::string, int> table = {
            {".", '.'},   {",", ','},   {";", ';'},   {":", ':'},   {"{", '{'},   {"}", '}'},
            {"[", '['},   {"]", ']'},   {"(", '('},   {")", ')'},   {"?", '?'},   {"'", '\''},
            {"!", 269},   {"->", 323},  {"=", 258},   {":=", 258},  {"+=", 259},  {"-=", 260},
            {"*=", 261},  {"/=", 262},  {"%=", 263},  {"|=", 264},  {"&=", 265},  {"^=", 266},
            {"<<=", 267}, {">>=", 268}, {"<?", 276},  {">?", 277},  {"+", 272},   {"-", 273},
            {"*", 274},   {"/", 275},   {"%", 278},   {"|", 279},   {"&", '&'},   {"^", 280},
            {"<<", 281},  {">>", 282},  {"||", 284},  {"&&", 283},  {"<=", 290},  {">=", 293},
            {"=<", -290}, {"=>", -293}, {"<", 289},   {">", 294},   {"==", 291},  {"!=", 292},
            {"++", 270},  {"--", 271},  {"A<>", 333}, {"A[]", 334}, {"E<>", 331}, {"E[]", 332},
            {"-->", 335},
        };
        return table;
    }

    // Tries lengths 3, 2 and 1 in turn, which gives longest match: "-->" beats "--", which beats
    // "-". When the length-1 attempt fails, the decrement ends the loop and the result is 0.
    std::size_t operatorLength() const {
        for (std::size_t n = 3; n >= 1; --n)
            if (at + n <= text.size() && operators().count(text.substr(at, n)) != 0)
                return n;
        return 0;
    }

    void stepOperator() {
        std::size_t n = operatorLength();
        int code = operators().at(text.substr(at, n));
        consume(n);
        // In old syntax the form maps to LEQ or GEQ. Elsewhere the whole two-byte form becomes a
        // single ERROR token, not two operators.
        if (code < 0) { // the old comparison forms
            if ((mask & 1) != 0) {
                emit(-code);
            } else {
                error("Unknown symbol");
                emit(ERROR_CODE);
            }
            return;
        }
        emit(code);
    }

    // A keyword counts only if its bits meet the mask. Otherwise the type names are consulted,
    // even for keywords of other modes. Only after that does a foreign keyword become an ID with a
    // "_" prefix. Every name is cut to 63 bytes, the prefix included.
    void identifier(const std::string& word) {
        static const std::map<std::string, std::pair<int, int>> keywords = {
            {"and", {285, 7}},
            {"or", {286, 7}},
            {"imply", {287, 7}},
            {"not", {288, 7}},
            {"true", {314, 7}},
            {"false", {315, 7}},
            {"for", {295, 2}},
            {"while", {296, 2}},
            {"do", {297, 2}},
            {"if", {301, 2}},
            {"else", {302, 2}},
            {"return", {305, 2}},
            {"typedef", {308, 2}},
            {"struct", {309, 2}},
            {"meta", {316, 2}},
            {"before_update", {327, 2}},
            {"after_update", {328, 2}},
            {"progress", {329, 2}},
            {"chan_priority", {306, 3}},
            {"proc_priority", {307, 3}},
            {"const", {310, 3}},
            {"urgent", {312, 3}},
            {"broadcast", {313, 3}},
            {"system", {317, 3}},
            {"process", {318, 3}},
            {"state", {319, 3}},
            {"commit", {320, 3}},
            {"init", {321, 3}},
            {"trans", {322, 3}},
            {"guard", {324, 3}},
            {"sync", {325, 3}},
            {"assign", {326, 3}},
            {"deadlock", {330, 4}},
            {"quit", {336, 4}},
        };
        auto keyword = keywords.find(word);
        if (keyword != keywords.end() && (keyword->second.second & mask) != 0) {
            int code = keyword->second.first;
            emit(code == CONST_CODE && (mask & 1) != 0 ? OLDCONST : code);
            return;
        }
        if (types.count(word) != 0) {
            emit(TYPENAME, word.substr(0, 63));
            return;
        }
        if (keyword != keywords.end())
            emit(ID, ("_" + word).substr(0, 63));
        else
            emit(ID, word.substr(0, 63));
    }
};

// The code list names the same three codes the reference emits with a value text.
Result scanWithLibrary(const std::string& text, int mask, grammar_test::RecordingBuilder& builder) {
    return grammar_test::scanText(text, mask, builder, {ID, TYPENAME, NAT});
}

// Renders each token as code:text@position, joined by spaces, for failure messages only.
std::string describe(const std::vector<Lexeme>& tokens) {
    std::string out;
    for (const Lexeme& t : tokens)
        out += std::to_string(t.code) + ":" + t.text + "@" +
               grammar_test::positionText(t.position) + " ";
    return out;
}

// Concatenating fragments creates tokens across fragment boundaries, such as "/" + "*" opening a
// comment or "A" + "[]" forming a quantifier. The fragments also cover saturation, lone "\r", old
// forms and high bytes.
TEST(ScannerDifferential, RandomTextsAgreeWithTheReference) {
    const std::vector<std::string> fragments = {
        "a",     "A",        "E",    "x1",    "_",    "b#",   "$",           "int", "for",
        "const", "deadlock", "quit", "state", "0",    "007",  "99999999999", " ",   "\t",
        "\n",    "\r",       "\r\n", "\\",    "\\\n", "/",    "*",           "//",  "/*",
        "*/",    "<",        ">",    "=",     "-",    "+",    "!",           "?",   ":",
        "&",     "|",        "^",    "%",     "[",    "]",    "(",           ")",   "{",
        "}",     ".",        ",",    ";",     "'",    "~",    "#",           "<>",  "[]",
        "E<>",   "A[]",      "-->",  "=<",    "=>",   "\x7f", "\xc3",
    };
    // A fixed seed makes every failing text reproducible.
    std::mt19937 random(20261215);
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    // Length 0 yields an empty text, which must scan to END alone.
    std::uniform_int_distribution<int> length(0, 24);
    grammar_test::RecordingBuilder builder;
    // "A" as a type name checks that the quantifier still wins over the name in "A[]", while a
    // bare "A" becomes TYPENAME.
    builder.typeNames = {"int", "A"};
    int compared = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        for (int n = length(random); n > 0; --n)
            text += fragments[pick(random)];
        for (int mask : {NEW, OLD, QUERY}) {
            Result expected = ReferenceTokenizer(text, mask, builder.typeNames).run();
            Result actual = scanWithLibrary(text, mask, builder);
            ASSERT_EQ(actual.tokens, expected.tokens)
                << "text [" << text << "] mask " << mask << "\nactual   " << describe(actual.tokens)
                << "\nexpected " << describe(expected.tokens);
            ASSERT_EQ(actual.errors, expected.errors) << "text [" << text << "] mask " << mask;
            ++compared;
        }
    }
    // 3000 rounds times three masks; this confirms no round ended early.
    EXPECT_EQ(compared, 9000);
}

} // namespace
