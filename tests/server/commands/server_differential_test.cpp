// Differential test of the simulation commands: random small closed models
// are loaded into the server program, and a client explores them breadth
// first with "getTransitions" and "getSuccessor" while the same model, built
// here in the test, is stepped with the engine's own transition, successor
// and delay stages. The server must offer the same transitions in the same
// order, with the same narrowed states, and compute the same successors; a
// reordered tuple gives the same successor, and a tuple that is no transition
// is answered "ok" "." or refused with an error reply.
#include "server_client.h"
#include "tests/support/runtime_model.h"
#include "tests/support/xml_escape.h"

#include "engine/step/delay_filter.h"
#include "engine/step/successor_filter.h"
#include "engine/step/transition_filter.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "runtime/model/const_edge_array.h"
#include "runtime/model/edge.h"
#include "runtime/model/process.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- Random models ---------------------------------------------------------

// A closed network of one to three processes over one or two clocks, two
// integers bounded to 0..3 and one channel.
class ModelMaker {
  public:
    // Seeding the Mersenne Twister fixes the whole sequence of draws, so the same seed always
    // yields the same model text; the test passes 1000 + m, so a failing model can be rebuilt from
    // its number.
    explicit ModelMaker(unsigned seed) : random(seed) {}

    // The clocks are chosen first because clock() and makeGuard read `clocks`. The declaration
    // then reads "clock x;" or "clock x, y;", and the test searches for the second text to count
    // two-clock models. Processes are named P0 to P2, each gets its own template, and the system
    // line lists them in that order.
    std::string make() {
        clocks =
            pick(1, 2) == 1 ? std::vector<std::string>{"x"} : std::vector<std::string>{"x", "y"};
        std::string xml = "<nta>\n  <declaration>clock " + join(clocks) +
                          "; int[0,3] a; int[0,3] b = 1; chan c;</declaration>\n";
        const int processes = pick(1, 3);
        std::vector<std::string> names;
        for (int p = 0; p < processes; ++p) {
            names.push_back("P" + std::to_string(p));
            xml += makeTemplate(names.back());
        }
        xml += "  <system>system " + join(names) + ";</system>\n</nta>\n";
        return xml;
    }

  private:
    // Both bounds are inclusive. A fresh distribution is built on each call but draws from the
    // shared engine, so adding, removing or reordering any call changes every later draw and every
    // model after it for the same seed.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
    // True with probability percent/100: chance(60) holds for draws 1 to 60 of 1 to 100.
    bool chance(int percent) { return pick(1, 100) <= percent; }
    // Picks uniformly among the declared clocks. It needs make() to have filled `clocks`, since an
    // empty vector would make the high bound -1.
    const std::string& clock() {
        return clocks[static_cast<size_t>(pick(0, int(clocks.size()) - 1))];
    }

    // Puts ", " before every part but the first. An empty vector gives an empty string, and
    // makeUpdate relies on that to leave out the assignment label.
    static std::string join(const std::vector<std::string>& parts) {
        std::string out;
        for (const std::string& part : parts) {
            out += (out.empty() ? "" : ", ") + part;
        }
        return out;
    }

    // The label text is escaped because guards and invariants contain "<" and ">", which would
    // otherwise break the XML. `kind` is inserted as given.
    std::string label(const char* kind, const std::string& text) {
        return "<label kind=\"" + std::string(kind) + "\">" + xml_escape::escaped(text) +
               "</label>";
    }

