/*
 * Checks the server's request-reading helpers: readInt's decimal parsing and range errors,
 * readBool's four accepted characters, and readBlock's search for its end line. It also covers
 * readRequestLine's length cap and lasting failure, isEndLine's exact match, and how exception
 * messages are capped and formatted. protocolErrorOf turns a thrown ProtocolError into its
 * message, so each refusal is compared as a string.
 */
#include "server/request_reader.h"
#include "server/server_exceptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <sstream>
#include <string>

namespace {

// The message of the ProtocolError the call raises, or "" when it raises none.
template <class Call>
std::string protocolErrorOf(Call call) {
    // Only ProtocolError is caught; any other exception escapes and fails the test.
    try {
        call();
    } catch (const ProtocolError& e) {
        return e.what();
    }
    return "";
}

TEST(ReadInt, ConvertsLikeDecimalScanWithinInt) {
    struct Case {
        const char* line;
        int value;
    };
    // Leading blanks and tabs, a sign and leading zeros are accepted, and reading stops at the
    // first non-digit, so "12abc" gives 12 and "5\r" gives 5.
    for (Case c : {Case{"12", 12},
                   {"12abc", 12},
                   {"  7 word", 7},
                   {"+3", 3},
                   {"-3", -3},
                   {"\t\v5", 5},
                   {"0", 0},
                   {"-0", 0},
                   {"007", 7},
                   {"5\r", 5},
                   {"2147483647", INT_MAX},
                   {"-2147483648", INT_MIN},
                   {"00000000000000000000042", 42}}) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(readInt(c.line), c.value);
        // An independent reading of the lines that sscanf handles soundly.
        int scanned = 0;
        // Every case lies inside int, where %d's result is defined, so sscanf can act as the
        // reference.
        ASSERT_EQ(std::sscanf(c.line, "%d", &scanned), 1);
        EXPECT_EQ(scanned, c.value);
    }
}

TEST(ReadInt, RefusesLinesWithoutIntegerAndValuesOutsideInt) {
    // Refused are lines with no digit after the blanks and one sign, a blank between sign and
    // digit, and any value past INT_MAX or INT_MIN, including ones above 2^32 and 2^64.
    for (const char* line :
         {"", "  ", ".", "+", "-", "+-1", "- 1", "x1", "2147483648", "-2147483649", "4294967296",
          "99999999999", "99999999999999999999999"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(protocolErrorOf([&] { readInt(line); }), "Bad integer value");
    }
}

TEST(ReadBool, JudgesTheFirstCharacter) {
    EXPECT_FALSE(readBool('0'));
    EXPECT_FALSE(readBool('F'));
    EXPECT_TRUE(readBool('1'));
    EXPECT_TRUE(readBool('T'));
    for (char c : {'t', 'f', '2', ' ', '\0'}) {
        EXPECT_EQ(protocolErrorOf([&] { readBool(c); }),
                  "Protocol violation: T, F, 0 or 1 expected");
    }
}

struct BlockCase {
    std::string input;
    bool complete;
    std::string text;
    std::string rest; // what the input holds after the block
};

// CRs are dropped anywhere in the block. A "." line ends the block only after a line feed, so a
// leading "." line is kept as text. Anything after the end line stays unread.
TEST(ReadBlock, EndsAtADotLineAfterALineFeed) {
    for (const BlockCase& c : {
             BlockCase{"a\n.\nnext", true, "a\n", "next"},
             BlockCase{"\n.\n", true, "\n", ""},
             BlockCase{"x\r\n.\r\n", true, "x\n", ""},
             BlockCase{"r\re\rs\n.\n", true, "res\n", ""},
             BlockCase{".\nb\n.\n", true, ".\nb\n", ""},
             BlockCase{"a.\n.b\n.\n", true, "a.\n.b\n", ""},
             BlockCase{"two\nlines\n.\nquit\n", true, "two\nlines\n", "quit\n"},
             BlockCase{"a\n.", false, "", ""},
             BlockCase{"a\nb", false, "", ""},
             BlockCase{"", false, "", ""},
             BlockCase{"ab", false, "", ""},
         }) {
        SCOPED_TRACE(c.input);
        std::istringstream in(c.input);
        std::string text;
        bool complete = readBlock(in, text);
        EXPECT_EQ(complete, c.complete);
        if (c.complete) {
            EXPECT_EQ(text, c.text);
            std::string rest((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(rest, c.rest);
        }
    }
}

// The CR is kept. A 99-character line yields its first 98 characters and sets failbit, after which
// every call returns "" although "later" is still unread.
TEST(ReadRequestLine, KeepsUpTo98CharactersThenFailsTheInput) {
    std::istringstream in("a b \r\n" + std::string(98, 'x') + "\n" + std::string(99, 'y') +
                          "\nlater\n");
    EXPECT_EQ(readRequestLine(in), "a b \r");
    EXPECT_EQ(readRequestLine(in), std::string(98, 'x'));
    EXPECT_FALSE(in.fail());
    EXPECT_EQ(readRequestLine(in), std::string(98, 'y'));
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(readRequestLine(in), "");
    EXPECT_EQ(readRequestLine(in), "");
}

// A last line without a line feed is still returned, and end of input yields "".
TEST(ReadRequestLine, LastLineWithoutLineFeedAndEndOfInput) {
    std::istringstream in("1\n.");
    EXPECT_EQ(readRequestLine(in), "1");
    EXPECT_EQ(readRequestLine(in), ".");
    EXPECT_EQ(readRequestLine(in), "");
    EXPECT_TRUE(isEndLine("."));
    EXPECT_FALSE(isEndLine(".\r"));
    EXPECT_FALSE(isEndLine(". "));
    EXPECT_FALSE(isEndLine(""));
}

// Messages are cut to 255 characters. InputError keeps its text unchanged, while the other
// exceptions format their arguments printf-style.
TEST(ServerExceptions, CutAt255AndCopyOutsideTextAsIs) {
    std::string long300(300, 'm');
    EXPECT_EQ(std::string(InputError(ZELK::ErrorEntry{ZELK::NO_POSITION, "", long300}).what()),
              std::string(255, 'm'));
    EXPECT_EQ(std::string(InputError(ZELK::ErrorEntry{ZELK::NO_POSITION, "", "%s%n"}).what()),
              "%s%n");
    EXPECT_EQ(std::string(ProtocolError("%s", long300.c_str()).what()), std::string(255, 'm'));
    EXPECT_EQ(std::string(SystemException("%s: %d", "a", 5).what()), "a: 5");
    EXPECT_EQ(std::string(InvalidOptionsException("%s", long300.c_str()).what()).size(), 255u);
}

} // namespace
