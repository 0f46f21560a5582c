// The clock and variable limits at their exact edges, as the README gives
// them: a model may declare 254 clocks (253 with trace 3, which adds "#tau"),
// and its declarations may take 1048569 variable entries (seven of the
// 1048576 are built in). A declaration beyond a limit is refused with the
// limit's message, its declarations' path and the span of its array size.
#include "server/commands/server_state.h"
#include "server/protocol/command_loop.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// One conversation with a server state of its own: the replies after the
// greeting.
std::string serveOnce(const std::string& requests) {
    ServerState state;
    const CommandTable commands = makeServerCommands(state);
    std::istringstream in(requests);
    std::ostringstream out;
    EXPECT_EQ(runServer(in, out, commands), 0);
    return out.str().substr(std::string("ok\n.\n").size());
}

std::string load(const std::string& globals, const std::string& locals = "") {
    return "newXMLSystem2\n<nta><declaration>" + globals +
           "</declaration><template><name>P</name><declaration>" + locals +
           "</declaration><location id=\"a\"/><init ref=\"a\"/></template>"
           "<system>system P;</system></nta>\n.\n";
}

// The reply to a refused load: one error report, then ".", ".".
std::string refusal(const std::string& path, const std::string& position,
                    const std::string& message) {
    return "ok\nerror\n" + path + "\n" + position + "\n" + message + "\n.\n.\n.\n";
}

const std::string ACCEPTED = "ok\n.\n";
const std::string CLOCKS = "Cannot handle systems with more than 255 clocks";

std::string variables(int line) {
    return "Cannot handle systems with more than 1048576 variables at line " + std::to_string(line);
}

bool accepted(const std::string& reply) {
    return reply.rfind(ACCEPTED, 0) == 0;
}

TEST(DeclarationLimits, Clocks) {
    EXPECT_TRUE(accepted(serveOnce(load("clock c[254];"))));
    EXPECT_EQ(serveOnce(load("clock c[255];")), refusal("/nta/declaration", "1 9 1 12", CLOCKS));
    // Scalars and a template's clocks count alike; the first beyond the
    // limit is refused where it is declared.
    EXPECT_TRUE(accepted(serveOnce(load("clock c[250];", "clock x, y, z; clock w[1];"))));
    EXPECT_EQ(serveOnce(load("clock c[250];", "clock x, y, z;\nclock w[2];")),
              refusal("/nta/template[1]/declaration", "2 9 2 10", CLOCKS));

    // Trace 3 adds "#tau" when the model checker is built.
    const std::string fastest = "setOptions\ntrace 3\n.\ngetInitialState\n";
    EXPECT_EQ(serveOnce(load("clock c[253];") + fastest).find("error"), std::string::npos);
    const std::string reply = serveOnce(load("clock c[254];") + fastest);
    EXPECT_NE(reply.find("ok\n.\nerror\n" + CLOCKS + "\n.\n"), std::string::npos) << reply;
}

TEST(DeclarationLimits, Variables) {
    struct Case {
        std::string globals;
        std::string locals;
        bool accepted;
    };
    // Each scalar, constant, type name and function (with its parameters and
    // locals) takes one entry, an array or record one more than its parts;
    // a template's declarations follow the template and its process. An
    // accepted model of a million variables takes seconds to build, so only
    // a few edges are also shown from below.
    const Case cases[] = {
        {"int a[1048568];", "", true},
        {"int a[1048569];", "", false},
        {"bool b; clock x; chan c; const int k = 1; int a[1048565];", "", false},
        {"typedef int T; int a[1048568];", "", false},
        {"int a[2][524283];", "", true},
        {"int a[2][524284];", "", false},
        {"struct { int x; int y; } r[349523];", "", false},
        {"void f(int x) { int y; } int a[1048566];", "", false},
        {"", "int b[1048566];", true},
        {"", "int b[1048567];", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.globals + " | " + c.locals);
        EXPECT_EQ(accepted(serveOnce(load(c.globals, c.locals))), c.accepted);
    }
    EXPECT_EQ(serveOnce(load("int i;\nint a[1048569];")),
              refusal("/nta/declaration", "2 7 2 14", variables(2)));
    EXPECT_EQ(serveOnce(load("", "int b[1048567];")),
              refusal("/nta/template[1]/declaration", "1 7 1 14", variables(1)));
    // A function's local: the function's declarations, the local's size.
    EXPECT_EQ(serveOnce(load("int a[1048560];\nvoid f() {\n  int l[9];\n}")),
              refusal("/nta/declaration", "3 9 3 10", variables(3)));
}

} // namespace
