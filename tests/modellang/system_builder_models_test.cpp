// Model texts read through the grammar into the system builder: the records
// and the builder's messages.
#include "builder_test_support.h"

#include "modellang/error_collector.h"
#include "modellang/load.h"
#include "modellang/system_builder.h"
#include "modellang/timed_automata_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ZELK {
namespace {

using namespace test;

// Whole model texts through the grammar: the builder sees the call sequences
// that the parser really makes, error recovery included.
struct Model {
    const char* title;
    const char* text;
    // accepted is what loadModelText must return for the text.
    bool accepted;
    // records is the exact dump expected, whether or not the model was accepted.
    const char* records;
    // These are compared in the order the collector lists them.
    std::vector<std::string> builderMessages; // errors that are not syntax errors
};

// Rejected models still leave records. The open body of f swallows the rest of its text, so g is
// never recorded. The recursive f is kept. The edge to the unknown location c is dropped while b
// -> a stays.
TEST(SystemBuilderModels, TextModelsThroughTheGrammar) {
    const std::vector<Model> models = {
        {"a complete model",
         "int x;\nchan c;\n"
         "int f(int a) { int s = 0; for (i : int[0,3]) s += i; while (s > 10) s--;\n"
         "  if (s) return a; else return s; }\n"
         "process P(int &v) {\n state idle { x < 5 }, busy;\n commit busy;\n init idle;\n"
         " trans idle -> busy { guard x > 0; sync c!; assign x = f(1); }, -> idle { };\n}\n"
         "Q = P(x);\nsystem Q;\n",
         true,
         "var x:int[-32767,32767]\nvar c:chan\n"
         "fun f:fn(a:int[-32767,32767])->int { iter(i:int[0,3]) (41 s i); "
         "while((25 s 10)) (517 s); if(s) return a; else return s; } "
         "local s:int[-32767,32767] local i:int[0,3]\n"
         "template P(v:&int) init idle\nloc 0 idle:location inv (20 x 5)\n"
         "loc 1 busy:committed location\n"
         "edge 0 idle->busy guard (25 x 0) sync (525:1 c) assign (40 x (527 f 1))\n"
         "edge 1 idle->idle guard 1 sync <empty> assign 1\nend\n"
         "instance Q of P v=x\nprocess 0 Q of P\n",
         {}},
        {"a function body left open",
         "int x;\nvoid f() { while (x < 3) { x++; \n }\nvoid g() { x = 1; }\n"
         "process P() { state a; init a; }\nsystem P;\n",
         false,
         "var x:int[-32767,32767]\nfun f:fn()->void { while((20 x 3)) { (515 x); } }\n"
         "template P() init a\nloc 0 a:location\nend\nprocess 0 P of P\n",
         {}},
        {"recursion",
         "int f(int a) { return f(a - 1); }\nprocess P() { state a; init a; }\n"
         "system P;\n",
         false,
         "fun f:fn(a:int[-32767,32767])->int { return (527 f (1 a 1)); }\n"
         "template P() init a\nloc 0 a:location\nend\nprocess 0 P of P\n",
         {"recursion is not allowed"}},
        {"priorities",
         "chan a, b;\nprocess P() { state s; init s; }\nchan_priority a < b;\n"
         "system P;\n",
         false,
         "var a:chan\nvar b:chan\ntemplate P() init s\nloc 0 s:location\nend\n"
         "process 0 P of P\n",
         {"Priority syntax disabled", "Priority syntax disabled"}},
        {"iteration over void",
         "void f() { for (i : void) { } }\n"
         "process P() { state a; init a; }\nsystem P;\n",
         false,
         "fun f:fn()->void { { } }\ntemplate P() init a\nloc 0 a:location\nend\n"
         "process 0 P of P\n",
         {"Cannot declare variable of this type",
          "Iterator is limited to integer types with a specified range."}},
        {"edges to unknown locations",
         "process P() { state a, b; init a;\n"
         " trans a -> c { guard 1 == 1; }, b -> a { }; }\n"
         "system P;\n",
         false,
         "template P() init a\nloc 0 a:location\nloc 1 b:location\n"
         "edge 0 b->a guard (22 1 1) sync <empty> assign 1\nend\nprocess 0 P of P\n",
         {"No such location (destination)"}},
    };
    // Each model loads into a fresh system and collector, so no record or message carries over
    // between models.
    for (const Model& m : models) {
        SCOPED_TRACE(m.title);
        TimedAutomataSystem system;
        ErrorCollector errors;
        EXPECT_EQ(loadModelText(m.text, &errors, &system, true), m.accepted);
        EXPECT_EQ(dump(system), m.records);
        std::vector<std::string> builderMessages;
        bool syntaxError = false;
        for (const ErrorEntry& e : errors.errorList()) {
            // rfind from position 0 can match only at the start, so this is a prefix test for
            // syntax-error messages.
            if (e.message.rfind("syntax error", 0) == 0) {
                syntaxError = true;
            } else {
                builderMessages.push_back(e.message);
            }
        }
        EXPECT_EQ(builderMessages, m.builderMessages);
        // A syntax error is expected exactly when the model is refused and no builder message
        // accounts for it. In the recursion, priorities and iteration-over-void models, the
        // refusal comes from builder messages alone.
        EXPECT_EQ(syntaxError, !m.accepted && m.builderMessages.empty());
    }
}

} // namespace
} // namespace ZELK