    // Builds up to three conjuncts joined by " && ", for example "x <= 3 && a + b < 4". It may
    // return an empty string, in which case the edge gets no guard label.
    std::string makeGuard() {
        static const char* const clockOps[] = {"<", "<=", ">", ">=", "=="};
        static const char* const dataGuards[] = {"a == 0", "a != 1", "b >= a", "a + b < 4",
                                                 "b == 2"};
        std::vector<std::string> parts;
        if (chance(60)) {
            parts.push_back(clock() + " " + clockOps[pick(0, 4)] + " " +
                            std::to_string(pick(0, 4)));
        }
        // chance(25) is evaluated before the size test, so the number of draws does not depend on
        // how many clocks there are. The difference constraint itself only appears when both x and
        // y are declared.
        if (chance(25) && clocks.size() == 2) {
            parts.push_back("x - y " + std::string(pick(0, 1) ? "<= " : "> ") +
                            std::to_string(pick(-2, 2)));
        }
        if (chance(40)) {
            parts.push_back(dataGuards[pick(0, 4)]);
        }
        std::string out;
        for (const std::string& part : parts) {
            out += (out.empty() ? "" : " && ") + part;
        }
        return out;
    }

    // Gives an optional clock reset and an optional data update, joined by ", ". When neither is
    // drawn the result is empty.
    std::string makeUpdate() {
        static const char* const dataUpdates[] = {"a = (a + 1) % 4", "b = a", "a = 0",
                                                  "b = (b + a) % 4", "b = b + 1"};
        std::vector<std::string> parts;
        if (chance(45)) {
            parts.push_back(clock() + " = 0");
        }
        if (chance(50)) {
            parts.push_back(dataUpdates[pick(0, 4)]);
        }
        return join(parts);
    }

    // Location ids carry the process name, for example "P1l2", so they stay distinct across
    // templates, while the names l0, l1 and so on repeat. The initial location is always l0, and
    // only l > 0 may be committed, so the initial location is never committed. Each template gets
    // at least one edge. Sources and targets are drawn independently, so self loops occur. A sync
    // draw of 1 sends on c, 2 receives, and 0 or 3 gives no synchronisation.
    std::string makeTemplate(const std::string& name) {
        const int locations = pick(1, 3);
        std::string xml = "  <template>\n    <name>" + name + "</name>\n";
        for (int l = 0; l < locations; ++l) {
            xml += "    <location id=\"" + name + "l" + std::to_string(l) + "\"><name>l" +
                   std::to_string(l) + "</name>";
            if (chance(40)) {
                xml += label("invariant", clock() + " <= " + std::to_string(pick(2, 5)));
            }
            if (l > 0 && chance(12)) {
                xml += "<committed/>";
            }
            xml += "</location>\n";
        }
        xml += "    <init ref=\"" + name + "l0\"/>\n";
        const int edges = pick(1, 4);
        for (int e = 0; e < edges; ++e) {
            xml += "    <transition><source ref=\"" + name + "l" +
                   std::to_string(pick(0, locations - 1)) + "\"/><target ref=\"" + name + "l" +
                   std::to_string(pick(0, locations - 1)) + "\"/>";
            std::string guard = makeGuard();
            if (!guard.empty()) {
                xml += label("guard", guard);
            }
            int sync = pick(0, 3);
            if (sync == 1) {
                xml += label("synchronisation", "c!");
            } else if (sync == 2) {
                xml += label("synchronisation", "c?");
            }
            std::string update = makeUpdate();
            if (!update.empty()) {
                xml += label("assignment", update);
            }
            xml += "</transition>\n";
        }
        return xml + "  </template>\n";
    }

    std::mt19937 random;
    std::vector<std::string> clocks;
};

// ---- The engine's side -----------------------------------------------------

using Pair = std::pair<GlobalState*, ConstEdgeArray>;
using EdgeLine = std::pair<int, int>; // process, edge number from 1

// Keeps a copy of each pair it is given and always returns true. The states inside the pairs are
// left for the collector's user to keep or give back.
class CollectPairs : public pipeline::PureSink<Pair> {
  public:
    bool put(Pair* pair) override {
        items.push_back(*pair);
        return true;
    }
    std::vector<Pair> items;
};

