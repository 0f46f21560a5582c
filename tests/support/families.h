#ifndef TESTS_SUPPORT_FAMILIES_H
#define TESTS_SUPPORT_FAMILIES_H

// Four scalable model families as XML model documents, for benchmarks and
// for tests of known verdicts: Fischer's mutual exclusion, a bus with
// collision detection (CSMA/CD), a train gate with a queueing controller and
// a critical region guarded by a cyclic arbiter. Each family comes with the
// queries that hold on every instance: its safety property, a leads-to, and
// freedom from deadlock.
//
//   const families::Family f = families::fischer(5);
//   loadXmlModelText(f.xml.c_str(), ...);  // then check f.safety, f.leadsTo

#include "tests/support/xml_escape.h"

#include <string>
#include <utility>
#include <vector>

namespace families {

struct Family {
    std::string name;
    std::string xml;
    // An A[] query that holds (mutual exclusion or a safety property).
    std::string safety;
    // A leads-to query that holds.
    std::string leadsTo;
    // Every instance is free of deadlocks.
    std::string noDeadlock = "A[] not deadlock";
    // An E<> query that holds: the places the safety query is about are
    // reached.
    std::string reachable;
    // An E<> query that fails: the safety property's violation.
    std::string violation;
};

namespace detail {

using xml_escape::escaped;

struct Location {
    std::string name;
    std::string invariant;
    // "urgent", "committed" or empty.
    std::string kind;
};

struct Edge {
    std::string source;
    std::string target;
    std::string guard;
    std::string sync;
    std::string assign;
};

// One template of a document; locations are named by their names, the
// first location is the initial one.
struct Template {
    std::string name;
    std::string parameter;
    std::string declaration;
    std::vector<Location> locations;
    std::vector<Edge> edges;

