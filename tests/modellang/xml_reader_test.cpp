// The XML reader over a recording builder: the builder calls it makes, in
// order, and the entries it makes itself.
#include "grammar_recording_builder.h"

#include "modellang/error_collector.h"
#include "modellang/xml/element_tag.h"
#include "modellang/xml/path.h"
#include "modellang/xml/xml_reader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <vector>

namespace ZELK {
namespace {

// Records a template without name as "beginTemplate(null,n)".
class RecordingBuilder : public grammar_test::RecordingBuilder {
  public:
    // Records a missing template name as "null" so expected call texts can be compared as strings.
    void beginTemplate(const char* name, uint32_t parameterCount) override {
        grammar_test::RecordingBuilder::beginTemplate(name == nullptr ? "null" : name,
                                                      parameterCount);
    }
};
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// --- Tag table --------------------------------------------------------------

TEST(XmlElementTag, EveryNameMapsToItsTag) {
    // The names are listed in tag order: the loop uses each index as the tag value, so the array
    // must have ELEMENT_TAG_COUNT entries in that order.
    const char* names[] = {"nta",        "imports", "declaration", "template", "instantiation",
                           "system",     "name",    "parameter",   "location", "init",
                           "transition", "urgent",  "committed",   "source",   "target",
                           "label",      "nail"};
    // Checks both directions, name to tag and tag to name.
    for (int tag = 0; tag < ELEMENT_TAG_COUNT; ++tag) {
        EXPECT_EQ(lookupElementTag(names[tag], std::strlen(names[tag])), tag) << names[tag];
        EXPECT_STREQ(elementName(static_cast<ElementTag>(tag)), names[tag]);
    }
}

// Lookup needs an exact, case-sensitive match of the whole name. Prefixes, extensions, other cases
// and names near the known ones all give TAG_UNKNOWN.
TEST(XmlElementTag, OtherNamesAreUnknown) {
    // Same key as a known name, other case, prefixes, extensions, lengths
    // outside 3..13 and characters without weight.
    const char* names[] = {"",
                           "nt",
                           "ntb",
                           "NTA",
                           "Template",
                           "templatE",
                           "locatio",
                           "locations",
                           "branchpoint",
                           "temp",
                           "instantiations",
                           "labe",
                           "nails",
                           "sourcf",
                           "targex",
                           "xxxxxxxxxxxxxx",
                           "comment",
                           "abc",
                           "nameX"};
    // Each name is given with its full length.
    for (const char* name : names)
        EXPECT_EQ(lookupElementTag(name, std::strlen(name)), TAG_UNKNOWN) << name;
    // The length is the name's: a longer buffer does not match a prefix.
    EXPECT_EQ(lookupElementTag("ntaX", 3), TAG_NTA);
    // Only the given length is read: "nt" is not "nta" even though the buffer holds more.
    EXPECT_EQ(lookupElementTag("nta", 2), TAG_UNKNOWN);
}

// --- Path -------------------------------------------------------------------

TEST(XmlPath, NumbersRepeatableElementsAmongSameNamedSiblings) {
    // The path numbers repeatable elements by how many siblings of the same name came before them
    // in the same parent. nta, declaration, name and system get no number. The second template is
    // [2], the third location in it is [3], and a count restarts inside each new parent: the first
    // label under that location is [1].
    Path path;
    EXPECT_EQ(path.pathText(), "");
    // Popping an empty path gives TAG_UNKNOWN.
    EXPECT_EQ(path.pop(), TAG_UNKNOWN); // nothing open
    path.push(TAG_NTA);
    EXPECT_EQ(path.pathText(), "/nta");
    path.push(TAG_DECLARATION);
    EXPECT_EQ(path.pathText(), "/nta/declaration");
    EXPECT_EQ(path.pop(), TAG_DECLARATION);
    path.push(TAG_TEMPLATE);
    EXPECT_EQ(path.pop(), TAG_TEMPLATE);
    // The template opened earlier was closed, so this one is the second and will show as [2].
    path.push(TAG_TEMPLATE);
    path.push(TAG_NAME);
    EXPECT_EQ(path.pop(), TAG_NAME);
    // Three locations in a row: the first two are closed and the third stays open.
    for (int i = 0; i < 3; ++i) {
        path.push(TAG_LOCATION);
        if (i < 2) {
            EXPECT_EQ(path.pop(), TAG_LOCATION);
        }
    }
    path.push(TAG_LABEL);
    EXPECT_EQ(path.pathText(), "/nta/template[2]/location[3]/label[1]");
    EXPECT_EQ(path.depth(), 5u);
    EXPECT_EQ(path.pop(), TAG_LABEL);
    // Between children the path names the last child started.
    EXPECT_EQ(path.pathText(), "/nta/template[2]/location[3]/label[1]");
    EXPECT_EQ(path.pop(), TAG_LOCATION);
    // Transitions are counted apart from locations, so this one is transition[1].
    path.push(TAG_TRANSITION);
    path.push(TAG_NAIL);
    EXPECT_EQ(path.pop(), TAG_NAIL);
    // The second nail in the same transition shows as nail[2].
    path.push(TAG_NAIL);
    EXPECT_EQ(path.pathText(), "/nta/template[2]/transition[1]/nail[2]");
    EXPECT_EQ(path.pop(), TAG_NAIL);
    EXPECT_EQ(path.pop(), TAG_TRANSITION);
    EXPECT_EQ(path.pop(), TAG_TEMPLATE);
    // A system element after the templates shows without a number.
    path.push(TAG_SYSTEM);
    EXPECT_EQ(path.pathText(), "/nta/system");
}

// --- Reading ----------------------------------------------------------------

struct Entry {
    // The message and path compared for each collector entry. Position is left out of equality and
    // checked separately.
    std::string message;
    std::string path;
    bool operator==(const Entry&) const = default;
};

// Lets gtest print an Entry in failure output.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << '{' << e.message << " @ " << e.path << '}';
}

// Copies message and path from every collector entry, keeping their order.
std::vector<Entry> entriesOf(const ErrorCollector& collector) {
    std::vector<Entry> result;
    for (const ErrorEntry& e : collector.errorList())
        result.push_back({e.message, e.path});
    return result;
}

// The template-level calls only: what the reader itself makes, plus the
// label marks, without the expression calls of the grammar.
std::vector<std::string> structureOf(const RecordingBuilder& builder) {
    // The reader's own builder calls and the label marks. A recorded call is kept when its text
    // starts with one of these names followed by "(", so only whole names match.
    static const char* kept[] = {
        "beginTemplate",      "endTemplate", "addLocation", "markCommitted",    "markUrgent",
        "setInitialLocation", "addEdge",     "finishModel", "declareVariable",  "declareParameter",
        "markGuard",          "buildSync",   "markUpdate",  "addSystemProcess", "endInstantiation"};
    std::vector<std::string> result;
    for (const std::string& call : builder.texts())
        for (const char* name : kept)
            if (call.rfind(std::string(name) + "(", 0) == 0)
                result.push_back(call);
    return result;
}

// Reads the text on construction into a fresh builder and collector. result is the reader's
// answer: 0 once reading finishes, -1 when it stops on a structural failure.
struct Read {
    RecordingBuilder builder;
    ErrorCollector collector;
    int result = 0;
    explicit Read(const std::string& text) {
        // The last argument is passed the same way in every read in this file.
        result = readXmlModelText(text.c_str(), &builder, &collector, true);
    }
};

// A model that uses the main parts once: a global declaration, a template with a name, a parameter
// and a local declaration, two locations (one named, committed and with an invariant, one urgent),
// an edge with guard, synchronisation, assignment and nails, an instantiation and a system line.
constexpr const char* TWO_LOCATIONS = R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE nta>
<nta>
  <declaration>int x;</declaration>
  <template>
    <name x="1" y="2">P</name>
    <parameter>int a</parameter>
    <declaration>int y;</declaration>
    <location id="a" x="0" y="0"><name>A</name><label kind="invariant">x &lt; 3</label><committed/></location>
    <location id="b"><urgent/></location>
    <init ref="a"/>
    <transition>
      <source ref="a"/><target ref="b"/>
      <label kind="guard">x &gt; 1</label>
      <label kind="synchronisation">c!</label>
      <label kind="assignment">x = 0</label>
      <nail x="1" y="2"/><nail x="3" y="4"></nail>
    </transition>
  </template>
  <instantiation>p = P(1);</instantiation>
  <system>system p;</system>
</nta>
)";