// Collects the state pointers the delay stage emits, unchanged. Whoever reads `items` takes them
// over.
class CollectStates : public pipeline::PureSink<GlobalState> {
  public:
    bool put(GlobalState* state) override {
        items.push_back(state);
        return true;
    }
    std::vector<GlobalState*> items;
};

// The state in protocol text. The same string is compared with the server's reply, used as the key
// in the set of visited states, and sent back to the server as a request.
std::string stateText(const GlobalState* state) {
    std::ostringstream out;
    state->writeProtocol(out, false);
    return out.str();
}

// Walks the null-terminated edge array and turns each edge's 0-based index into the 1-based number
// the protocol uses: index 2 of process 1 becomes (1, 3).
std::vector<EdgeLine> edgeLines(const ConstEdgeArray& tuple) {
    std::vector<EdgeLine> lines;
    for (Edge* const* edge = tuple.get(); *edge != nullptr; ++edge) {
        lines.emplace_back((*edge)->process, (*edge)->index + 1);
    }
    return lines;
}

// The stages over the System of the test's own copy of the model.
class Engine {
  public:
    // The System is not owned; it belongs to the RuntimeModel the test builds.
    explicit Engine(System* system) : system(system) {}

    // The initial state delayed, or null when its invariants fail.
    GlobalState* initialState() { return delay(system->getInitialState()); }

    // The enabled transitions of the state in the transition filter's order,
    // each state narrowed by its clock guards; the tuples whose guards fail
    // are listed in `discrete` too (with those that hold).
    std::vector<Pair> transitions(const GlobalState* state, std::vector<ConstEdgeArray>& discrete) {
        // A new filter is built for every call. It is given a clone, so the caller's state stays
        // as it was. Every tuple the filter emits is recorded in `discrete`. Each edge's clock
        // guard is then applied to the pair's state in turn, stopping at the first that fails. A
        // failed pair's state is given back at once, and the caller must give back the states of
        // the pairs returned.
        std::unique_ptr<NewTransitionFilter> filter(createNewTransitionFilter());
        CollectPairs collect;
        filter->setSink(&collect);
        settings::send(*filter, settings::SYSTEM, system);
        filter->activate();
        filter->put(state->clone());
        filter->deactivate();
        std::vector<Pair> enabled;
        for (Pair& pair : collect.items) {
            discrete.push_back(pair.second);
            bool holds = true;
            for (Edge* const* edge = pair.second.get(); holds && *edge != nullptr; ++edge) {
                holds = (*edge)->applyClockGuard(pair.first);
            }
            if (holds) {
                enabled.push_back(pair);
            } else {
                pair.first->giveBack();
            }
        }
        return enabled;
    }

    // Delay, the transition, delay: the successor, or null.
    GlobalState* successor(const GlobalState* state, const ConstEdgeArray& tuple) {
        // The state is delayed before the transition as well as after it, matching delay,
        // transition, delay. Cloning first leaves the caller's state untouched, and if the delay
        // yields nothing there is no successor.
        GlobalState* delayed = delay(state->clone());
        if (delayed == nullptr) {
            return nullptr;
        }
        std::unique_ptr<NewSuccessorFilter> filter(createNewSuccessorFilter());
        CollectPairs collect;
        filter->setSink(&collect);
        settings::send(*filter, settings::SYSTEM, system);
        filter->activate();
        // The pair lives on the stack and is passed by pointer. Only the first collected pair is
        // used, and its state goes through the delay stage once more.
        Pair pair(delayed, tuple);
        filter->put(&pair);
        filter->deactivate();
        return collect.items.empty() ? nullptr : delay(collect.items.front().first);
    }

  private:
    // The delay stage on a state it takes over: the result or null.
    GlobalState* delay(GlobalState* state) {
        // Takes over `state`: the delay stage receives it, and the result is either the first
        // state the stage emits or null when it emits none.
        std::unique_ptr<DelayFilter> filter(createDelayFilter());
        CollectStates collect;
        filter->setSink(&collect);
        settings::send(*filter, settings::SYSTEM, system);
        filter->activate();
        filter->put(state);
        filter->deactivate();
        return collect.items.empty() ? nullptr : collect.items.front();
    }

