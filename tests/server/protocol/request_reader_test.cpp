/*
 * Pins down the readers that split requests into integers, flags, lines and dot-ended blocks, and
 * the server exceptions that carry their messages. Each refusal is seen through protocolErrorOf,
 * which turns a ProtocolError into its message, so an expected empty string means the call
 * succeeded. readInt is held against sscanf on known-good lines and against a sign-and-digits
 * reference on 20000 random lines. The block and line tests read what is left in the stream
 * afterwards, to show exactly how much each reader consumes.
 */
#include "server/protocol/request_reader.h"
#include "server/protocol/server_exceptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <optional>
#include <random>
#include <sstream>
#include <string>

namespace {

// The message of the ProtocolError the call raises, or "" when it raises none.
template <class Call>
std::string protocolErrorOf(Call call) {
    // Only ProtocolError is caught, so any other exception leaves the helper and fails the test.
    try {
        call();
    } catch (const ProtocolError& e) {
        return e.what();
    }
    return "";
}

TEST(ReadInt, ConvertsSignAndDigitsWithinInt) {
    struct Case {
        const char* line;
        int value;
    };
    // The 23-character line with leading zeros is accepted, so length alone does not count as
    // overflow; only the value does.
    for (Case c : {Case{"12", 12},
                   {"+3", 3},
                   {"-3", -3},
                   {"0", 0},
                   {"-0", 0},
                   {"007", 7},
                   {"2147483647", INT_MAX},
                   {"-2147483648", INT_MIN},
                   {"00000000000000000000042", 42}}) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(readInt(c.line), c.value);
        // An independent reading of the accepted lines.
        int scanned = 0;
        // sscanf serves only as a check on lines already known to be good. It would also take
        // lines readInt refuses, such as " 7" or "0junk".
        ASSERT_EQ(std::sscanf(c.line, "%d", &scanned), 1);
        EXPECT_EQ(scanned, c.value);
    }
}

TEST(ReadInt, RefusesLinesWithoutIntegerAndValuesOutsideInt) {
    // 2147483648 is one above INT_MAX, and -2147483649 one below INT_MIN.
    for (const char* line : {"", "  ", ".", "+", "-", "+-1", "- 1", "x1", "2147483648",
                             "-2147483649", "4294967296", "99999999999", "99999999999999999999999",
                             // Anything around or inside the digits: a line is one integer.
                             "0junk", "12abc", "0.5", "1e0", "0x10", "  7 word", " 7", "7 ",
                             "\t\v5", "5\r", "1,000", "--1", "1-", "+ 3", "99999999999x", "２"}) {
        SCOPED_TRACE(line);
        EXPECT_EQ(protocolErrorOf([&] { readInt(line); }), "Bad integer value");
    }
}

// The accepted lines are exactly those of one optional sign and at least one
// digit whose value lies within int; checked against a reading through a
// 64-bit conversion on random lines over a small alphabet.
TEST(ReadInt, AgreesWithASignAndDigitsReferenceOnRandomLines) {
    const char alphabet[] = {'0', '1', '9', '+', '-', ' ', 'e', '.', '\r', '\0', '7', '4'};
    std::mt19937 random(11);
    int accepted = 0;
    int refused = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string line(random() % 12, ' ');
        for (char& c : line) {
            c = alphabet[random() % sizeof alphabet];
        }
        std::optional<long long> expected;
        // digits counts the characters after an optional leading sign. For -07 it is 2; for a lone
        // + it is 0, which makes the line no number.
        std::size_t digits = line.size() - (!line.empty() && (line[0] == '+' || line[0] == '-'));
        bool onlyDigits =
            digits > 0 &&
            line.find_first_not_of("0123456789", line.size() - digits) == std::string::npos;
        if (onlyDigits) {
            long long value = std::stoll(line); // at most 11 characters: no overflow
            if (value >= INT_MIN && value <= INT_MAX) {
                expected = value;
            }
        }
        SCOPED_TRACE(testing::PrintToString(line));
        // The ASSERT inside the lambda returns only from the lambda. A readInt that returns where
        // no value was expected fails there, and the error stays empty.
        std::string error = protocolErrorOf([&] {
            int value = readInt(line);
            ASSERT_TRUE(expected.has_value());
            EXPECT_EQ(value, *expected);
        });
        if (expected) {
            EXPECT_EQ(error, "");
            ++accepted;
        } else {
            EXPECT_EQ(error, "Bad integer value");
            ++refused;
        }
    }
    EXPECT_GT(accepted, 500);
    EXPECT_GT(refused, 500);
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

