// Tokens, keywords, masks, positions and reports of the scanner.

#include "grammar_recording_builder.h"

#include "modellang/error_collector.h"
#include "modellang/grammar/keyword_table.h"
#include "modellang/grammar/parse_context.h"
#include "modellang/grammar/scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ZELK::SourcePosition;

// Token codes, written down independently of the generated parser.
enum Code : int {
    // Code of the final token, which carries an empty text.
    END = 0,
    // Emitted only in query mode, once per run of newlines.
    NEWLINE = '\n',
    ASSIGNMENT = 258,
    ASSPLUS = 259,
    ASSMINUS = 260,
    ASSMULT = 261,
    ASSDIV = 262,
    ASSMOD = 263,
    ASSOR = 264,
    ASSAND = 265,
    ASSXOR = 266,
    ASSLSHIFT = 267,
    ASSRSHIFT = 268,
    EXCLAM = 269,
    INCREMENT = 270,
    DECREMENT = 271,
    PLUS = 272,
    MINUS = 273,
    MULT = 274,
    DIV = 275,
    MIN = 276,
    MAX = 277,
    MOD = 278,
    OR = 279,
    XOR = 280,
    LSHIFT = 281,
    RSHIFT = 282,
    BOOL_AND = 283,
    BOOL_OR = 284,
    KW_AND = 285,
    KW_OR = 286,
    KW_IMPLY = 287,
    KW_NOT = 288,
    LT = 289,
    LEQ = 290,
    EQ = 291,
    NEQ = 292,
    GEQ = 293,
    GT = 294,
    FOR = 295,
    WHILE = 296,
    DO = 297,
    IF = 301,
    ELSE = 302,
    RETURN = 305,
    CHAN_PRIORITY = 306,
    PROC_PRIORITY = 307,
    TYPEDEF = 308,
    STRUCT = 309,
    CONST = 310,
    OLDCONST = 311,
    URGENT = 312,
    BROADCAST = 313,
    TRUE_ = 314,
    FALSE_ = 315,
    META = 316,
    SYSTEM = 317,
    PROCESS = 318,
    STATE = 319,
    COMMIT = 320,
    INIT = 321,
    TRANS = 322,
    ARROW = 323,
    GUARD = 324,
    SYNC = 325,
    ASSIGN = 326,
    BEFORE = 327,
    AFTER = 328,
    PROGRESS = 329,
    DEADLOCK = 330,
    EF = 331,
    EG = 332,
    AF = 333,
    AG = 334,
    LEADSTO = 335,
    QUIT = 336,
    ERROR = 337,
    ID = 338,
    TYPENAME = 339,
    NAT = 340,
};

// Bit 1 is the old syntax, bit 2 the new syntax and bit 4 query, matching the bits in the keyword
// table below.
constexpr int NEW = 10;
constexpr int OLD = 9;
constexpr int QUERY = 4;

using Token = grammar_test::ScannedToken;
using Scan = grammar_test::Scanned;

// Without a builder, a fresh one with no type names is used, so every name is an ID or a keyword.
Scan scanAll(const std::string& text, int mask, grammar_test::RecordingBuilder* builder = nullptr) {
    grammar_test::RecordingBuilder defaultBuilder;
    return grammar_test::scanText(text, mask, builder != nullptr ? *builder : defaultBuilder,
                                  {ID, TYPENAME, NAT});
}

// Keeps only the codes, dropping texts and positions.
std::vector<int> codes(const Scan& scan) {
    std::vector<int> result;
    for (const Token& token : scan.tokens)
        result.push_back(token.code);
    return result;
}

struct SingleToken {
    const char* text;
    int code;
};