    System* system;
};

// ---- The server's side -----------------------------------------------------

struct Transition {
    // The state lines as the server sent them, ending with ".", ready to compare with stateText or
    // to send back.
    std::string state;
    std::vector<EdgeLine> edges;
};

// The answer to "getSuccessor".
struct Successor {
    // Set when the reply began with "error". The message is stored in Client::refusal.
    bool refused = false; // an error reply
    // With `refused` false, an empty string means the server answered "ok" ".".
    std::string state;    // empty when there is none
};

// A count line, then one line for the process and one for the edge number per edge: {(0,3),(1,1)}
// gives "2\n0\n3\n1\n1\n". The same text labels failure messages.
std::string edgeRequest(const std::vector<EdgeLine>& edges) {
    std::string text = std::to_string(edges.size()) + "\n";
    for (const EdgeLine& edge : edges) {
        text += std::to_string(edge.first) + "\n" + std::to_string(edge.second) + "\n";
    }
    return text;
}

// A client of the server program that speaks the simulation commands with
// zones in full form; a reply out of shape throws.
class Client {
  public:
    // The server greets with "ok" "." before taking commands. zoneFormat 0 asks for the full form,
    // so served states can be compared with the engine's protocol text.
    Client() : server(serverProgram()) {
        expect("ok");
        expect(".");
        server.send("setOptions\nzoneFormat 0\n.\n");
        expect("ok");
        expect(".");
    }

    // Loads the model; its report must hold no entry.
    void load(const std::string& xml) {
        // After "ok" ".", the report is skipped up to the first two "." lines in a row. Its
        // entries are not examined here.
        server.send("newXMLSystem2\n" + xml + ".\n");
        expect("ok");
        expect(".");
        std::string previous;
        for (;;) {
            std::string next = line();
            if (previous == "." && next == ".") {
                return;
            }
            previous = next;
        }
    }

    // The initial state, empty when its invariants fail.
    std::string initialState() {
        // A "." straight after "ok" means there is no initial state. Otherwise that line is the
        // first line of the state.
        server.send("getInitialState\n");
        expect("ok");
        std::string first = line();
        return first == "." ? "" : readState(first);
    }

    std::vector<Transition> transitions(const std::string& state, int& deadlockedParts) {
        // The state text already ends in "." lines, so it is sent as it is. Each reply entry is a
        // state followed by edge lines and "."; an entry with no edge lines is a deadlocked part,
        // which is counted rather than listed. A lone "." where a state would start ends the
        // reply.
        server.send("getTransitions\n" + state);
        expect("ok");
        std::vector<Transition> list;
        deadlockedParts = 0;
        for (std::string first = line(); first != "."; first = line()) {
            Transition transition{readState(first), {}};
            for (std::string edge = line(); edge != "."; edge = line()) {
                std::istringstream fields(edge);
                EdgeLine parsed;
                // Here each edge comes as "process edge" on one line, unlike the two lines per
                // edge of a request.
                if (!(fields >> parsed.first >> parsed.second)) {
                    throw std::runtime_error("bad edge line: " + edge);
                }
                transition.edges.push_back(parsed);
            }
            if (transition.edges.empty()) {
                ++deadlockedParts;
            } else {
                list.push_back(transition);
            }
        }
        return list;
    }

    Successor successor(const std::string& state, const std::vector<EdgeLine>& edges) {
        // Three reply shapes are told apart: "error", message, "." is a refusal; "ok" "." means no
        // successor; and "ok", state lines, "." is a successor.
        server.send("getSuccessor\n" + state + edgeRequest(edges) + ".\n");
        Successor answer;
        std::string first = line();
        if (first == "error") {
            answer.refused = true;
            // The message is kept on the client so that callers can print it beside a failed
            // expectation.
            refusal = line();
            expect(".");
            return answer;
        }
        if (first != "ok") {
            throw std::runtime_error("getSuccessor answered " + first);
        }
        std::string next = line();
        if (next != ".") {
            answer.state = readState(next);
            expect(".");
        }
        return answer;
    }

