// Loading XML models end to end: reading, parsing, building and type
// checking, from a document to the reported entries and the answer. Every
// path an entry carries is evaluated as an XPath expression over the document
// and must select exactly the element whose text was at fault.
#include "modellang/error_collector.h"
#include "modellang/exceptions.h"
#include "modellang/load.h"
#include "modellang/not_supported_exception.h"
#include "modellang/timed_automata_system.h"
#include "modellang/type.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <cstdio>
#include <new>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <vector>

namespace ZELK {
namespace {

// One reported entry in a form the test can compare: the message, the path the loader gave, the
// position as text, and the text that path selects in the document. Keeping the selected text
// makes a wrong path show up as a readable mismatch instead of an opaque XPath string.
struct Expected {
    std::string message;
    std::string path;
    std::string position; // "l.c-l.c", "" for no position
    std::string holds;    // text of the selected element; "" when the path is empty

    // Defaulted equality compares all four fields, so a case fails when any of message, path,
    // position or selected text differs.
    bool operator==(const Expected&) const = default;
};

// gtest prints this when an Expected comparison fails; the selected text is left out of the
// output.
std::ostream& operator<<(std::ostream& out, const Expected& e) {
    return out << '{' << e.message << " @ " << e.path << " " << e.position << '}';
}

// Renders a position in the same "line.column-line.column" form the grammar errors use; for
// example, {4, 12, 4, 18} becomes "4.12-4.18". NO_POSITION becomes "", so an entry without a
// position compares against an empty field.
std::string positionText(const SourcePosition& p) {
    if (p == NO_POSITION)
        return "";
    std::ostringstream out;
    out << p.firstLine << '.' << p.firstColumn << '-' << p.lastLine << '.' << p.lastColumn;
    return out.str();
}

// The texts of the elements that an XPath expression selects.
std::vector<std::string> select(const std::string& document, const std::string& path) {
    // Built afresh on each call: the document is reparsed for every path instead of being kept
    // between calls.
    std::vector<std::string> result;
    // XML_PARSE_NOCDATA merges CDATA sections into plain text, XML_PARSE_NONET blocks network
    // access, and XML_PARSE_NOERROR keeps libxml2 from printing parse errors. An unreadable
    // document yields an empty result, which describe then flags as a selection of 0 elements.
    xmlDocPtr doc = xmlReadMemory(document.data(), static_cast<int>(document.size()), "", nullptr,
                                  XML_PARSE_NOCDATA | XML_PARSE_NONET | XML_PARSE_NOERROR);
    if (doc == nullptr)
        return result;
    xmlXPathContextPtr context = xmlXPathNewContext(doc);
    xmlXPathObjectPtr found =
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path.c_str()), context);
    // An invalid expression gives a null object, and a result that is not a node set has no
    // nodesetval; both cases leave the result empty.
    if (found != nullptr && found->nodesetval != nullptr) {
        for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
            xmlNodePtr node = found->nodesetval->nodeTab[i];
            // xmlNodeGetContent returns the element's text with entities and character references
            // already resolved, so "x &lt;= 5" comes back as "x <= 5". The copy is made into a
            // std::string before xmlFree releases libxml2's buffer.
            xmlChar* text = xmlNodeGetContent(node);
            result.emplace_back(text == nullptr ? "" : reinterpret_cast<const char*>(text));
            xmlFree(text);
        }
    }
    // Freed in reverse order of creation; the document goes last because the node set points into
    // it.
    xmlXPathFreeObject(found);
    xmlXPathFreeContext(context);
    xmlFreeDoc(doc);
    return result;
}

// Converts each collector entry into an Expected. An entry with an empty path gets "" as its
// selected text; any other path must select exactly one element of the document.
std::vector<Expected> describe(const std::string& document,
                               const std::vector<ErrorEntry>& entries) {
    std::vector<Expected> result;
    for (const ErrorEntry& e : entries) {
        std::string holds;
        if (!e.path.empty()) {
            const std::vector<std::string> texts = select(document, e.path);
            // This check is non-fatal. On any count other than one, the entry is still returned
            // with "" as its selected text, so the case comparison fails as well and shows which
            // entry it was.
            EXPECT_EQ(texts.size(), 1u) << e.path << " selects " << texts.size() << " elements";
            if (texts.size() == 1)
                holds = texts.front();
        }
        result.push_back({e.message, e.path, positionText(e.position), holds});
    }
    return result;
}

// Runs one load and turns its entries into Expected values. Members are initialised in declaration
// order, so collector and system exist before the constructor body passes their addresses to
// loadXmlModelText. The errors and warnings are read only after the load has returned.
struct Loaded {
    ErrorCollector collector;
    TimedAutomataSystem system;
    bool answer = false;
    std::vector<Expected> errors;
    std::vector<Expected> warnings;
    explicit Loaded(const std::string& document) {
        answer = loadXmlModelText(document.c_str(), &collector, &system, true);
        errors = describe(document, collector.errorList());
        warnings = describe(document, collector.warningList());
    }
};