// Every row must give its one code followed by END, without errors, in all three masks. This
// includes the quantifiers outside query mode. "=" and ":=" share one code, and a single "&" keeps
// its character code.
TEST(ScannerTokens, EveryOperatorAndPunctuationRow) {
    const SingleToken rows[] = {
        {".", '.'},         {",", ','},         {";", ';'},        {":", ':'},
        {"{", '{'},         {"}", '}'},         {"[", '['},        {"]", ']'},
        {"(", '('},         {")", ')'},         {"?", '?'},        {"'", '\''},
        {"!", EXCLAM},      {"->", ARROW},      {"=", ASSIGNMENT}, {":=", ASSIGNMENT},
        {"+=", ASSPLUS},    {"-=", ASSMINUS},   {"*=", ASSMULT},   {"/=", ASSDIV},
        {"%=", ASSMOD},     {"|=", ASSOR},      {"&=", ASSAND},    {"^=", ASSXOR},
        {"<<=", ASSLSHIFT}, {">>=", ASSRSHIFT}, {"<?", MIN},       {">?", MAX},
        {"+", PLUS},        {"-", MINUS},       {"*", MULT},       {"/", DIV},
        {"%", MOD},         {"|", OR},          {"&", '&'},        {"^", XOR},
        {"<<", LSHIFT},     {">>", RSHIFT},     {"||", BOOL_OR},   {"&&", BOOL_AND},
        {"<=", LEQ},        {">=", GEQ},        {"<", LT},         {">", GT},
        {"==", EQ},         {"!=", NEQ},        {"++", INCREMENT}, {"--", DECREMENT},
        {"A<>", AF},        {"A[]", AG},        {"E<>", EF},       {"E[]", EG},
        {"-->", LEADSTO},
    };
    for (int mask : {NEW, OLD, QUERY}) {
        for (const SingleToken& row : rows) {
            Scan scan = scanAll(row.text, mask);
            EXPECT_EQ(codes(scan), (std::vector<int>{row.code, END}))
                << "text " << row.text << " mask " << mask;
            EXPECT_TRUE(scan.errors.empty()) << row.text;
        }
    }
}

// The two-byte form "=<" at columns 2 to 3 becomes one ERROR token with the span 1.2-1.4.
TEST(ScannerTokens, OldComparisonFormsOnlyInOldSyntax) {
    Scan old = scanAll("a=<b=>c", OLD);
    EXPECT_EQ(codes(old), (std::vector<int>{ID, LEQ, ID, GEQ, ID, END}));
    EXPECT_TRUE(old.errors.empty());

    Scan fresh = scanAll("a=<b", NEW);
    EXPECT_EQ(codes(fresh), (std::vector<int>{ID, ERROR, ID, END}));
    EXPECT_EQ(fresh.errors, (std::vector<std::string>{"Unknown symbol @ 1.2-1.4"}));
    EXPECT_EQ(codes(scanAll("a=>b", QUERY)), (std::vector<int>{ID, ERROR, ID, END}));
}

// Spaces split operators: "x-- >y" gives DECREMENT then GT, and "E <>" gives a name and two
// comparisons. "E[" is no operator, so "E[ ]" stays a name followed by brackets.
TEST(ScannerTokens, LongestMatchSettlesOverlappingOperators) {
    EXPECT_EQ(codes(scanAll("x-->y", NEW)), (std::vector<int>{ID, LEADSTO, ID, END}));
    EXPECT_EQ(codes(scanAll("x-- >y", NEW)), (std::vector<int>{ID, DECREMENT, GT, ID, END}));
    EXPECT_EQ(codes(scanAll("a<<=b<<c<d", NEW)),
              (std::vector<int>{ID, ASSLSHIFT, ID, LSHIFT, ID, LT, ID, END}));
    EXPECT_EQ(codes(scanAll("E <> p", QUERY)), (std::vector<int>{ID, LT, GT, ID, END}));
    EXPECT_EQ(codes(scanAll("A<>p E[]q", QUERY)), (std::vector<int>{AF, ID, EG, ID, END}));
    Scan words = scanAll("A E Ab E[ ]", NEW);
    EXPECT_EQ(codes(words), (std::vector<int>{ID, ID, ID, ID, '[', ']', END}));
    EXPECT_EQ(words.tokens[0].text, "A");
}

struct KeywordCase {
    const char* word;
    int code;
    int bits; // 1 old, 2 new, 4 query
};