    // The message of the last refusal.
    std::string refusal;

  private:
    // Throws when no line can be read, which ends the conversation for the current model through
    // the test's catch.
    std::string line() {
        std::string text;
        if (!server.readLine(text)) {
            throw std::runtime_error("no reply line; got: " + text);
        }
        return text;
    }
    void expect(const std::string& wanted) {
        std::string got = line();
        if (got != wanted) {
            throw std::runtime_error("expected \"" + wanted + "\", got \"" + got + "\"");
        }
    }
    // Locations, constraint groups, integers, each part ending with ".".
    std::string readState(const std::string& first) {
        // Rebuilds the three parts with "\n" after every line so the text equals stateText's
        // output and can be resent. The constraint part is read as groups of four lines: the one
        // that was read plus three more.
        std::string text;
        for (std::string l = first; l != "."; l = line()) {
            text += l + "\n";
        }
        text += ".\n";
        for (std::string l = line(); l != "."; l = line()) {
            text += l + "\n";
            for (int k = 0; k < 3; ++k) {
                text += line() + "\n";
            }
        }
        text += ".\n";
        for (std::string l = line(); l != "."; l = line()) {
            text += l + "\n";
        }
        return text + ".\n";
    }

    ServerClient server;
};

// ---- The exploration ---------------------------------------------------------

constexpr int MODELS = 40;
// The number of steps from the initial state; a successor at a greater depth is compared but not
// explored.
constexpr int MAX_DEPTH = 6;
// Caps the set of visited states for one model, the initial state included. Past the cap, states
// are still checked but no longer queued.
constexpr std::size_t MAX_NODES = 40;

// Summed over all models. At the end each counter must exceed a bound, which shows that every kind
// of comparison actually ran.
struct Counters {
    int transitions = 0;
    int successors = 0;
    int noSuccessor = 0;
    int permutations = 0;
    int otherTuples = 0;
    int refusedTuples = 0;
    int deadlockedParts = 0;
    int twoClockModels = 0;
    int synchronisations = 0;
};

// Sorts by process, then edge number, so the same edges in any order give the same key.
std::vector<EdgeLine> sorted(std::vector<EdgeLine> edges) {
    std::sort(edges.begin(), edges.end());
    return edges;
}

class Exploration {
  public:
    // The engine and `system` both point into the test's own model. The exploration draws from its
    // own generator, seeded apart from the model's.
    Exploration(Client& client, RuntimeModel& model, unsigned seed, Counters& counters)
        : client(client), engine(model.system.get()), system(model.system.get()), random(seed),
          counters(counters) {}

    // Gives back the states still queued when run() returns early after a fatal failure.
    ~Exploration() {
        for (Node& node : queue) {
            node.state->giveBack();
        }
    }