// Parameters are declared before beginTemplate, which then receives their count (1). A location
// with no name is called "_" plus its id, as in "_b". Edge labels are marked before addEdge, and
// the instantiation comes before the system processes and finishModel.
TEST(XmlReader, BuildsInDocumentOrder) {
    Read read(TWO_LOCATIONS);
    EXPECT_EQ(read.result, 0);
    EXPECT_THAT(entriesOf(read.collector), IsEmpty());
    EXPECT_THAT(structureOf(read.builder),
                ElementsAre("declareVariable(x,0,0)", "declareParameter(a,0,0)",
                            "beginTemplate(P,1)", "declareVariable(y,0,0)", "addLocation(A,1)",
                            "markCommitted(A)", "addLocation(_b,0)", "markUrgent(_b)",
                            "setInitialLocation(A)", "markGuard()", "buildSync(1)", "markUpdate()",
                            "addEdge(A,_b)", "endTemplate()", "endInstantiation(p,P,1)",
                            "addSystemProcess(p)", "finishModel()"));
    // The reader's own calls come outside any parse, at no position.
    EXPECT_EQ(read.builder.positionOf("addEdge(A,_b)"), NO_POSITION);
    // Calls made inside the grammar's parses carry positions that match what the recorder expects.
    EXPECT_EQ(read.builder.positionMismatches, 0);
}