// A keyword whose bits miss the mode's bit comes out as an ID with a "_" prefix. "const" in old
// syntax comes out as OLDCONST. isKeyword must accept the keyword's own bits and reject the rest
// of the three bits.
TEST(ScannerKeywords, EachKeywordInEachMask) {
    const KeywordCase table[] = {
        {"and", KW_AND, 7},
        {"or", KW_OR, 7},
        {"imply", KW_IMPLY, 7},
        {"not", KW_NOT, 7},
        {"true", TRUE_, 7},
        {"false", FALSE_, 7},
        {"for", FOR, 2},
        {"while", WHILE, 2},
        {"do", DO, 2},
        {"if", IF, 2},
        {"else", ELSE, 2},
        {"return", RETURN, 2},
        {"typedef", TYPEDEF, 2},
        {"struct", STRUCT, 2},
        {"meta", META, 2},
        {"before_update", BEFORE, 2},
        {"after_update", AFTER, 2},
        {"progress", PROGRESS, 2},
        {"chan_priority", CHAN_PRIORITY, 3},
        {"proc_priority", PROC_PRIORITY, 3},
        {"const", CONST, 3},
        {"urgent", URGENT, 3},
        {"broadcast", BROADCAST, 3},
        {"system", SYSTEM, 3},
        {"process", PROCESS, 3},
        {"state", STATE, 3},
        {"commit", COMMIT, 3},
        {"init", INIT, 3},
        {"trans", TRANS, 3},
        {"guard", GUARD, 3},
        {"sync", SYNC, 3},
        {"assign", ASSIGN, 3},
        {"deadlock", DEADLOCK, 4},
        {"quit", QUIT, 4},
    };
    struct Mode {
        int mask;
        int bit;
    };
    // Maps each mask to the single bit a KeywordCase is tested against.
    const Mode modes[] = {{NEW, 2}, {OLD, 1}, {QUERY, 4}};
    for (const KeywordCase& keyword : table) {
        for (const Mode& mode : modes) {
            Scan scan = scanAll(keyword.word, mode.mask);
            ASSERT_EQ(scan.tokens.size(), 2u) << keyword.word;
            if ((keyword.bits & mode.bit) != 0) {
                int expected = keyword.code == CONST && mode.mask == OLD ? OLDCONST : keyword.code;
                EXPECT_EQ(scan.tokens[0].code, expected) << keyword.word << " mask " << mode.mask;
            } else {
                EXPECT_EQ(scan.tokens[0].code, ID) << keyword.word << " mask " << mode.mask;
                EXPECT_EQ(scan.tokens[0].text, std::string("_") + keyword.word);
            }
        }
        EXPECT_TRUE(ZELK::isKeyword(keyword.word, keyword.bits));
        EXPECT_FALSE(ZELK::isKeyword(keyword.word, 7 & ~keyword.bits));
    }
    // Words that are no keywords in any syntax, or differ only in case.
    for (const char* word : {"break", "continue", "switch", "case", "default", "For", "AND", "in",
                             "x", "int", "before_updates", "progres", "commit_"}) {
        // Lookup is exact and case-sensitive: neither a word with one letter more or less nor a
        // change of case matches. No such word is a keyword under mask 15.
        EXPECT_EQ(ZELK::lookupKeyword(word, std::string(word).size()), nullptr) << word;
        EXPECT_FALSE(ZELK::isKeyword(word, 15)) << word;
    }
    // A one-letter prefix of "or" is not found.
    EXPECT_EQ(ZELK::lookupKeyword("o", 1), nullptr);
    // Only the given length is compared, so the first three bytes of "andx" find "and".
    EXPECT_EQ(ZELK::lookupKeyword("andx", 3)->token, KW_AND);
}

// "for" is both a new-syntax keyword and a type name here: the keyword wins in NEW, and "int"
// becomes TYPENAME.
TEST(ScannerIdentifiers, TypeNamesComeFromTheBuilder) {
    grammar_test::RecordingBuilder builder;
    builder.typeNames = {"int", "for"};
    Scan scan = scanAll("int x; for", NEW, &builder);
    EXPECT_EQ(codes(scan), (std::vector<int>{TYPENAME, ID, ';', FOR, END}));
    EXPECT_EQ(scan.tokens[0].text, "int");
    EXPECT_EQ(scan.tokens[1].text, "x");
    // A keyword of another syntax is asked as well, and may be a type name.
    Scan old = scanAll("for", OLD, &builder);
    // In OLD, "for" is no keyword, so the type-name lookup wins over the "_for" fallback.
    EXPECT_EQ(codes(old), (std::vector<int>{TYPENAME, END}));
    EXPECT_EQ(old.tokens[0].text, "for");
}

TEST(ScannerIdentifiers, NamesAreCutToSixtyThreeCharacters) {
    std::string longName(70, 'n');
    longName[0] = 'a';
    Scan scan = scanAll(longName, NEW);
    ASSERT_EQ(codes(scan), (std::vector<int>{ID, END}));
    EXPECT_EQ(scan.tokens[0].text, longName.substr(0, 63));
    // The text is cut but the position covers all 70 bytes, columns 1 to 71.
    EXPECT_EQ(scan.tokens[0].position, (SourcePosition{1, 1, 1, 71}));

    grammar_test::RecordingBuilder builder;
    builder.typeNames = {longName};
    // Type names are cut to 63 characters as well.
    EXPECT_EQ(scanAll(longName, NEW, &builder).tokens[0].text, longName.substr(0, 63));

    // A keyword of another mode keeps 62 characters after the "_".
    EXPECT_EQ(scanAll("for", QUERY).tokens[0].text, "_for");
    EXPECT_EQ(scanAll("deadlock", NEW).tokens[0].text, "_deadlock");
}