    // Compares the initial states first, and stops if neither side has one. Then it explores
    // breadth first, keyed by state text. An ASSERT inside expand only leaves expand, so the loop
    // checks for a fatal failure after each node.
    void run() {
        GlobalState* initial = engine.initialState();
        const std::string served = client.initialState();
        ASSERT_EQ(initial == nullptr ? "" : stateText(initial), served);
        if (initial == nullptr) {
            return;
        }
        seen.insert(served);
        queue.push_back({initial, served, 0});
        while (!queue.empty()) {
            // The node is copied before pop_front, because expand and giveBack need it after the
            // queue has dropped it.
            Node node = queue.front();
            queue.pop_front();
            expand(node);
            node.state->giveBack();
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }

  private:
    struct Node {
        GlobalState* state;
        std::string text;
        int depth;
    };

    void expand(const Node& node) {
        SCOPED_TRACE("state:\n" + node.text);
        std::vector<ConstEdgeArray> discrete;
        // The engine's states are turned into text and given back at once, so only strings are
        // kept for comparison.
        std::vector<Pair> expected = engine.transitions(node.state, discrete);
        int deadlocked = 0;
        const std::vector<Transition> served = client.transitions(node.text, deadlocked);
        counters.deadlockedParts += deadlocked;
        std::vector<std::string> expectedText;
        for (Pair& pair : expected) {
            expectedText.push_back(stateText(pair.first));
            pair.first->giveBack();
        }
        // A differing count stops this node's checks, since comparing by index would pair the
        // wrong transitions. The message adds the number of enumerated tuples and the first served
        // edge.
        ASSERT_EQ(expected.size(), served.size())
            << "transition count; enumerated " << discrete.size() << "; served first "
            << (served.empty() ? std::string("-")
                               : std::to_string(served[0].edges[0].first) + " " +
                                     std::to_string(served[0].edges[0].second));
        for (std::size_t t = 0; t < served.size(); ++t) {
            EXPECT_EQ(edgeLines(expected[t].second), served[t].edges) << "transition " << t;
            EXPECT_EQ(expectedText[t], served[t].state) << "transition " << t;
            ++counters.transitions;
            // A tuple of more than one edge is counted as a synchronisation.
            counters.synchronisations += served[t].edges.size() > 1;
        }
        // Every enumerated tuple is checked, including those whose clock guards fail; these
        // produce the no-successor cases.
        for (const ConstEdgeArray& tuple : discrete) {
            checkSuccessor(node, tuple);
        }
        checkOtherTuples(node, discrete);
    }

    // The tuple as sent and reordered: the engine's successor.
    void checkSuccessor(const Node& node, const ConstEdgeArray& tuple) {
        // For tuples of more than one edge, the reversed order must give the same successor and
        // must not be refused. A successor is queued only while the depth and node limits allow it
        // and its text is new. `seen.insert` comes last in the condition, so a state is recorded
        // only when it is also queued. Every state that is not queued is given back.
        const std::vector<EdgeLine> edges = edgeLines(tuple);
        GlobalState* next = engine.successor(node.state, tuple);
        const std::string expected = next == nullptr ? "" : stateText(next);
        const Successor served = client.successor(node.text, edges);
        EXPECT_FALSE(served.refused) << client.refusal;
        EXPECT_EQ(expected, served.state) << "successor by " << edgeRequest(edges);
        if (next == nullptr) {
            ++counters.noSuccessor;
        } else {
            ++counters.successors;
        }
        if (edges.size() > 1) {
            std::vector<EdgeLine> reordered(edges.rbegin(), edges.rend());
            const Successor again = client.successor(node.text, reordered);
            EXPECT_FALSE(again.refused) << client.refusal;
            EXPECT_EQ(expected, again.state) << "successor by " << edgeRequest(reordered);
            ++counters.permutations;
        }
        if (next != nullptr && node.depth + 1 <= MAX_DEPTH && seen.size() < MAX_NODES &&
            seen.insert(expected).second) {
            queue.push_back({next, expected, node.depth + 1});
        } else if (next != nullptr) {
            next->giveBack();
        }
    }

    // Random tuples of valid edge lines: those that are a transition in
    // another order give its successor, the others "ok" "." or a refusal.
    void checkOtherTuples(const Node& node, const std::vector<ConstEdgeArray>& discrete) {
        // The map is keyed by sorted edge lines, so a random tuple in any order finds its
        // transition. Tuples whose guards fail are included, so a match can still give no
        // successor.
        std::map<std::vector<EdgeLine>, ConstEdgeArray> transitions;
        for (const ConstEdgeArray& tuple : discrete) {
            transitions.emplace(sorted(edgeLines(tuple)), tuple);
        }
        const int processes = system->getProcessCount();
        for (int k = 0; k < 3; ++k) {
            // Three random tuples per state, of one to `processes` edges. A process may appear
            // twice, and edge numbers lie in 1..count.
            const int n = pick(1, processes);
            std::vector<EdgeLine> edges;
            for (int e = 0; e < n; ++e) {
                const int p = pick(0, processes - 1);
                // count is at least 1, because every template gets one to four edges, so pick(1,
                // count) has a valid range.
                const int count = static_cast<int>(system->getProcess(p)->getEdges().size());
                edges.emplace_back(p, pick(1, count));
            }
            const Successor served = client.successor(node.text, edges);
            auto match = transitions.find(sorted(edges));
            if (match != transitions.end()) {
                EXPECT_FALSE(served.refused) << client.refusal;
                GlobalState* next = engine.successor(node.state, match->second);
                EXPECT_EQ(next == nullptr ? "" : stateText(next), served.state)
                    << "successor by " << edgeRequest(edges);
                if (next != nullptr) {
                    next->giveBack();
                }
                ++counters.permutations;
            } else {
                // Any tuple that matches no enumerated tuple must yield no state. If it is
                // refused, the refusal must carry exactly this message.
                EXPECT_EQ("", served.state) << "a successor by " << edgeRequest(edges);
                if (served.refused) {
                    EXPECT_EQ("Not a transition of the current system", client.refusal);
                    ++counters.refusedTuples;
                }
                ++counters.otherTuples;
            }
        }
    }

    // Draws from the exploration's own generator, so the random tuples do not shift the model
    // generator's sequence.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }

    Client& client;
    Engine engine;
    System* system;
    std::mt19937 random;
    Counters& counters;
    std::deque<Node> queue;
    std::set<std::string> seen;
};

// One server connection serves all models in turn. Each model is built from the same XML both here
// and in the server. Any exception from the conversation becomes a failure, and a fatal failure
// ends the loop.
TEST(ServerDifferential, RandomModelsExploredThroughTheServerAndTheStages) {
    Client client;
    Counters counters;
    for (int m = 0; m < MODELS; ++m) {
        ModelMaker maker(1000u + static_cast<unsigned>(m));
        const std::string xml = maker.make();
        SCOPED_TRACE("model " + std::to_string(m) + ":\n" + xml);
        std::unique_ptr<RuntimeModel> model;
        ASSERT_NO_THROW(model = RuntimeModel::fromXml(xml));
        // As activating a model does before it is explored.
        model->system->analyseProcesses();
        // Counted from the declaration text that make() writes for two clocks.
        counters.twoClockModels += xml.find("clock x, y;") != std::string::npos;
        try {
            client.load(xml);
            Exploration(client, *model, 77u + static_cast<unsigned>(m), counters).run();
        } catch (const std::exception& e) {
            FAIL() << "conversation broke: " << e.what();
        }
        if (HasFatalFailure()) {
            return;
        }
    }
    // Every kind of comparison ran.
    EXPECT_GT(counters.transitions, 100);
    EXPECT_GT(counters.successors, 100);
    EXPECT_GT(counters.noSuccessor, 0);
    EXPECT_GT(counters.permutations, 0);
    EXPECT_GT(counters.otherTuples, 20);
    EXPECT_GT(counters.refusedTuples, 0);
    EXPECT_GT(counters.deadlockedParts, 0);
    EXPECT_GT(counters.twoClockModels, 0);
    EXPECT_GT(counters.synchronisations, 0);
    std::printf("transitions %d, successors %d (+%d none), reordered %d, other tuples %d "
                "(%d refused), deadlocked parts %d\n",
                counters.transitions, counters.successors, counters.noSuccessor,
                counters.permutations, counters.otherTuples, counters.refusedTuples,
                counters.deadlockedParts);
}

} // namespace