// --- Documents --------------------------------------------------------------

const char* const GLOBALS = "clock x, y; int i; int j; int[0,3] k; bool b; const int c = 1;\n"
                            "int a[5]; chan ch; urgent chan uc; broadcast chan bc;\n"
                            "int f(int p, int q) { return p + q; }";

// Without an invariant the location element is self-closing. The invariant is inserted as raw
// markup, so callers write "&lt;" for "<". A bare ">", as in "x > 5", is allowed in element text.
std::string location(const std::string& id, const std::string& invariant = "") {
    if (invariant.empty())
        return "<location id=\"" + id + "\"/>";
    return "<location id=\"" + id + "\"><label kind=\"invariant\">" + invariant +
           "</label></location>";
}

struct Labels {
    std::string guard, sync, assign;
};

// The edge always goes from "a" to "a", so the template must have a location with id "a". Empty
// labels are left out. The label paths below select by kind, so the order in which the labels are
// written does not affect them.
std::string transition(const Labels& labels) {
    std::string text = "<transition><source ref=\"a\"/><target ref=\"a\"/>";
    if (!labels.guard.empty())
        text += "<label kind=\"guard\">" + labels.guard + "</label>";
    if (!labels.sync.empty())
        text += "<label kind=\"synchronisation\">" + labels.sync + "</label>";
    if (!labels.assign.empty())
        text += "<label kind=\"assignment\">" + labels.assign + "</label>";
    return text + "</transition>";
}

// The parameter and declaration elements are written only when given, and they come before the
// body. The body text is inserted unchanged.
std::string templ(const std::string& name, const std::string& body,
                  const std::string& parameters = "", const std::string& declarations = "") {
    std::string text = "<template><name>" + name + "</name>";
    if (!parameters.empty())
        text += "<parameter>" + parameters + "</parameter>";
    if (!declarations.empty())
        text += "<declaration>" + declarations + "</declaration>";
    return text + body + "</template>";
}

// Builds the whole document: the global declaration, then the templates, an optional
// instantiation, and the system element, which is always present.
std::string nta(const std::string& globals, const std::string& templates,
                const std::string& instantiation, const std::string& system) {
    std::string text =
        "<?xml version=\"1.0\"?>\n<nta><declaration>" + globals + "</declaration>" + templates;
    if (!instantiation.empty())
        text += "<instantiation>" + instantiation + "</instantiation>";
    return text + "<system>" + system + "</system></nta>";
}

// A model whose one template P has location a (with the invariant) and one
// edge a -> a with the labels.
std::string edgeModel(const Labels& labels, const std::string& invariant = "",
                      const std::string& globals = GLOBALS) {
    // One template P whose location a is initial and carries a self-loop. It is instantiated only
    // through "system P;", with no instantiation element.
    return nta(globals,
               templ("P", location("a", invariant) + "<init ref=\"a\"/>" + transition(labels)), "",
               "system P;");
}

std::string declarationModel(const std::string& declarations) {
    return nta(std::string(GLOBALS) + "\n" + declarations,
               templ("P", location("a") + "<init ref=\"a\"/>"), "", "system P;");
}

// Template T takes the given parameter list. The system line always names p, so the instantiation
// text must define p.
std::string instanceModel(const std::string& parameters, const std::string& instantiation,
                          const std::string& globals = GLOBALS) {
    return nta(globals, templ("T", location("a") + "<init ref=\"a\"/>", parameters), instantiation,
               "system p;");
}

// These are the paths the loader reports for the labels of the first template's first transition
// and first location. Each label is picked by its kind attribute, so its place among its siblings
// does not matter. DECLARATION and INSTANTIATION name the global elements.
const std::string GUARD = "/nta/template[1]/transition[1]/label[@kind=\"guard\"]";
const std::string SYNC = "/nta/template[1]/transition[1]/label[@kind=\"synchronisation\"]";
const std::string ASSIGN = "/nta/template[1]/transition[1]/label[@kind=\"assignment\"]";
const std::string INVARIANT = "/nta/template[1]/location[1]/label[@kind=\"invariant\"]";
const std::string DECLARATION = "/nta/declaration";
const std::string INSTANTIATION = "/nta/instantiation";

// The name becomes the gtest parameter name through the lambda at the end of the instantiation, so
// each name must be unique and use only letters, digits or underscores.
struct LoadCase {
    const char* name;
    std::string document;
    bool answer;
    std::vector<Expected> errors;
    std::vector<Expected> warnings;
};

class LoadXmlCases : public ::testing::TestWithParam<LoadCase> {};

// Besides the answer, errors and warnings, the collector's current path must be null again once
// the load returns, whatever the outcome.
TEST_P(LoadXmlCases, EntriesPathsAndAnswer) {
    const LoadCase& c = GetParam();
    Loaded loaded(c.document);
    EXPECT_EQ(loaded.answer, c.answer);
    EXPECT_EQ(loaded.errors, c.errors);
    EXPECT_EQ(loaded.warnings, c.warnings);
    EXPECT_EQ(loaded.collector.getPath(), nullptr);
}