TEST(ScannerIdentifiers, IdentifierCharacters) {
    // '#' at column 10 cannot start a name: it gives ERROR 1.10-1.11, and "a" follows as its own
    // ID.
    Scan scan = scanAll("a#b _x$1 #a", NEW);
    EXPECT_EQ(codes(scan), (std::vector<int>{ID, ID, ERROR, ID, END}));
    EXPECT_EQ(scan.tokens[0].text, "a#b");
    EXPECT_EQ(scan.tokens[1].text, "_x$1");
    EXPECT_EQ(scan.tokens[3].text, "a");
    EXPECT_EQ(scan.errors, (std::vector<std::string>{"Unknown symbol @ 1.10-1.11"}));
}

TEST(ScannerNumbers, DecimalValuesAndSaturation) {
    struct Case {
        const char* text;
        std::vector<std::string> values;
    };
    // 2147483648 is one above INT_MAX and clamps to it, as do longer digit strings.
    const Case cases[] = {
        {"0", {"0"}},
        {"007", {"7"}},
        {"2147483647", {"2147483647"}},
        {"2147483648", {"2147483647"}},
        {"99999999999", {"2147483647"}},
        {"123456789012345678901234567890", {"2147483647"}},
    };
    for (const Case& c : cases) {
        Scan scan = scanAll(c.text, NEW);
        ASSERT_EQ(codes(scan), (std::vector<int>{NAT, END})) << c.text;
        EXPECT_EQ(scan.tokens[0].text, c.values[0]) << c.text;
    }
    Scan hex = scanAll("0x12", NEW);
    // Only decimal digits are read: "0" is the number and "x12" a name.
    EXPECT_EQ(codes(hex), (std::vector<int>{NAT, ID, END}));
    EXPECT_EQ(hex.tokens[1].text, "x12");
}

TEST(ScannerPositions, LinesColumnsAndTabs) {
    Scan scan = scanAll("ab\n  cd", NEW);
    ASSERT_EQ(codes(scan), (std::vector<int>{ID, ID, END}));
    EXPECT_EQ(scan.tokens[0].position, (SourcePosition{1, 1, 1, 3}));
    EXPECT_EQ(scan.tokens[1].position, (SourcePosition{2, 3, 2, 5}));
    // END is an empty span where the text ends.
    EXPECT_EQ(scan.tokens[2].position, (SourcePosition{2, 5, 2, 5}));

    Scan tabs = scanAll("\t\tx\r\n\r\ny", NEW);
    EXPECT_EQ(tabs.tokens[0].position, (SourcePosition{1, 3, 1, 4}));
    EXPECT_EQ(tabs.tokens[1].position, (SourcePosition{3, 1, 3, 2}));

    Scan comment = scanAll("/* a */ b", NEW);
    ASSERT_EQ(codes(comment), (std::vector<int>{ID, END}));
    EXPECT_EQ(comment.tokens[0].position, (SourcePosition{1, 9, 1, 10}));

    Scan joined = scanAll("a \\\nb", NEW);
    ASSERT_EQ(codes(joined), (std::vector<int>{ID, ID, END}));
    EXPECT_EQ(joined.tokens[1].position, (SourcePosition{2, 1, 2, 2}));

    Scan multiLine = scanAll("/* x\n\n */ y", NEW);
    EXPECT_EQ(multiLine.tokens[0].position, (SourcePosition{3, 5, 3, 6}));
}

TEST(ScannerNewlines, TokensOnlyInQueryMode) {
    Scan query = scanAll("A[] p\n\n\nE<> q", QUERY);
    EXPECT_EQ(codes(query), (std::vector<int>{AG, ID, NEWLINE, EF, ID, END}));
    EXPECT_EQ(query.tokens[2].position, (SourcePosition{1, 6, 4, 1}));
    EXPECT_EQ(query.tokens[3].position, (SourcePosition{4, 1, 4, 4}));
    // Two "\r\n" pairs merge into one NEWLINE token.
    EXPECT_EQ(codes(scanAll("p\r\n\r\nq", QUERY)), (std::vector<int>{ID, NEWLINE, ID, END}));
    EXPECT_EQ(codes(scanAll("A[] p\n\n\nE<> q", NEW)), (std::vector<int>{AG, ID, EF, ID, END}));
    // A lone carriage return is no newline.
    Scan carriage = scanAll("p\rq", QUERY);
    EXPECT_EQ(codes(carriage), (std::vector<int>{ID, ERROR, ID, END}));
}