TEST(ReadBlock, EndsAtADotLineAfterALineFeed) {
    // Carriage returns are dropped anywhere, so x\r\n.\r\n still ends the block. A dot line ends
    // the block only when it follows a line feed, so the leading dot line of .\nb\n.\n, or a dot
    // inside a line as in a. or .b, does not end it.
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
            // The remainder shows that readBlock stops right after the line feed of the dot line.
            std::string rest((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(rest, c.rest);
        }
    }
}

TEST(ReadRequestLine, KeepsUpTo98CharactersThenFailsTheInput) {
    std::istringstream in("a b \r\n" + std::string(98, 'x') + "\n" + std::string(99, 'y') +
                          "\nlater\n");
    // Only the line feed is removed; blanks and the carriage return stay in the line.
    EXPECT_EQ(readRequestLine(in), "a b \r");
    EXPECT_EQ(readRequestLine(in), std::string(98, 'x'));
    EXPECT_FALSE(in.fail());
    // A 99-character line yields its first 98 characters and sets failbit. After that every read
    // returns an empty string, and later is never reached.
    EXPECT_EQ(readRequestLine(in), std::string(98, 'y'));
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(readRequestLine(in), "");
    EXPECT_EQ(readRequestLine(in), "");
}

// A NUL byte would cut the text short where it reaches a parser as a C
// string; every reader refuses it, after consuming the line or the whole
// block, so that the rest of the request stays in the input.
TEST(ReadNulByte, RequestLinesAndBlocksHoldingOneAreRefused) {
    using namespace std::string_literals;
    const std::string nul = "NUL byte in request";
    // The first read consumes 5, NUL, junk and its line feed and raises. The second consumes the
    // lone NUL line and raises too. So the dot line is what comes next.
    std::istringstream lines("5\0"s + "junk\n\0\n.\n"s);
    EXPECT_EQ(protocolErrorOf([&] { readRequestLine(lines); }), nul);
    EXPECT_EQ(protocolErrorOf([&] { readRequestLine(lines); }), nul);
    EXPECT_EQ(readRequestLine(lines), ".");

    // Each block holds the NUL in a different place, and every read consumes through the closing
    // dot line, leaving next for the next reader.
    for (const std::string& block :
         {"E<> P.B\0 && false\n.\nnext\n"s, "</nta>\0garbage\n.\nnext\n"s, "\0\n.\nnext\n"s,
          "a\nb\n\0\n.\nnext\n"s}) {
        SCOPED_TRACE(testing::PrintToString(block));
        std::istringstream in(block);
        std::string text;
        EXPECT_EQ(protocolErrorOf([&] { readBlock(in, text); }), nul);
        EXPECT_EQ(readRequestLine(in), "next");
    }
    // An incomplete block is still the end of input, NUL or not.
    std::istringstream open("a\0b\n"s);
    std::string text;
    EXPECT_FALSE(readBlock(open, text));
}

TEST(ReadRequestLine, LastLineWithoutLineFeedAndEndOfInput) {
    std::istringstream in("1\n.");
    EXPECT_EQ(readRequestLine(in), "1");
    EXPECT_EQ(readRequestLine(in), ".");
    EXPECT_EQ(readRequestLine(in), "");
    // Only a lone dot is an end line; a trailing carriage return or blank, or an empty line, is
    // not.
    EXPECT_TRUE(isEndLine("."));
    EXPECT_FALSE(isEndLine(".\r"));
    EXPECT_FALSE(isEndLine(". "));
    EXPECT_FALSE(isEndLine(""));
}

// Messages longer than 255 characters are cut to 255. Outside text passed as the message, or
// through a %s argument, is copied without being read as a format. SystemException still applies
// its own format string, giving a: 5.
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
