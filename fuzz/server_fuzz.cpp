// Runs the server's command loop over arbitrary request text on in-memory
// streams. The first byte picks one of three small models, which a
// "newXMLSystem2" request put before the text loads; the rest of the input is
// the client's side of the conversation. Every reply is allowed, but the loop
// must answer 0 (end of input, "quit" or a limit) and the process must not
// end: an answer of 1 aborts, so that a CAUGHT EXCEPTION counts as a crash.
// Inputs that load models of their own ("newXMLSystem2", "syntaxCheck") are
// left to the model fuzz targets and skipped here.
#include "foundation/run_with_stack.h"
#include "modellang/nesting_limits.h"
#include "server/commands/server_state.h"
#include "server/protocol/command_loop.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// One clock with an invariant, a guard and a send nobody receives.
const char* const ONE_CLOCK = R"(<nta>
  <declaration>clock x; int i; chan c;</declaration>
  <template>
    <name>P</name>
    <location id="a"><name>a</name><label kind="invariant">x &lt;= 5</label></location>
    <location id="b"><name>b</name></location>
    <init ref="a"/>
    <transition>
      <source ref="a"/><target ref="b"/>
      <label kind="guard">x &gt;= 2</label>
      <label kind="assignment">i = 1</label>
    </transition>
    <transition>
      <source ref="a"/><target ref="a"/>
      <label kind="guard">i == 1</label>
    </transition>
    <transition>
      <source ref="a"/><target ref="a"/>
      <label kind="synchronisation">c!</label>
    </transition>
  </template>
  <system>system P;</system>
</nta>
)";

// Two processes of one template with parameters, a bounded integer.
const char* const TWO_PROCESSES = R"(<nta>
  <declaration>clock x; int i; int[0,3] k = 1;</declaration>
  <template>
    <name>P</name>
    <parameter>const int id, int &amp;v</parameter>
    <location id="a"><name>A</name><label kind="invariant">x &lt;= 5</label></location>
    <location id="b"><name>B</name></location>
    <init ref="a"/>
    <transition>
      <source ref="a"/><target ref="b"/>
      <label kind="guard">x &gt;= 2</label>
      <label kind="assignment">v = id</label>
    </transition>
  </template>
  <instantiation>p = P(1, i); q = P(2, k);</instantiation>
  <system>system p, q;</system>
</nta>
)";

// Two clocks, a handshake between two processes, a committed location.
const char* const HANDSHAKE = R"(<nta>
  <declaration>clock x, y; int[0,2] n; chan c;</declaration>
  <template>
    <name>S</name>
    <location id="a"><name>a</name><label kind="invariant">x &lt;= 3</label></location>
    <location id="b"><name>b</name><committed/></location>
    <init ref="a"/>
    <transition>
      <source ref="a"/><target ref="b"/>
      <label kind="guard">x &gt;= 1</label>
      <label kind="synchronisation">c!</label>
      <label kind="assignment">x = 0</label>
    </transition>
    <transition>
      <source ref="b"/><target ref="a"/>
      <label kind="assignment">n = (n + 1) % 3</label>
    </transition>
  </template>
  <template>
    <name>R</name>
    <location id="r"><name>r</name></location>
    <init ref="r"/>
    <transition>
      <source ref="r"/><target ref="r"/>
      <label kind="guard">y &gt; n</label>
      <label kind="synchronisation">c?</label>
      <label kind="assignment">y = 0</label>
    </transition>
  </template>
  <system>system S, R;</system>
</nta>
)";

const char* const MODELS[] = {ONE_CLOCK, TWO_PROCESSES, HANDSHAKE};

} // namespace

namespace {

int fuzzOne(const uint8_t* data, size_t size) {
    if (size == 0) {
        return -1;
    }
    const std::string_view requests(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (requests.find("newXMLSystem2") != std::string_view::npos ||
        requests.find("syntaxCheck") != std::string_view::npos) {
        return -1;
    }
    std::string text = "newXMLSystem2\n";
    text += MODELS[data[0] % 3];
    text += ".\n";
    text += requests;

    std::istringstream in(text);
    std::ostringstream out;
    {
        ServerState state;
        const int status = runServer(in, out, makeServerCommands(state));
        if (status != 0) {
            std::fprintf(
                stderr, "runServer answered %d; last replies:\n%s\n", status,
                out.str().substr(out.str().size() > 2000 ? out.str().size() - 2000 : 0).c_str());
            std::abort();
        }
        // No request of the input can replace or drop the model.
        if (state.getParsedSystem() == nullptr) {
            std::fprintf(stderr, "the model did not load:\n%s\n", out.str().c_str());
            std::abort();
        }
        // As the program does at answer 0: before the process-wide tables go.
        state.tearDown();
    }
    return 0;
}

} // namespace

// Deep input reaches walks that recurse once per tree level: each input runs
// on a stack sized for trees at their bounds, as in the server.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return base::runWithStack(ZELK::WALK_STACK_BYTES, [&] { return fuzzOne(data, size); });
}