TEST(ScannerComments, LineAndBlockComments) {
    EXPECT_EQ(codes(scanAll("a // b */ c\nd", NEW)), (std::vector<int>{ID, ID, END}));
    EXPECT_EQ(codes(scanAll("a /* b /* c */ d", NEW)), (std::vector<int>{ID, ID, END}));
    EXPECT_EQ(codes(scanAll("a /* b // c */ d\n */ e", NEW)), (std::vector<int>{ID, ID, END}));
    // A comment newline is no token even in query mode.
    EXPECT_EQ(codes(scanAll("p /*\n*/ q", QUERY)), (std::vector<int>{ID, ID, END}));
}

TEST(ScannerComments, UnclosedCommentIsReportedAtTheEnd) {
    Scan scan = scanAll("/* a // b */ c", NEW);
    EXPECT_EQ(codes(scan), (std::vector<int>{END}));
    EXPECT_EQ(scan.errors, (std::vector<std::string>{"Unclosed comment. @ 1.15-1.15"}));
    // The normal condition is back for the next text.
    EXPECT_EQ(codes(scanAll("x", NEW)), (std::vector<int>{ID, END}));
}

TEST(ScannerReports, UnknownSymbols) {
    // "$" cannot start a name and the backslash is not followed by a newline. The two high bytes
    // count as separate unknown symbols, the last at 1.10-1.11.
    Scan scan = scanAll("~ $ \\ \x01 \xc3\xa9", NEW);
    EXPECT_EQ(codes(scan), (std::vector<int>{ERROR, ERROR, ERROR, ERROR, ERROR, ERROR, END}));
    ASSERT_EQ(scan.errors.size(), 6u);
    EXPECT_EQ(scan.errors[0], "Unknown symbol @ 1.1-1.2");
    EXPECT_EQ(scan.errors[5], "Unknown symbol @ 1.10-1.11");
}

TEST(ScannerStartToken, HandedOutOnceBeforeTheText) {
    ZELK::ErrorCollector collector;
    grammar_test::RecordingBuilder builder;
    // The order is: builder and mask, reset position, create the buffer, then set the pending
    // start token before the first read.
    ZELK::parseContext().builder = &builder;
    ZELK::setSyntaxMask(NEW);
    ZELK::resetScannerPosition();
    ZELK::ScannerBuffer buffer = ZELK::scanString("x");
    ZELK::setPendingStartToken(345);
    ZELK::SemanticValue value{};
    SourcePosition position;
    // The pending code comes first with the empty span 1.1-1.1. The next read returns ID, so the
    // code is not handed out again.
    EXPECT_EQ(ZELK::readToken(value, position), 345);
    EXPECT_EQ(position, (SourcePosition{1, 1, 1, 1}));
    EXPECT_EQ(ZELK::readToken(value, position), ID);
    EXPECT_EQ(ZELK::readToken(value, position), END);
    ZELK::deleteBuffer(buffer);
    // The builder is local, so the shared context must not keep pointing at it after the test.
    ZELK::parseContext().builder = nullptr;
}

TEST(ScannerBuffers, FileBufferGrowsForLongTokens) {
    // A name far longer than the buffer block must still come out whole.
    std::string text = "first " + std::string(40000, 'q') + " last";
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    // The file must be rewound before the buffer reads it.
    std::fputs(text.c_str(), file);
    std::rewind(file);
    grammar_test::RecordingBuilder builder;
    ZELK::parseContext().builder = &builder;
    ZELK::setSyntaxMask(NEW);
    ZELK::resetScannerPosition();
    ZELK::ScannerBuffer buffer = ZELK::createFileBuffer(file, 16);
    ZELK::switchToBuffer(buffer);
    std::vector<SourcePosition> positions;
    ZELK::SemanticValue value{};
    SourcePosition position;
    while (ZELK::readToken(value, position) != END)
        positions.push_back(position);
    ZELK::deleteBuffer(buffer);
    ZELK::parseContext().builder = nullptr;
    std::fclose(file);
    // Three tokens before END: "first", the 40000-byte name and "last".
    ASSERT_EQ(positions.size(), 3u);
    // The long name spans columns 7 to 40007, so it was read whole and not split.
    EXPECT_EQ(positions[1], (SourcePosition{1, 7, 1, 40007}));
    // After END, the test expects value to still carry the name of the last ID.
    EXPECT_EQ(std::string(value.name), "last");
}

} // namespace
