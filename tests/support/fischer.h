#ifndef TESTS_SUPPORT_FISCHER_H
#define TESTS_SUPPORT_FISCHER_H

// Fischer's mutual exclusion in the textual model language, for tests and
// benchmarks that load it from text: n processes P1..Pn over a shared id; a
// process may write its id only while id is 0, must write it within K of
// seeing it free, and enters cs after waiting for the guard (x > K, the
// correct bound) with id still its own.
//
//   fischer::text({3});                       // P(const int pid), K = 2
//   fischer::text({6, 10, "x > K", true, fischer::Layout::ProcessPerInstance});

#include <string>

namespace fischer {

enum class Layout {
    // One template P(const int pid) and instances Pi = P(i).
    Template,
    // One process Pi() per instance with its id written out.
    ProcessPerInstance,
};

struct Options {
    int processes;
    int k = 2;
    // The guard on wait -> cs besides id == pid.
    std::string enterGuard = "x > K";
    // Whether req -> wait is also guarded by x <= K.
    bool writeGuard = false;
    Layout layout = Layout::Template;
};

namespace detail {

// The edges of one process, pid being its id as text.
inline std::string edges(const Options& o, const std::string& pid) {
    return "trans A -> req { guard id == 0; assign x = 0; },\n"
           "        req -> wait { " +
           std::string(o.writeGuard ? "guard x <= K; " : "") + "assign x = 0, id = " + pid +
           "; },\n"
           "        wait -> req { guard id == 0; assign x = 0; },\n"
           "        wait -> cs { guard " +
           o.enterGuard + " && id == " + pid +
           "; },\n"
           "        cs -> A { assign id = 0; };";
}

inline std::string systemLine(int n) {
    std::string system = "system ";
    for (int i = 1; i <= n; ++i) {
        system += (i > 1 ? ", P" : "P") + std::to_string(i);
    }
    return system + ";\n";
}

inline std::string templateText(const Options& o) {
    std::string text = "int[0," + std::to_string(o.processes) +
                       "] id;\nconst int K = " + std::to_string(o.k) +
                       ";\n"
                       "process P(const int pid) {\n"
                       "  clock x;\n"
                       "  state A, req { x <= K }, wait, cs;\n"
                       "  init A;\n"
                       "  " +
                       edges(o, "pid") + "\n}\n";
    for (int i = 1; i <= o.processes; ++i) {
        text += "P" + std::to_string(i) + " = P(" + std::to_string(i) + ");\n";
    }
    return text + systemLine(o.processes);
}

inline std::string perInstanceText(const Options& o) {
    std::string text = "const int K = " + std::to_string(o.k) + "; int id;\n";
    for (int p = 1; p <= o.processes; ++p) {
        const std::string i = std::to_string(p);
        text += "process P" + i +
                "() { clock x; state A, req { x <= K }, wait, cs; init A;\n"
                "  " +
                edges(o, i) + " }\n";
    }
    return text + systemLine(o.processes);
}

} // namespace detail

// The model text.
inline std::string text(const Options& options) {
    return options.layout == Layout::Template ? detail::templateText(options)
                                              : detail::perInstanceText(options);
}

} // namespace fischer

#endif
