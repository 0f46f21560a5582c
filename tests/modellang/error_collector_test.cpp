/*
 * Checks the error collector and the library exceptions. Each added entry takes the collector's
 * current source position and a path text fetched from the set path object at that moment.
 * Messages are formatted printf-style and cut to 255 characters. Clearing empties both lists but
 * keeps the path and the position. CountingPath counts its fetches, and printed gives the text an
 * entry streams to.
 */
#include "modellang/error_collector.h"
#include "modellang/exceptions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace ZELK;

namespace {

// Each fetch returns a path numbered by a running count, so the first fetch gives
// "/nta/template[1]" and an entry's path shows the order in which it was fetched.
class CountingPath : public XPath {
  public:
    std::string pathText() override { return "/nta/template[" + std::to_string(++calls) + "]"; }
    int calls = 0;
};

std::string printed(const ErrorEntry& entry) {
    std::ostringstream out;
    out << entry;
    return out.str();
}

// With no setPosition call the position is all -1, and with no path object the path text is empty.
TEST(ErrorCollector, StartsEmptyWithoutPosition) {
    ErrorCollector collector;
    EXPECT_FALSE(collector.hasErrors());
    EXPECT_FALSE(collector.hasWarnings());
    collector.addError("bad %d", 1);
    ASSERT_EQ(collector.errorList().size(), 1u);
    EXPECT_EQ(collector.errorList()[0].path, "");
    EXPECT_EQ(collector.errorList()[0].message, "bad 1");
    EXPECT_EQ(collector.errorList()[0].position, (SourcePosition{-1, -1, -1, -1}));
    EXPECT_FALSE(collector.hasWarnings());
}

// The first error shows -1 positions although setPosition(3, 4, 3, 9) ran before it, because
// setPath ran afterwards and reset the position. After setPath(nullptr) the third entry gets an
// empty path and the counter stays at 2, so nothing is fetched while no path is set.
TEST(ErrorCollector, PathIsFetchedAtEveryEntryAndSetPathResetsPosition) {
    ErrorCollector collector;
    CountingPath path;
    collector.setPosition(3, 4, 3, 9);
    collector.setPath(&path);
    collector.addError("first");
    collector.setPosition(SourcePosition{5, 1, 5, 2});
    collector.addWarning("second");
    collector.setPath(nullptr);
    collector.addError("third");
    ASSERT_EQ(collector.errorList().size(), 2u);
    EXPECT_EQ(collector.errorList()[0].path, "/nta/template[1]");
    EXPECT_EQ(collector.errorList()[0].position, (SourcePosition{-1, -1, -1, -1}));
    EXPECT_EQ(collector.warningList()[0].path, "/nta/template[2]");
    EXPECT_EQ(collector.warningList()[0].position, (SourcePosition{5, 1, 5, 2}));
    EXPECT_EQ(collector.errorList()[1].path, "");
    EXPECT_EQ(path.calls, 2);
}

// 300 x's through "%s" and through "%s!" both come out as exactly 255 x's, so the "!" falls beyond
// the cut; TypeException cuts at the same length.
TEST(ErrorCollector, LongMessagesAreCutTo255Characters) {
    ErrorCollector collector;
    std::string longText(300, 'x');
    collector.addError("%s", longText.c_str());
    collector.addWarning("%s!", longText.c_str());
    EXPECT_EQ(collector.errorList()[0].message, std::string(255, 'x'));
    EXPECT_EQ(collector.warningList()[0].message, std::string(255, 'x'));
    TypeException exception("%s", longText.c_str());
    EXPECT_EQ(std::string(exception.what()), std::string(255, 'x'));
}

// The third fetch, together with the kept position (2, 2, 2, 5), shows that clear dropped the
// entries only.
TEST(ErrorCollector, ClearKeepsPathAndPosition) {
    ErrorCollector collector;
    CountingPath path;
    collector.setPath(&path);
    collector.setPosition(2, 2, 2, 5);
    collector.addError("a");
    collector.addWarning("b");
    collector.clear();
    EXPECT_FALSE(collector.hasErrors());
    EXPECT_FALSE(collector.hasWarnings());
    collector.addError("c");
    EXPECT_EQ(collector.errorList()[0].position, (SourcePosition{2, 2, 2, 5}));
    EXPECT_EQ(collector.errorList()[0].path, "/nta/template[3]");
}

// A span of one column prints one pos. A longer span on the same line prints first to last minus
// one, so 5..9 gives "5-8". A span across lines prints the end column minus one. The unset
// position prints in the single form.
TEST(ErrorCollector, EntryPrintsThePositionInThreeForms) {
    struct Case {
        SourcePosition position;
        const char* text;
    } cases[] = {
        {{3, 5, 3, 6}, "m at /p line 3 pos 5"},
        {{3, 5, 3, 9}, "m at /p line 3 pos 5-8"},
        {{3, 5, 4, 2}, "m at /p line 3 pos 5 to line 4 pos 1"},
        {{-1, -1, -1, -1}, "m at /p line -1 pos -1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(printed(ErrorEntry{c.position, "/p", "m"}), c.text);
}

// Exceptions built without a message report their class name, and a streamed TypeException
// prefixes its class name to the formatted text.
TEST(Exceptions, TextsOfTheLibraryExceptions) {
    EXPECT_STREQ(InterpreterException().what(), "InterpreterException");
    EXPECT_STREQ(UndefinedRangeException().what(), "UndefinedRangeException");
    std::ostringstream out;
    out << TypeException("Duplicate definition of %s", "x");
    EXPECT_EQ(out.str(), "TypeException: Duplicate definition of x");
}

} // namespace