// A document of one template whose body is given.
std::string withTemplate(const std::string& body, const std::string& tail = "") {
    // The tail goes between the template and the system element, so tests can place more elements
    // after the template.
    return "<nta><template>" + body + "</template>" + tail + "<system>system P;</system></nta>";
}

// One document with the reader's expected answer, its collector entries in order, and optionally
// its template-level calls.
struct ReadCase {
    const char* name;
    std::string document;
    int result;
    std::vector<Entry> errors;
    std::vector<std::string> structure; // checked when not empty
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

// Runs every ReadCase through the same test body.
class XmlReaderCases : public ::testing::TestWithParam<ReadCase> {};

// Besides answer and entries, every entry outside a parameter must have no position. The parameter
// entries come from the grammar's parse of the parameter text. The collector's path is checked
// last, so no entry can point at a path that is gone.
TEST_P(XmlReaderCases, EntriesAndStructure) {
    const ReadCase& c = GetParam();
    Read read(c.document);
    EXPECT_EQ(read.result, c.result);
    EXPECT_EQ(entriesOf(read.collector), c.errors);
    for (const ErrorEntry& e : read.collector.errorList()) {
        // Entries raised inside a parameter parse keep a position, so they are left out of the
        // position check.
        if (e.path.find("parameter") == std::string::npos) {
            EXPECT_EQ(e.position, NO_POSITION) << e.message;
        }
    }
    if (!c.structure.empty()) {
        EXPECT_EQ(structureOf(read.builder), c.structure);
    }
    // The reader leaves the collector without a dangling path.
    EXPECT_EQ(read.collector.getPath(), nullptr);
}

// A location with id "a" that is also the initial one, so a template body is complete without
// further elements.
const std::string LOC_A = R"(<location id="a"/><init ref="a"/>)";

// Each case's name becomes its test name, so names must be distinct and valid gtest identifiers.
// Cases with an empty structure list skip the call check. The first group covers entries made
// while reading goes on (answer 0). The structural group ends the read with -1 and one message,
// often with libxml2's reason and line.
INSTANTIATE_TEST_SUITE_P(
    Messages, XmlReaderCases,
    ::testing::Values(
        ReadCase{"OnlySystem",
                 "<nta><system>system P;</system></nta>",
                 0,
                 {},
                 {"addSystemProcess(P)", "finishModel()"}},
        ReadCase{"InvalidIdentifier",
                 withTemplate("<name>2x</name>" + LOC_A),
                 0,
                 {{"Invalid identifier", "/nta/template[1]/name"}},
                 {"beginTemplate(null,0)", "addLocation(_a,0)", "setInitialLocation(_a)",
                  "endTemplate()", "addSystemProcess(P)", "finishModel()"}},
        ReadCase{"TrailingGarbage",
                 withTemplate("<name> P q </name>" + LOC_A),
                 0,
                 {{"Invalid identifier", "/nta/template[1]/name"}},
                 {}},
        ReadCase{"SurroundingBlanks",
                 withTemplate("<name>\n  P_$#1 \t</name>" + LOC_A),
                 0,
                 {},
                 {"beginTemplate(P_$#1,0)", "addLocation(_a,0)", "setInitialLocation(_a)",
                  "endTemplate()", "addSystemProcess(P)", "finishModel()"}},
        ReadCase{"OldKeyword",
                 withTemplate("<name>init</name>" + LOC_A),
                 0,
                 {{"Keywords are not allowed here", "/nta/template[1]/name"}},
                 {}},
        ReadCase{"QueryKeyword",
                 withTemplate("<name>deadlock</name>" + LOC_A),
                 0,
                 {{"Keywords are not allowed here", "/nta/template[1]/name"}},
                 {}},
        ReadCase{"NewKeywordAccepted",
                 withTemplate("<name>for</name>" + LOC_A),
                 0,
                 {},
                 {"beginTemplate(for,0)", "addLocation(_a,0)", "setInitialLocation(_a)",
                  "endTemplate()", "addSystemProcess(P)", "finishModel()"}},
        // libxml2 reports blank text, CDATA and character references
        // included, as white space, never as text: the name is missing and
        // "Identifier expected" does not arise.
        ReadCase{"BlankCdataName",
                 withTemplate("<name><![CDATA[ ]]>&#32;&#x9;</name>" + LOC_A),
                 0,
                 {},
                 {"beginTemplate(null,0)", "addLocation(_a,0)", "setInitialLocation(_a)",
                  "endTemplate()", "addSystemProcess(P)", "finishModel()"}},
        ReadCase{"BlankLocationName",
                 withTemplate("<location id='a'><name>  </name></location><init ref='a'/>"),
                 0,
                 {},
                 {"beginTemplate(null,0)", "addLocation(_a,0)", "setInitialLocation(_a)",
                  "endTemplate()", "addSystemProcess(P)", "finishModel()"}},
        ReadCase{"MissingInit",
                 withTemplate("<location id='a'/><transition/>"),
                 0,
                 {{"Missing initial state", "/nta/template[1]/transition[1]"}},
                 {}},
        ReadCase{"InitWithoutRef",
                 withTemplate("<location id='a'/><init/>"),
                 0,
                 {{"Missing initial state", "/nta/template[1]/init"}},
                 {}},
        ReadCase{"InitUnknownRef",
                 withTemplate("<location id='a'/><init ref='b'/>"),
                 -1,
                 {{"No location with id \"b\"", "/nta/template[1]/init"}},
                 {"beginTemplate(null,0)", "addLocation(_a,0)"}},
        ReadCase{"LocationWithoutId",
                 withTemplate("<location><name>N</name><label kind='invariant'>x</label>"
                              "</location><location/><location id='a'/><init ref='a'/>"),
                 0,
                 {{"Location without \"id\" attribute", "/nta/template[1]/location[1]"},
                  {"Location without \"id\" attribute", "/nta/template[1]/location[2]"}},
                 {"beginTemplate(null,0)", "addLocation(_a,0)", "setInitialLocation(_a)",
                  "endTemplate()", "addSystemProcess(P)", "finishModel()"}},
        ReadCase{"DuplicateInvariant",
                 withTemplate("<location id='a'><label kind='invariant'>x</label>"
                              "<label kind='invariant'>y</label></location><init ref='a'/>"),
                 0,
                 {{"Duplicate \"invariant\" label", "/nta/template[1]/location[1]/label[2]"}},
                 {}},
        ReadCase{"DuplicateGuard",
                 withTemplate(LOC_A + "<transition><source ref='a'/><target ref='a'/>"
                                      "<label kind='guard'>x</label><label kind='guard'>y"
                                      "</label></transition>"),
                 0,
                 {{"Duplicate \"guard\" label", "/nta/template[1]/transition[1]/label[2]"}},
                 {"beginTemplate(null,0)", "addLocation(_a,0)", "setInitialLocation(_a)",
                  "markGuard()", "addEdge(_a,_a)", "endTemplate()", "addSystemProcess(P)",
                  "finishModel()"}},
        ReadCase{"LabelsOutOfTheirElementAreSkipped",
                 withTemplate("<location id='a'><label kind='guard'>x</label>"
                              "<label kind='assignment'>x = 1</label>"
                              "<label kind='synchronisation'>c!</label>"
                              "<label kind='comments'>anything</label><label>no kind</label>"
                              "</location><init ref='a'/><transition><source ref='a'/>"
                              "<target ref='a'/><label kind='invariant'>x</label>"
                              "<label kind='select'>i : int[0,1]</label></transition>"),
                 0,
                 {},
                 {"beginTemplate(null,0)", "addLocation(_a,0)", "setInitialLocation(_a)",
                  "addEdge(_a,_a)", "endTemplate()", "addSystemProcess(P)", "finishModel()"}},
        ReadCase{"EmptyTransitionAndLabel",
                 withTemplate(LOC_A + "<transition/><transition><source ref='a'/>"
                                      "<target ref='a'/><label kind='guard'/></transition>"),
                 0,
                 {},
                 {"beginTemplate(null,0)", "addLocation(_a,0)", "setInitialLocation(_a)",
                  "addEdge(_a,_a)", "endTemplate()", "addSystemProcess(P)", "finishModel()"}},
        ReadCase{"CommentHidesText",
                 "<nta><declaration><!-- c -->int x;</declaration><system>system P;</system>"
                 "</nta>",
                 0,
                 {},
                 {"addSystemProcess(P)", "finishModel()"}},
        ReadCase{"DuplicateIdsNameTheLatest",
                 withTemplate("<location id='a'><name>X</name></location>"
                              "<location id='a'><name>Y</name></location><init ref='a'/>"
                              "<transition><source ref='a'/><target ref='a'/></transition>"),
                 0,
                 {},
                 {"beginTemplate(null,0)", "addLocation(X,0)", "addLocation(Y,0)",
                  "setInitialLocation(Y)", "addEdge(Y,Y)", "endTemplate()", "addSystemProcess(P)",
                  "finishModel()"}},
        ReadCase{"IdsSpanTemplates",
                 "<nta><template><location id='a'/><init ref='a'/></template><template>"
                 "<location id='b'/><init ref='a'/><transition><source ref='b'/>"
                 "<target ref='a'/></transition></template><system>system P;</system></nta>",
                 0,
                 {},
                 {"beginTemplate(null,0)", "addLocation(_a,0)", "setInitialLocation(_a)",
                  "endTemplate()", "beginTemplate(null,0)", "addLocation(_b,0)",
                  "setInitialLocation(_a)", "addEdge(_b,_a)", "endTemplate()",
                  "addSystemProcess(P)", "finishModel()"}},
        ReadCase{
            "FailedParameterList",
            withTemplate("<parameter>int</parameter>" + LOC_A),
            0,
            {{"syntax error, unexpected $end, expecting T_ID or '&'", "/nta/template[1]/parameter"},
             {"parameter identifier expected", "/nta/template[1]/parameter"}},
            {}},
        // Structural failures: the read ends with a message of its own.
        // libxml2's reason and line follow the message.
        ReadCase{"NotXml",
                 "this is not XML",
                 -1,
                 {{"The XML model is not well-formed: Document is empty at line 1", ""}},
                 {}},
        ReadCase{"EmptyText",
                 "",
                 -1,
                 {{"The XML model is not well-formed: Extra content at the end of the document at "
                   "line 1",
                   ""}},
                 {}},
        ReadCase{"Truncated",
                 "<nta><declaration>int x;</declaration><system>sys",
                 -1,
                 {{"The XML model is not well-formed: Extra content at the end of the document at "
                   "line 1",
                   "/nta/system"}},
                 {"declareVariable(x,0,0)"}},
        ReadCase{"RootIsNotNta",
                 "<template/>",
                 -1,
                 {{"The document element must be a non-empty \"nta\"", "/template[1]"}},
                 {}},
        ReadCase{"EmptyNta",
                 "<nta/>",
                 -1,
                 {{"The document element must be a non-empty \"nta\"", "/nta"}},
                 {}},
        ReadCase{"UnknownRoot", "<foo/>", -1, {{"Unknown element \"foo\"", ""}}, {}},
        ReadCase{"UnknownElement",
                 withTemplate(LOC_A + "<branchpoint id='x'/>"),
                 -1,
                 {{"Unknown element \"branchpoint\"", "/nta/template[1]/init"}},
                 {"beginTemplate(null,0)", "addLocation(_a,0)", "setInitialLocation(_a)"}},
        ReadCase{"NoSystem",
                 "<nta><declaration>int x;</declaration></nta>",
                 0,
                 {{"Missing \"system\" element", ""}},
                 {"declareVariable(x,0,0)", "finishModel()"}},
        ReadCase{"NoSystemAfterTemplate",
                 "<nta><template>" + LOC_A + "</template></nta>",
                 0,
                 {{"Missing \"system\" element", ""}},
                 {"beginTemplate(null,0)", "addLocation(_a,0)", "setInitialLocation(_a)",
                  "endTemplate()", "finishModel()"}},
        ReadCase{"DeclarationAfterTemplate",
                 "<nta><template>" + LOC_A +
                     "</template><declaration>int x;</declaration><system>system P;</system>"
                     "</nta>",
                 -1,
                 {{"Element \"declaration\" is out of place", "/nta/declaration"}},
                 {"beginTemplate(null,0)", "addLocation(_a,0)", "setInitialLocation(_a)",
                  "endTemplate()", "finishModel()"}},
        ReadCase{"Imports",
                 "<nta><imports/><system>system P;</system></nta>",
                 -1,
                 {{"Element \"imports\" is out of place", "/nta/imports"}},
                 {"finishModel()"}},
        ReadCase{"LocationAfterTransition",
                 withTemplate(LOC_A + "<transition><source ref='a'/><target ref='a'/>"
                                      "</transition><location id='b'/>"),
                 -1,
                 {{"Element \"location\" is out of place", "/nta/template[1]/location[2]"}},
                 {}},
        ReadCase{"TransitionWithoutSource",
                 withTemplate(LOC_A + "<transition><target ref='a'/></transition>"),
                 -1,
                 {{"Transition without \"source\"", "/nta/template[1]/transition[1]/target"}},
                 {}},
        ReadCase{"TransitionWithoutTarget",
                 withTemplate(LOC_A + "<transition><source ref='a'/><label kind='guard'>x"
                                      "</label></transition>"),
                 -1,
                 {{"Transition without \"target\"", "/nta/template[1]/transition[1]/label[1]"}},
                 {}},
        ReadCase{"SourceWithoutRef",
                 withTemplate(LOC_A + "<transition><source/><target ref='a'/></transition>"),
                 -1,
                 {{"Missing \"ref\" attribute", "/nta/template[1]/transition[1]/source"}},
                 {}},
        ReadCase{"TargetUnknownRef",
                 withTemplate(LOC_A + "<transition><source ref='a'/><target ref='z'/>"
                                      "</transition>"),
                 -1,
                 {{"No location with id \"z\"", "/nta/template[1]/transition[1]/target"}},
                 {}}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A builder exception ends only the element it came from.
TEST(XmlReader, BuilderExceptionsAreEnteredAndReadingGoesOn) {
    // Operations that the builder makes throw its type exception, one run each.
    const char* closing[] = {"addLocation", "markCommitted", "setInitialLocation", "addEdge",
                             "endTemplate"};
    // Two templates, the first with both locations, a committed mark, an initial location and two
    // edges, so each listed operation is reached before the second template.
    const std::string document =
        "<nta><template><location id='a'><committed/></location><location id='b'/>"
        "<init ref='a'/><transition><source ref='a'/><target ref='b'/></transition>"
        "<transition><source ref='b'/><target ref='a'/></transition></template>"
        "<template><location id='c'/><init ref='c'/></template><system>system P;</system>"
        "</nta>";
    // For each operation the read still answers 0. The first entry is "refused <operation>" at no
    // position, location "c" of the second template is still added, and finishModel is the last
    // call.
    for (const char* operation : closing) {
        RecordingBuilder builder;
        builder.raiseTypeExceptionOn = operation;
        ErrorCollector collector;
        EXPECT_EQ(readXmlModelText(document.c_str(), &builder, &collector, true), 0);
        ASSERT_FALSE(collector.errorList().empty()) << operation;
        EXPECT_EQ(collector.errorList().front().message, std::string("refused ") + operation);
        EXPECT_EQ(collector.errorList().front().position, NO_POSITION);
        // Reading went on to the second template and the system line.
        const std::vector<std::string> calls = builder.texts();
        EXPECT_NE(std::find(calls.begin(), calls.end(), "addLocation(_c,0)"), calls.end())
            << operation;
        EXPECT_EQ(calls.back(), "finishModel()") << operation;
    }
}

// Other exceptions leave the reader (and release it on the way).
TEST(XmlReader, OtherExceptionsPassThrough) {
    // A logic_error thrown from addLocation is not entered as an entry and reaches the caller. The
    // collector's path is still cleared on the way out.
    RecordingBuilder builder;
    builder.raiseLogicErrorOn = "addLocation";
    ErrorCollector collector;
    EXPECT_THROW(readXmlModelText(TWO_LOCATIONS, &builder, &collector, true), std::logic_error);
    EXPECT_EQ(collector.getPath(), nullptr);
}

TEST(XmlReader, ReadsFiles) {
    // mkstemp replaces the trailing XXXXXX in place, so the name must be a writable array.
    char name[] = "/tmp/xml_reader_testXXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    // The descriptor becomes a stdio stream, and closing the stream also closes the descriptor.
    std::FILE* file = fdopen(fd, "w");
    std::fputs(TWO_LOCATIONS, file);
    std::fclose(file);
    {
        RecordingBuilder builder;
        ErrorCollector collector;
        // The file holds TWO_LOCATIONS, so it reads without entries and ends with finishModel.
        EXPECT_EQ(readXmlModelFile(name, &builder, &collector, true), 0);
        EXPECT_THAT(entriesOf(collector), IsEmpty());
        EXPECT_EQ(structureOf(builder).back(), "finishModel()");
    }
    // Deleting the file makes the second read fail.
    std::remove(name);
    RecordingBuilder builder;
    ErrorCollector collector;
    // A file that cannot be opened gives -1 and one entry with an empty path.
    EXPECT_EQ(readXmlModelFile(name, &builder, &collector, true), -1);
    EXPECT_EQ(entriesOf(collector), (std::vector<Entry>{{"Cannot read the XML model", ""}}));
}

} // namespace
} // namespace ZELK