// The global declaration text plus the newline that declarationModel adds. The expected selected
// text of a declaration fault is DECLS followed by the added line.
const std::string DECLS = std::string(GLOBALS) + "\n";
// This is the text the declaration element holds once "&gt;" in the document is resolved to ">",
// which is what the XPath selection returns.
const std::string QDECLS = DECLS + "process Q() { int[5,3] e; state s { x > 5 }; init s; "
                                   "trans s -> s { guard x != 1; sync i!; assign b++; }; }";

// Each case is a full document together with its exact errors and warnings, in report order. A
// reading fault stops the load before checking, so in ReadingErrorBlocksTheCheck the "x > 5"
// invariant goes unreported, and reading-fault paths number labels by position (label[1]) rather
// than by kind. Paths count every sibling element, empty ones included, so a fault after
// "<template/>" or "<transition/>" lands in template[2] or transition[2]. An invalid integer range
// is reported twice, once at each bound.
INSTANTIATE_TEST_SUITE_P(
    Models, LoadXmlCases,
    ::testing::Values(
        LoadCase{"Clean",
                 edgeModel({"x > 1 &amp;&amp; i == 0", "ch!", "x = 0, i = i + 1"}, "x &lt;= 5"),
                 true,
                 {},
                 {}},
        LoadCase{"OnlyAWarning",
                 edgeModel({"", "", "i == 1"}),
                 true,
                 {},
                 {{"Expression does not have any effect", ASSIGN, "1.1-1.7", "i == 1"}}},
        // Expression typing.
        LoadCase{"ClockMinusInteger",
                 edgeModel({"1 - x > 0", "", ""}),
                 false,
                 {{"Invalid operands to binary operator", GUARD, "1.1-1.6", "1 - x > 0"}},
                 {}},
        LoadCase{"ClockTimesTwo",
                 edgeModel({"x * 2 &lt; 3", "", ""}),
                 false,
                 {{"Invalid operands to binary operator", GUARD, "1.1-1.6", "x * 2 < 3"}},
                 {}},
        LoadCase{"NotOfClock",
                 edgeModel({"!x", "", ""}),
                 false,
                 {{"Invalid operation for type", GUARD, "1.1-1.3", "!x"}},
                 {}},
        LoadCase{"LowerBoundIsNoInvariant",
                 edgeModel({}, "x > 5"),
                 false,
                 {{"Invalid invariant expression", INVARIANT, "1.1-1.6", "x > 5"}},
                 {}},
        LoadCase{"DisequalityIsNoGuard",
                 edgeModel({"x != 5", "", ""}),
                 false,
                 {{"Invalid guard", GUARD, "1.1-1.7", "x != 5"}},
                 {}},
        LoadCase{"IncrementOfBoolean",
                 edgeModel({"", "", "b++"}),
                 false,
                 {{"Argument must be an integer value", ASSIGN, "1.1-1.4", "b++"}},
                 {}},
        LoadCase{"AssignmentToConstant",
                 edgeModel({"", "", "c = 1"}),
                 false,
                 {{"Left hand side value expected", ASSIGN, "1.1-1.2", "c = 1"}},
                 {}},
        LoadCase{"CompoundClockAssignment",
                 edgeModel({"", "", "x += 1"}),
                 false,
                 {{"Non-integer types must use regular assignment operator.", ASSIGN, "1.1-1.7",
                   "x += 1"}},
                 {}},
        LoadCase{"IndexOutOfRange",
                 edgeModel({"a[5] == 0 &amp;&amp; a[-1] == 0", "", ""}),
                 false,
                 {{"Array index out of range", GUARD, "1.3-1.4", "a[5] == 0 && a[-1] == 0"},
                  {"Array index out of range", GUARD, "1.16-1.18", "a[5] == 0 && a[-1] == 0"}},
                 {}},
        LoadCase{"ClockSubscript",
                 edgeModel({"a[x] == 0", "", ""}),
                 false,
                 {{"Integer expected here", GUARD, "1.3-1.4", "a[x] == 0"}},
                 {}},
        LoadCase{"SubscriptOfInteger",
                 edgeModel({"i[0] == 0", "", ""}),
                 false,
                 {{"Array expected here", GUARD, "1.1-1.2", "i[0] == 0"}},
                 {}},
        LoadCase{"InlineIfAlternatives",
                 edgeModel({"", "", "i = (b ? i : x)"}),
                 false,
                 {{"Incompatible arguments to inline if", ASSIGN, "1.6-1.15", "i = (b ? i : x)"}},
                 {}},
        LoadCase{"InlineIfCondition",
                 edgeModel({"", "", "i = (x ? 1 : 2)"}),
                 false,
                 {{"First argument of inline if must be an integer", ASSIGN, "1.6-1.15",
                   "i = (x ? 1 : 2)"}},
                 {}},
        // The calls answer true: nothing is reported beyond the counts.
        LoadCase{"CallArguments",
                 edgeModel({"f(1) == f(1, 2, 3, 4)", "", ""}),
                 false,
                 {{"Too few arguments", GUARD, "1.1-1.5", "f(1) == f(1, 2, 3, 4)"},
                  {"Too many arguments", GUARD, "1.17-1.18", "f(1) == f(1, 2, 3, 4)"},
                  {"Too many arguments", GUARD, "1.20-1.21", "f(1) == f(1, 2, 3, 4)"}},
                 {}},
        // Initialisers and parameters.
        LoadCase{"ArrayInitialiser",
                 declarationModel("int m[3] = {1, 2};"),
                 false,
                 {{"Missing fields in initialiser", DECLARATION, "4.12-4.18",
                   DECLS + "int m[3] = {1, 2};"}},
                 {}},
        LoadCase{
            "OutOfRangeInitialiser",
            declarationModel("int[0,5] v = 7;"),
            false,
            {{"Initialiser is out of range", DECLARATION, "4.14-4.15", DECLS + "int[0,5] v = 7;"}},
            {}},
        LoadCase{"RecordInitialiser",
                 declarationModel("typedef struct { int a; int b; } R; R r = 5;"),
                 false,
                 {{"Invalid initialiser for struct", DECLARATION, "4.43-4.44",
                   DECLS + "typedef struct { int a; int b; } R; R r = 5;"}},
                 {}},
        LoadCase{
            "ReferenceNeedsLeftValue",
            edgeModel({"g(5) == 0", "", ""}, "",
                      std::string(GLOBALS) + "\nint g(int &amp;r) { return r; }"),
            false,
            {{"Reference parameter requires left value argument", GUARD, "1.3-1.4", "g(5) == 0"}},
            {}},
        // An instance argument for a reference must be a fixed left value.
        LoadCase{"ReferenceInstanceArgument",
                 instanceModel("int &amp;r", "p = T(5);"),
                 false,
                 {{"Incompatible argument", INSTANTIATION, "1.7-1.8", "p = T(5);"}},
                 {}},
        LoadCase{"ValueOutOfParameterRange",
                 instanceModel("int[0,10] v", "p = T(11);"),
                 false,
                 {{"Range of argument is outside of the range of the formal parameter",
                   INSTANTIATION, "1.7-1.9", "p = T(11);"}},
                 {}},
        LoadCase{"ChannelClass",
                 instanceModel("chan &amp;h", "p = T(uc);"),
                 false,
                 {{"Incompatible channel type", INSTANTIATION, "1.7-1.9", "p = T(uc);"}},
                 {}},
        // Type checker passes.
        LoadCase{"InvalidIntegerRange",
                 declarationModel("int[5,3] e;"),
                 false,
                 {{"Invalid integer range", DECLARATION, "4.5-4.6", DECLS + "int[5,3] e;"},
                  {"Invalid integer range", DECLARATION, "4.7-4.8", DECLS + "int[5,3] e;"}},
                 {}},
        LoadCase{"InvalidArraySize",
                 declarationModel("int z[0];"),
                 false,
                 {{"Invalid array size", DECLARATION, "4.7-4.8", DECLS + "int z[0];"}},
                 {}},
        LoadCase{"ClockGuardOnUrgentEdge",
                 edgeModel({"x > 1", "uc?", ""}),
                 false,
                 {{"Clock guards are not allowed on urgent edges.", SYNC, "1.1-1.4", "uc?"}},
                 {}},
        LoadCase{"ClockGuardOnBroadcastReceiver",
                 edgeModel({"x > 1", "bc?", ""}),
                 false,
                 {{"Clock guards are not allowed on broadcast receivers.", SYNC, "1.1-1.4", "bc?"}},
                 {}},
        LoadCase{"BroadcastSenderMayHaveClockGuard", edgeModel({"x > 1", "bc!", ""}), true, {}, {}},
        LoadCase{"ChannelExpected",
                 edgeModel({"", "i!", ""}),
                 false,
                 {{"Channel expected", SYNC, "1.1-1.2", "i!"}},
                 {}},
        LoadCase{"ClockComparisonAsAssignment",
                 edgeModel({"", "", "x == 1"}),
                 false,
                 {{"Invalid assignment expression", ASSIGN, "1.1-1.7", "x == 1"}},
                 {{"Expression does not have any effect", ASSIGN, "1.1-1.7", "x == 1"}}},
        LoadCase{"GuardWithSideEffect",
                 edgeModel({"(i = 1) == 1", "", ""}),
                 false,
                 {{"Guard must be side effect free", GUARD, "1.1-1.13", "(i = 1) == 1"}},
                 {}},
        LoadCase{"NonConstantValueArgument",
                 instanceModel("int v", "p = T(i);"),
                 false,
                 {{"Incompatible argument", INSTANTIATION, "1.7-1.8", "p = T(i);"}},
                 {}},
        LoadCase{
            "PlainVariableToReference", instanceModel("int &amp;r", "p = T(i);"), true, {}, {}},
        // Reading errors: the model is not checked at all.
        LoadCase{"ReadingErrorBlocksTheCheck",
                 edgeModel({"x &gt;", "", ""}, "x > 5"),
                 false,
                 {{"syntax error, unexpected $end", "/nta/template[1]/transition[1]/label[1]",
                   "1.4-1.4", "x >"}},
                 {}},
        LoadCase{"InvalidTemplateName",
                 nta(GLOBALS, templ("2x", location("a") + "<init ref=\"a\"/>"), "", "system P;"),
                 false,
                 {{"Invalid identifier", "/nta/template[1]/name", "", "2x"},
                  {"No such template: P", "/nta/system", "1.8-1.9", "system P;"}},
                 {}},
        LoadCase{"InvariantOfThirdLocationOfSecondTemplate",
                 nta(GLOBALS,
                     templ("P", location("a") + "<init ref=\"a\"/>") +
                         templ("Q", location("b") + location("c") + location("d", "x &lt;") +
                                        "<init ref=\"b\"/>"),
                     "", "system P, Q;"),
                 false,
                 {{"syntax error, unexpected $end", "/nta/template[2]/location[3]/label[1]",
                   "1.4-1.4", "x <"}},
                 {}},
        LoadCase{"NotXml",
                 "no XML here",
                 false,
                 {{"The XML model is not well-formed: Document is empty at line 1", "", "", ""}},
                 {}},
        LoadCase{"NoSystem",
                 "<nta><declaration>int i;</declaration></nta>",
                 false,
                 {{"Missing \"system\" element", "", "", ""}},
                 {}},
        LoadCase{"StopsBeforeTheEnd",
                 "<nta><template><name>P</name><location id=\"a\"/><init ref=\"a\"/></template>"
                 "<declaration>int i;</declaration><system>system P;</system></nta>",
                 false,
                 {{"Element \"declaration\" is out of place", "/nta/declaration", "", "int i;"}},
                 {}},
        LoadCase{"LocationWithoutId",
                 nta(GLOBALS, templ("P", "<location/>" + location("a") + "<init ref=\"a\"/>"), "",
                     "system P;"),
                 false,
                 {{"Location without \"id\" attribute", "/nta/template[1]/location[1]", "", ""}},
                 {}},
        LoadCase{"DuplicateGuard",
                 nta(GLOBALS,
                     templ("P", location("a") + "<init ref=\"a\"/><transition><source ref=\"a\"/>"
                                                "<target ref=\"a\"/><label kind=\"guard\">x > 1"
                                                "</label><label kind=\"guard\">i == 0</label>"
                                                "</transition>"),
                     "", "system P;"),
                 false,
                 {{"Duplicate \"guard\" label", "/nta/template[1]/transition[1]/label[2]", "",
                   "i == 0"}},
                 {}},
        // Empty "transition" and "template" elements are skipped, yet they
        // count among their siblings: the paths name the elements that hold
        // the faulty text, not the records' numbers.
        LoadCase{"AfterAnEmptyTransition",
                 "<nta><declaration>clock x;</declaration><template><name>P</name>"
                 "<location id='a'/><init ref='a'/><transition/><transition><source ref='a'/>"
                 "<target ref='a'/><label kind='guard'>x != 1</label></transition></template>"
                 "<system>system P;</system></nta>",
                 false,
                 {{"Invalid guard", "/nta/template[1]/transition[2]/label[@kind=\"guard\"]",
                   "1.1-1.7", "x != 1"}},
                 {}},
        LoadCase{
            "AfterAnEmptyTemplate",
            nta(GLOBALS,
                "<template/>" + templ("P",
                                      location("a", "x &gt; 5") + "<init ref=\"a\"/><transition/>" +
                                          transition({"x != 1", "i!", "b++"}),
                                      "", "int[5,3] e;"),
                "", "system P;"),
            false,
            {{"Invalid integer range", "/nta/template[2]/declaration", "1.5-1.6", "int[5,3] e;"},
             {"Invalid integer range", "/nta/template[2]/declaration", "1.7-1.8", "int[5,3] e;"},
             {"Invalid invariant expression",
              "/nta/template[2]/location[1]/label[@kind=\"invariant\"]", "1.1-1.6", "x > 5"},
             {"Invalid guard", "/nta/template[2]/transition[2]/label[@kind=\"guard\"]", "1.1-1.7",
              "x != 1"},
             {"Channel expected", "/nta/template[2]/transition[2]/label[@kind=\"synchronisation\"]",
              "1.1-1.2", "i!"},
             {"Argument must be an integer value",
              "/nta/template[2]/transition[2]/label[@kind=\"assignment\"]", "1.1-1.4", "b++"}},
            {}},
        // A template written as text in the global declarations has no
        // element: its faults carry the declaration's path, and the template
        // element after it keeps its own number.
        LoadCase{
            "TextualTemplateInTheDeclarations",
            nta(DECLS + "process Q() { int[5,3] e; state s { x &gt; 5 }; init s; "
                        "trans s -> s { guard x != 1; sync i!; assign b++; }; }",
                templ("P", location("a") + "<init ref=\"a\"/>" + transition({"x != 2", "", ""})),
                "", "system Q, P;"),
            false,
            {{"Invalid integer range", DECLARATION, "4.19-4.20", QDECLS},
             {"Invalid integer range", DECLARATION, "4.21-4.22", QDECLS},
             {"Invalid invariant expression", DECLARATION, "4.37-4.42", QDECLS},
             {"Invalid guard", DECLARATION, "4.75-4.81", QDECLS},
             {"Channel expected", DECLARATION, "4.88-4.89", QDECLS},
             {"Argument must be an integer value", DECLARATION, "4.99-4.102", QDECLS},
             {"Invalid guard", GUARD, "1.1-1.7", "x != 2"}},
            {}},
        // A textual template inside an XML template's declarations: the
        // builder refuses to nest it; the load reports that and goes on.
        LoadCase{"NestedTextualTemplate",
                 nta(GLOBALS,
                     templ("P", location("a") + "<init ref=\"a\"/>", "",
                           "process Q() { state s; init s; }"),
                     "", "system P;"),
                 false,
                 {{"Templates cannot be nested", "/nta/template[1]/declaration", "1.1-1.14",
                   "process Q() { state s; init s; }"},
                  {"Location expected here", "/nta/template[1]/init", "", ""}},
                 {}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// --- Encodings and text forms -----------------------------------------------

// A comment in the declarations holds Latin-1 letters; the text reaches the
// grammar converted, and positions still count its lines.
TEST(LoadXml, Iso88591Document) {
    const std::string document = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                                 "<nta><declaration>// \xe9t\xe9\nint[5,3] e;</declaration>" +
                                 templ("P", location("a") + "<init ref=\"a\"/>") +
                                 "<system>system P;</system></nta>";
    TimedAutomataSystem system;
    ErrorCollector collector;
    EXPECT_FALSE(loadXmlModelText(document.c_str(), &collector, &system, true));
    // ASSERT stops the test before errorList()[0] is read if the count differs. Two entries are
    // expected, one for each bound of the range.
    ASSERT_EQ(collector.errorList().size(), 2u);
    EXPECT_EQ(collector.errorList()[0].message, "Invalid integer range");
    EXPECT_EQ(positionText(collector.errorList()[0].position), "2.5-2.6");
}

TEST(LoadXml, CrLfLineEnds) {
    std::string document = nta("int i;\r\n\r\nint[5,3] e;\r\n",
                               templ("P", location("a") + "<init ref=\"a\"/>"), "", "system P;");
    TimedAutomataSystem system;
    ErrorCollector collector;
    EXPECT_FALSE(loadXmlModelText(document.c_str(), &collector, &system, true));
    ASSERT_EQ(collector.errorList().size(), 2u);
    // XML turns CR LF into LF: the fault is on the third line.
    EXPECT_EQ(positionText(collector.errorList()[0].position), "3.5-3.6");
    // The second entry is the upper bound 3, two columns after the 5.
    EXPECT_EQ(positionText(collector.errorList()[1].position), "3.7-3.8");
}

TEST(LoadXml, CdataAndCharacterReferences) {
    // The guard is split over a character reference and a CDATA section;
    // the reader hands it to the grammar as one text.
    const std::string document =
        nta(GLOBALS,
            templ("P", location("a") +
                           "<init ref=\"a\"/><transition><source ref=\"a\"/><target ref=\"a\"/>"
                           "<label kind=\"guard\">x &#62; 1 <![CDATA[&& i < 2 &&]]> 1 - x "
                           "&gt; 0</label></transition>"),
            "", "system P;");
    // Loaded also checks through select that GUARD picks this label. xmlNodeGetContent returns the
    // label's text joined across the character reference and the CDATA section.
    Loaded loaded(document);
    EXPECT_FALSE(loaded.answer);
    // Columns refer to the joined text "x > 1 && i < 2 && 1 - x > 0". "1 - x" covers columns 19 to
    // 23 and is reported as 1.19-1.24, so CDATA characters count like any others.
    EXPECT_EQ(loaded.errors, (std::vector<Expected>{{"Invalid operands to binary operator", GUARD,
                                                     "1.19-1.24", "x > 1 && i < 2 && 1 - x > 0"}}));
}

// --- The parsed result --------------------------------------------------------

TEST(LoadXml, BuildsTheSystem) {
    // Template P takes "int v" and is instantiated once as p. Location l0 has a name, an invariant
    // and the committed flag; l1 is urgent.
    const std::string document =
        nta(GLOBALS,
            templ("P",
                  "<location id=\"l0\"><name>idle</name><label kind=\"invariant\">x &lt;= 5"
                  "</label><committed/></location><location id=\"l1\"><urgent/></location>"
                  "<init ref=\"l0\"/>" +
                      transition({"", "", ""}) +
                      "<transition><source ref=\"l0\"/><target ref=\"l1\"/>"
                      "<label kind=\"guard\">x > 1</label></transition>",
                  "int v"),
            "p = P(1);", "system p;");
    // The first transition of transition() names "a"; give it that id.
    std::string text = document;
    // `id="l1"` is 7 characters and `ref="l1"` is 8. find takes the first occurrence, which for
    // ref is the target of the hand-written second transition, so that edge becomes l0 -> a.
    text.replace(text.find("id=\"l1\""), 7, "id=\"a\"");
    text.replace(text.find("ref=\"l1\""), 8, "ref=\"a\"");
    TimedAutomataSystem system;
    ErrorCollector collector;
    ASSERT_TRUE(loadXmlModelText(text.c_str(), &collector, &system, true))
        << collector.errorList().front().message;
    ASSERT_EQ(system.templates().size(), 1u);
    const TemplateRecord& t = system.templates().front();
    ASSERT_EQ(t.locations.size(), 2u);
    // A location with a name element takes that name; the unnamed one gets its symbol from its id,
    // "_a" for id "a". The initial location is then known by its name "idle", not by "l0".
    EXPECT_EQ(t.locations.front().symbol.getName(), "idle");
    EXPECT_TRUE(t.locations.front().symbol.getType().hasAnyPrefix(PREFIX_COMMITTED));
    EXPECT_EQ(t.locations.back().symbol.getName(), "_a");
    EXPECT_TRUE(t.locations.back().symbol.getType().hasAnyPrefix(PREFIX_URGENT));
    EXPECT_FALSE(t.locations.front().invariant.isEmpty());
    EXPECT_EQ(t.init.getName(), "idle");
    // Both transitions are kept, the self-loop without labels included.
    ASSERT_EQ(t.edges.size(), 2u);
    // The one process comes from the instantiation "p = P(1);".
    EXPECT_EQ(system.processes().size(), 1u);
}

// --- The other loaders ------------------------------------------------------

TEST(LoadModelText, ChecksOnlyWhatReadCleanly) {
    {
        TimedAutomataSystem system;
        ErrorCollector collector;
        // "i == 1" used as an assignment has no effect. It gives a warning only, so the answer
        // stays true and hasErrors is false.
        EXPECT_TRUE(loadModelText("int i;\nprocess P() { state s; init s; "
                                  "trans s -> s { assign i == 1; }; }\nsystem P;",
                                  &collector, &system, true));
        EXPECT_FALSE(collector.hasErrors());
        ASSERT_EQ(collector.warningList().size(), 1u);
        EXPECT_EQ(collector.warningList()[0].message, "Expression does not have any effect");
    }
    {
        // A syntax error: no type check, so the range fault is not reported.
        TimedAutomataSystem system;
        ErrorCollector collector;
        // "int ;" is a syntax error, so the invalid range in "int[5,3] e" is never checked, even
        // though it comes first in the text.
        EXPECT_FALSE(loadModelText("int[5,3] e; int ; system P;", &collector, &system, true));
        ASSERT_FALSE(collector.errorList().empty());
        EXPECT_NE(collector.errorList()[0].message.find("syntax error"), std::string::npos);
        for (const ErrorEntry& e : collector.errorList()) {
            EXPECT_NE(e.message, "Invalid integer range");
        }
    }
}

TEST(LoadModelFile, ReadsAnOpenFile) {
    // tmpfile opens the file for both writing and reading. rewind moves back to its start after
    // fputs, so the load reads from the first byte.
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fputs("int[5,3] e;\nprocess P() { state s; init s; }\nsystem P;\n", file);
    std::rewind(file);
    TimedAutomataSystem system;
    ErrorCollector collector;
    // The single range fault is reported twice, once per bound. The first entry carries
    // "/nta/declaration" as its path even though the input is plain text.
    EXPECT_FALSE(loadModelFile(file, &collector, &system, true));
    std::fclose(file);
    ASSERT_EQ(collector.errorList().size(), 2u);
    EXPECT_EQ(collector.errorList()[0].message, "Invalid integer range");
    EXPECT_EQ(collector.errorList()[0].path, "/nta/declaration");
}

TEST(LoadXmlModelFile, ReadsAFileAndReportsAMissingOne) {
    // mkstemp fills in the six X characters in place, so name then holds the created file's name.
    // fdopen wraps the descriptor, and fclose closes both.
    char name[] = "/tmp/load_xml_testXXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    std::FILE* file = fdopen(fd, "w");
    std::fputs(edgeModel({"", "", "i == 1"}).c_str(), file);
    std::fclose(file);
    {
        TimedAutomataSystem system;
        ErrorCollector collector;
        // The model's only label is the assignment "i == 1", which gives one warning and no error.
        EXPECT_TRUE(loadXmlModelFile(name, &collector, &system, true));
        EXPECT_EQ(collector.warningList().size(), 1u);
    }
    // After remove the name no longer exists, so the second load has nothing to read.
    std::remove(name);
    TimedAutomataSystem system;
    ErrorCollector collector;
    EXPECT_FALSE(loadXmlModelFile(name, &collector, &system, true));
    ASSERT_EQ(collector.errorList().size(), 1u);
    EXPECT_EQ(collector.errorList()[0].message, "Cannot read the XML model");
}

TEST(LoadExpressionText, TypesAnExpressionOfTheGlobalScope) {
    TimedAutomataSystem system;
    ErrorCollector collector;
    ASSERT_TRUE(loadXmlModelText(
        nta("int x;", templ("P", location("a") + "<init ref=\"a\"/>"), "", "system P;").c_str(),
        &collector, &system, true));
    // The expression is typed against the global scope of the system loaded above. There x is an
    // int, so "x + 1" gets the integer base type.
    ExprNode e = loadExpressionText("x + 1", &collector, &system, true);
    EXPECT_FALSE(collector.hasErrors());
    ASSERT_FALSE(e.isEmpty());
    EXPECT_TRUE(e.getType().hasBase(BASE_INT));

    // A parse that fails: the syntax error is entered and no check runs,
    // so no type error joins it.
    ExprNode broken = loadExpressionText("x + (1 - )", &collector, &system, true);
    // After the failed parse, every entry must be a syntax message or "expression expected". Any
    // type error here would mean a check ran on the broken tree.
    ASSERT_TRUE(collector.hasErrors());
    for (const ErrorEntry& entry : collector.errorList()) {
        EXPECT_TRUE(entry.message.find("syntax error") == 0 ||
                    entry.message == "expression expected")
            << entry.message;
    }
    EXPECT_EQ(collector.getPath(), nullptr);
    // The errors from the broken parse would otherwise stay in the collector; clearing it means
    // the final hasErrors sees only the empty text's errors.
    collector.clear();
    // Empty text yields an empty node and at least one error.
    EXPECT_TRUE(loadExpressionText("", &collector, &system, true).isEmpty());
    EXPECT_TRUE(collector.hasErrors());
}

// --- Exceptions -------------------------------------------------------------

TEST(LoadWithReader, ExceptionsBecomeErrors) {
    // Each case's reader throws one exception. loadWithReader must turn it into a single error
    // carrying the exception's what() text, with no position and no path.
    struct Case {
        const char* name;
        void (*raise)();
        const char* message;
    };
    // TypeException formats its message printf-style: "refused %d" with 7 gives "refused 7".
    const Case cases[] = {
        {"logic_error", [] { throw std::logic_error("broken invariant"); }, "broken invariant"},
        {"not supported", [] { throw NotSupportedException(); }, NotSupportedException().what()},
        {"no parent", [] { throw NoParentException(); }, NoParentException().what()},
        {"type exception", [] { throw TypeException("refused %d", 7); }, "refused 7"},
    };
    for (const Case& c : cases) {
        TimedAutomataSystem system;
        ErrorCollector collector;
        // The reader receives the ParserBuilder but throws before using it, so the only entry is
        // the one made from the exception.
        const bool answer = loadWithReader(&collector, &system, [&](ParserBuilder&) { c.raise(); });
        EXPECT_FALSE(answer) << c.name;
        ASSERT_EQ(collector.errorList().size(), 1u) << c.name;
        EXPECT_EQ(collector.errorList()[0].message, c.message) << c.name;
        EXPECT_EQ(collector.errorList()[0].position, NO_POSITION) << c.name;
        EXPECT_EQ(collector.errorList()[0].path, "") << c.name;
        EXPECT_EQ(collector.getPath(), nullptr) << c.name;
    }
    TimedAutomataSystem system;
    ErrorCollector collector;
    // std::bad_alloc is not turned into an entry but passes through to the caller. The collector's
    // path is still null afterwards.
    EXPECT_THROW(
        loadWithReader(&collector, &system, [](ParserBuilder&) { throw std::bad_alloc(); }),
        std::bad_alloc);
    EXPECT_EQ(collector.getPath(), nullptr);
}

// libxml2's reason goes into the report; nothing is printed, neither on
// standard output (the protocol's channel) nor on standard error.
TEST(LoadXml, LibxmlMessagesGoToTheReportOnly) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    TimedAutomataSystem system;
    ErrorCollector collector;
    // "<nta><system>" is not well-formed. The single entry is libxml2's reason and line number
    // appended to the "The XML model is not well-formed: " prefix.
    EXPECT_FALSE(loadXmlModelText("<nta><system>", &collector, &system, true));
    // The captures end right after the load and before any check can print, so the captured text
    // holds only what the load itself wrote.
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    ASSERT_EQ(collector.errorList().size(), 1u);
    EXPECT_EQ(collector.errorList()[0].message,
              "The XML model is not well-formed: Extra content at the end of the document at "
              "line 1");
}

} // namespace
} // namespace ZELK
