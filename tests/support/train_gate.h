#ifndef TESTS_SUPPORT_TRAIN_GATE_H
#define TESTS_SUPPORT_TRAIN_GATE_H

// A train gate in the textual model language, for the liveness tests and
// benchmarks: n trains T1..Tn approach (at least 3 before crossing, at most
// 5), cross (leaving after at least 3, at most 5) and may stay far away for
// ever; the gate G counts the trains inside and goes down within 1 after the
// first arrives. The same model in two layouts of its text.

#include <string>

namespace train_gate {

enum class Layout {
    // One declaration per line.
    Spread,
    // The declarations of a process on its first line.
    Compact,
};

namespace detail {

inline const char* trainEdges() {
    return "trans Far -> Appr { sync appr!; assign x = 0; },\n"
           "        Appr -> Cross { guard x >= 3; assign x = 0; },\n"
           "        Cross -> Far { guard x >= 3; sync leave!; };";
}

inline const char* gateEdges() {
    return "trans Up -> Lowering { sync appr?; assign inside = inside + 1, y = 0; },\n"
           "        Lowering -> Down { guard y >= 1; },\n"
           "        Lowering -> Lowering { sync appr?; assign inside = inside + 1; },\n"
           "        Down -> Down { sync appr?; assign inside = inside + 1; },\n"
           "        Down -> Down { guard inside > 1; sync leave?; "
           "assign inside = inside - 1; },\n"
           "        Down -> Up { guard inside == 1; sync leave?; assign inside = 0; };";
}

inline std::string spread(int n) {
    return "chan appr, leave;\n"
           "int[0," +
           std::to_string(n) +
           "] inside;\n"
           "process Train() {\n"
           "  clock x;\n"
           "  state Far, Appr { x <= 5 }, Cross { x <= 5 };\n"
           "  init Far;\n"
           "  " +
           trainEdges() +
           "\n}\n"
           "process Gate() {\n"
           "  clock y;\n"
           "  state Up, Lowering { y <= 1 }, Down;\n"
           "  init Up;\n"
           "  " +
           gateEdges() + "\n}\n";
}

inline std::string compact(int n) {
    return "chan appr, leave; int[0," + std::to_string(n) +
           "] inside;\n"
           "process Train() { clock x; state Far, Appr { x <= 5 }, Cross { x <= 5 };\n"
           "  init Far;\n"
           "  " +
           trainEdges() +
           " }\n"
           "process Gate() { clock y; state Up, Lowering { y <= 1 }, Down; init Up;\n"
           "  " +
           gateEdges() + " }\n";
}

} // namespace detail

// The model text with n trains.
inline std::string text(int n, Layout layout = Layout::Spread) {
    std::string text =
        (layout == Layout::Spread ? detail::spread(n) : detail::compact(n)) + "G = Gate();\n";
    std::string system = "system G";
    for (int i = 1; i <= n; ++i) {
        text += "T" + std::to_string(i) + " = Train();\n";
        system += ", T" + std::to_string(i);
    }
    return text + system + ";\n";
}

} // namespace train_gate

#endif