    std::string xml() const {
        std::string out = "  <template>\n    <name>" + name + "</name>\n";
        if (!parameter.empty()) {
            out += "    <parameter>" + escaped(parameter) + "</parameter>\n";
        }
        if (!declaration.empty()) {
            out += "    <declaration>" + escaped(declaration) + "</declaration>\n";
        }
        for (const Location& l : locations) {
            out += "    <location id=\"" + l.name + "\"><name>" + l.name + "</name>";
            if (!l.invariant.empty()) {
                out += "<label kind=\"invariant\">" + escaped(l.invariant) + "</label>";
            }
            if (!l.kind.empty()) {
                out += "<" + l.kind + "/>";
            }
            out += "</location>\n";
        }
        out += "    <init ref=\"" + locations.front().name + "\"/>\n";
        for (const Edge& e : edges) {
            out += "    <transition><source ref=\"" + e.source + "\"/><target ref=\"" + e.target +
                   "\"/>";
            if (!e.guard.empty()) {
                out += "<label kind=\"guard\">" + escaped(e.guard) + "</label>";
            }
            if (!e.sync.empty()) {
                out += "<label kind=\"synchronisation\">" + escaped(e.sync) + "</label>";
            }
            if (!e.assign.empty()) {
                out += "<label kind=\"assignment\">" + escaped(e.assign) + "</label>";
            }
            out += "</transition>\n";
        }
        return out + "  </template>\n";
    }
};

// The document: global declaration, templates, and instances named
// prefix1..prefixN of the template, plus extra instances (name, call).
inline std::string document(const std::string& declaration, const std::vector<Template>& templates,
                            const std::vector<std::pair<std::string, std::string>>& instances) {
    std::string out = "<nta>\n  <declaration>" + escaped(declaration) + "</declaration>\n";
    for (const Template& t : templates) {
        out += t.xml();
    }
    std::string made;
    std::string system = "system ";
    for (size_t i = 0; i < instances.size(); ++i) {
        made += instances[i].first + " = " + instances[i].second + ";\n";
        system += (i > 0 ? ", " : "") + instances[i].first;
    }
    out += "  <instantiation>" + escaped(made) + "</instantiation>\n";
    return out + "  <system>" + system + ";</system>\n</nta>\n";
}

inline std::string number(int i) {
    return std::to_string(i);
}

} // namespace detail

// n processes P1..Pn; each may enter cs only after waiting longer than K
// since it wrote its id into the shared id, which it may write only within K
// of seeing it free.
inline Family fischer(int n) {
    using namespace detail;
    Template p{"P", "const int pid", "clock x;", {}, {}};
    p.locations = {{"A", "", ""}, {"req", "x <= K", ""}, {"wait", "", ""}, {"cs", "", ""}};
    p.edges = {{"A", "req", "id == 0", "", "x = 0"},
               {"req", "wait", "", "", "x = 0, id = pid"},
               {"wait", "req", "id == 0", "", "x = 0"},
               {"wait", "cs", "x > K && id == pid", "", ""},
               {"cs", "A", "", "", "id = 0"}};
    std::vector<std::pair<std::string, std::string>> instances;
    for (int i = 1; i <= n; ++i) {
        instances.emplace_back("P" + number(i), "P(" + number(i) + ")");
    }
    Family f;
    f.name = "fischer";
    f.xml = document("const int K = 2; int[0," + number(n) + "] id;", {p}, instances);
    f.safety = "A[] not (P1.cs and P2.cs)";
    f.leadsTo = "P1.req --> P1.wait";
    f.reachable = "E<> P1.cs";
    f.violation = "E<> P1.cs and P2.cs";
    return f;
}

// n stations S1..Sn on one bus. A station starts sending when the bus is
// idle; a second start within SIGMA of the first is a collision, which the
// bus announces to every station (broadcast cd); stations retry within
// 2 SIGMA, and a station that finds the bus busy backs off.
inline Family csmacd(int n) {
    using namespace detail;
    Template bus{"Bus", "", "clock y;", {}, {}};
    bus.locations = {{"Idle", "", ""}, {"Active", "", ""}, {"Collision", "y < SIGMA", ""}};
    bus.edges = {{"Idle", "Active", "", "begin?", "y = 0"},
                 {"Active", "Idle", "", "end?", "y = 0"},
                 {"Active", "Active", "y >= SIGMA", "busy!", ""},
                 {"Active", "Collision", "y < SIGMA", "begin?", "y = 0"},
                 {"Collision", "Idle", "y < SIGMA", "cd!", "y = 0"}};
    Template station{"Station", "", "clock x;", {}, {}};
    station.locations = {
        {"Wait", "", ""}, {"Start", "x <= LAMBDA", ""}, {"Retry", "x < 2 * SIGMA", ""}};
    station.edges = {{"Wait", "Start", "", "begin!", "x = 0"},
                     {"Wait", "Wait", "", "cd?", "x = 0"},
                     {"Wait", "Retry", "", "cd?", "x = 0"},
                     {"Wait", "Retry", "", "busy?", "x = 0"},
                     {"Start", "Wait", "x == LAMBDA", "end!", "x = 0"},
                     {"Start", "Retry", "", "cd?", "x = 0"},
                     {"Retry", "Start", "x < 2 * SIGMA", "begin!", "x = 0"},
                     {"Retry", "Retry", "", "busy?", "x = 0"},
                     {"Retry", "Retry", "", "cd?", "x = 0"}};
    std::vector<std::pair<std::string, std::string>> instances{{"B", "Bus()"}};
    for (int i = 1; i <= n; ++i) {
        instances.emplace_back("S" + number(i), "Station()");
    }
    Family f;
    f.name = "csmacd";
    f.xml = document("const int LAMBDA = 808; const int SIGMA = 26;\n"
                     "chan begin, end, busy; broadcast chan cd;",
                     {bus, station}, instances);
    f.safety = "A[] not (B.Active and S1.Start and S2.Start)";
    f.leadsTo = "B.Collision --> B.Idle";
    f.reachable = "E<> B.Collision and S1.Start and S2.Start";
    f.violation = "E<> B.Active and S1.Start and S2.Start";
    return f;
}

// n trains T1..Tn and a controller G that queues the approaching trains:
// the train at the front may cross, every later one is stopped and let go
// in queue order once the bridge is free.
inline Family trainGate(int n) {
    using namespace detail;
    Template train{"Train", "const int id", "clock x;", {}, {}};
    train.locations = {{"Safe", "", ""},
                       {"Appr", "x <= 20", ""},
                       {"Stop", "", ""},
                       {"Start", "x <= 15", ""},
                       {"Cross", "x <= 5", ""}};
    train.edges = {{"Safe", "Appr", "", "appr[id]!", "x = 0"},
                   {"Appr", "Cross", "x >= 10", "", "x = 0"},
                   {"Appr", "Stop", "x <= 10", "stop[id]?", ""},
                   {"Stop", "Start", "", "go[id]?", "x = 0"},
                   {"Start", "Cross", "x >= 7", "", "x = 0"},
                   {"Cross", "Safe", "x >= 3", "leave[id]!", ""}};
    Template gate{"Gate", "", "", {}, {}};
    gate.declaration = "int[0,N - 1] list[N + 1];\n"
                       "int[0,N] len;\n"
                       "void enqueue(int e) { list[len] = e; len++; }\n"
                       "void dequeue() {\n"
                       "  int i = 0;\n"
                       "  len -= 1;\n"
                       "  while (i < len) { list[i] = list[i + 1]; i++; }\n"
                       "  list[i] = 0;\n"
                       "}\n"
                       "int front() { return list[0]; }\n"
                       "int tail() { return list[len - 1]; }";
    gate.locations = {{"Free", "", ""}, {"Occ", "", ""}, {"Told", "", "committed"}};
    for (int e = 0; e < n; ++e) {
        const std::string i = number(e);
        gate.edges.push_back({"Free", "Occ", "len > 0 && front() == " + i, "go[" + i + "]!", ""});
        gate.edges.push_back({"Free", "Occ", "len == 0", "appr[" + i + "]?", "enqueue(" + i + ")"});
        gate.edges.push_back({"Occ", "Told", "", "appr[" + i + "]?", "enqueue(" + i + ")"});
        gate.edges.push_back({"Told", "Occ", "tail() == " + i, "stop[" + i + "]!", ""});
        gate.edges.push_back({"Occ", "Free", "front() == " + i, "leave[" + i + "]?", "dequeue()"});
    }
    std::vector<std::pair<std::string, std::string>> instances{{"G", "Gate()"}};
    for (int i = 1; i <= n; ++i) {
        instances.emplace_back("T" + number(i), "Train(" + number(i - 1) + ")");
    }
    Family f;
    f.name = "traingate";
    f.xml = document("const int N = " + number(n) +
                         ";\nchan appr[N], stop[N], leave[N];\nurgent chan go[N];",
                     {train, gate}, instances);
    f.safety = "A[] not (T1.Cross and T2.Cross)";
    f.leadsTo = "T1.Appr --> T1.Cross";
    f.reachable = "E<> T1.Cross and T2.Stop";
    f.violation = "E<> T1.Cross and T2.Cross";
    return f;
}

// n processes P1..Pn that try for at most 3 time units to enter a critical
// region. An arbiter A owns the region; it lets in only the process whose
// turn it is and passes the turn on when the region is left, or after a
// time unit when nobody takes it.
inline Family criticalRegion(int n) {
    using namespace detail;
    Template arbiter{"Arbiter", "", "clock z;", {}, {}};
    arbiter.locations = {{"Free", "", ""}, {"Busy", "", ""}};
    arbiter.edges.push_back({"Free", "Free", "z >= 1", "", "z = 0, turn = turn % N + 1"});
    for (int i = 1; i <= n; ++i) {
        const std::string s = number(i);
        arbiter.edges.push_back({"Free", "Busy", "turn == " + s, "enter[" + s + "]?", ""});
        arbiter.edges.push_back(
            {"Busy", "Free", "", "exit[" + s + "]?", "z = 0, turn = turn % N + 1"});
    }
    Template process{"P", "const int pid", "clock x;", {}, {}};
    process.locations = {{"Idle", "", ""}, {"Try", "x <= 3", ""}, {"CS", "x <= 2", ""}};
    process.edges = {{"Idle", "Try", "", "", "x = 0"},
                     {"Try", "CS", "", "enter[pid]!", "x = 0"},
                     {"Try", "Idle", "x >= 3", "", ""},
                     {"CS", "Idle", "x >= 1", "exit[pid]!", ""}};
    std::vector<std::pair<std::string, std::string>> instances{{"A", "Arbiter()"}};
    for (int i = 1; i <= n; ++i) {
        instances.emplace_back("P" + number(i), "P(" + number(i) + ")");
    }
    Family f;
    f.name = "critical";
    f.xml = document("const int N = " + number(n) +
                         ";\nint[1,N] turn = 1;\nchan enter[N + 1], exit[N + 1];",
                     {arbiter, process}, instances);
    f.safety = "A[] not (P1.CS and P2.CS)";
    f.leadsTo = "P1.Try --> P1.Idle";
    f.reachable = "E<> P1.CS and P2.Try";
    f.violation = "E<> P1.CS and P2.CS";
    return f;
}

// The family of the given name ("fischer", "csmacd", "traingate",
// "critical") at size n.
inline Family byName(const std::string& name, int n) {
    if (name == "csmacd") {
        return csmacd(n);
    }
    if (name == "traingate") {
        return trainGate(n);
    }
    if (name == "critical") {
        return criticalRegion(n);
    }
    return fischer(n);
}

} // namespace families

#endif
