// The deadlock shortcut (no diagram where one transition's widened
// predecessor zone covers the zone) against the diagram computation it
// skips: on the reachable states of random models and of the model
// families, and on narrowed copies of them, the deadlocked diagram, the
// pieces that restricting a list yields (what getTransitions lists) and both
// evaluations agree with a helper that always builds the diagram.

#include "diagrams/cdd.h"
#include "engine/deadlock/deadlock_expr.h"
#include "engine/step/delay_filter.h"
#include "engine/step/successor_filter.h"
#include "engine/step/transition_filter.h"
#include "foundation/function_to_sink_adapter.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "runtime/model/clock_info.h"
#include "runtime/state/global_state.h"
#include "tests/support/families.h"
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

#include <deque>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A built model with the diagram package started over its clocks.
class ShortcutModel {
  public:
    explicit ShortcutModel(std::unique_ptr<RuntimeModel> built) : model(std::move(built)) {
        model->system->analyseProcesses();
        cdd::cddShutdownPackage();
        cdd::cddInitPackage(64, 10000, 10000);
        cdd::cddAddClocks(static_cast<int>(ClockInfo::size()));
    }
    ~ShortcutModel() {
        model.reset();
        cdd::cddShutdownPackage();
    }
    ShortcutModel(const ShortcutModel&) = delete;
    ShortcutModel& operator=(const ShortcutModel&) = delete;

    System& system() { return *model->system; }
    uint32_t statesOut() { return system().getBlockCount() - system().getFreeCount(); }

    std::unique_ptr<RuntimeModel> model;
};

// The state delayed where time may pass and cut to its invariants; null
// (released) when they fail.
GlobalState* delayed(GlobalState* s) {
    if (timeCanPass(s)) {
        s->delay();
    }
    if (!s->system->checkInvariants(s)) {
        s->giveBack();
        return nullptr;
    }
    return s;
}

// Collects the successors of one state through the engine's own transition
// and successor stages.
class Successors {
  public:
    explicit Successors(System& system) {
        transitions.setSink(&successors);
        successors.setSink(&collect);
        settings::send(transitions, settings::SYSTEM, &system);
        settings::send(successors, settings::SYSTEM, &system);
        transitions.activate();
        successors.activate();
    }
    // The delayed successors of s (the caller's); s is kept.
    std::vector<GlobalState*> of(GlobalState* s) {
        collect.found.clear();
        transitions.put(s->clone());
        std::vector<GlobalState*> out;
        for (GlobalState* t : collect.found) {
            if (GlobalState* d = delayed(t)) {
                out.push_back(d);
            }
        }
        return out;
    }

  private:
    class Collect : public pipeline::PureSink<TransitionItem> {
      public:
        bool put(TransitionItem* item) override {
            found.push_back(item->first);
            return true;
        }
        std::vector<GlobalState*> found;
    };
    NewTransitionFilter transitions;
    NewSuccessorFilter successors;
    Collect collect;
};

// Up to limit states reached breadth first from the delayed initial state
// (no inclusion test, no extrapolation: zones are exact).
std::vector<GlobalState*> explore(System& system, size_t limit) {
    Successors successors(system);
    std::vector<GlobalState*> reached;
    std::deque<GlobalState*> waiting;
    if (GlobalState* start = delayed(system.getInitialState())) {
        waiting.push_back(start);
    }
    while (!waiting.empty()) {
        GlobalState* s = waiting.front();
        waiting.pop_front();
        if (reached.size() >= limit) {
            s->giveBack();
            continue;
        }
        reached.push_back(s);
        for (GlobalState* t : successors.of(s)) {
            waiting.push_back(t);
        }
    }
    return reached;
}

std::vector<GlobalState*> restricted(const TCTLExpressionHandle& formula, GlobalState* s) {
    std::list<GlobalState*> list{s->clone()};
    formula->restrictStates(list);
    return {list.begin(), list.end()};
}

void releaseAll(std::vector<GlobalState*>& states) {
    for (GlobalState* s : states) {
        s->giveBack();
    }
    states.clear();
}

// The same pieces in the same order, zone by zone.
void expectSamePieces(std::vector<GlobalState*> fast, std::vector<GlobalState*> reference,
                      const char* what) {
    ASSERT_EQ(fast.size(), reference.size()) << what;
    for (size_t k = 0; k < fast.size(); ++k) {
        EXPECT_TRUE(fast[k]->equals(reference[k])) << what << " piece " << k;
    }
    releaseAll(fast);
    releaseAll(reference);
}

// Two helpers over one system, one with the shortcut and one without, and
// the formulas over each.
struct HelperPair {
    explicit HelperPair(System& system)
        : fast(new DeadlockHelper()), reference(new DeadlockHelper()) {
        for (DeadlockHelper* h : {fast.get(), reference.get()}) {
            settings::send(*h, settings::SYSTEM, &system);
            h->activate();
        }
        reference->setShortcut(false);
        fastAtom = TCTLExpressionHandle(new CDDDeadlockExpr(fast));
        referenceAtom = TCTLExpressionHandle(new CDDDeadlockExpr(reference));
        fastNegation = fastAtom->negate();
        referenceNegation = referenceAtom->negate();
    }

    // Compares every answer on s; s is kept.
    void compare(GlobalState* s) {
        const cdd::CddHandle a = fast->computeDeadlockZone(s);
        const cdd::CddHandle b = reference->computeDeadlockZone(s);
        EXPECT_EQ(a.ref(), b.ref()) << "the same diagram";
        EXPECT_EQ(fastAtom->evaluate(s), referenceAtom->evaluate(s));
        EXPECT_EQ(fastNegation->evaluate(s), referenceNegation->evaluate(s));
        expectSamePieces(restricted(fastAtom, s), restricted(referenceAtom, s), "deadlock");
        expectSamePieces(restricted(fastNegation, s), restricted(referenceNegation, s),
                         "not deadlock");
        deadlocked += a.ref() != cdd::cddFalse ? 1 : 0;
        ++compared;
    }

    DeadlockHelperHandle fast;
    DeadlockHelperHandle reference;
    TCTLExpressionHandle fastAtom;
    TCTLExpressionHandle referenceAtom;
    TCTLExpressionHandle fastNegation;
    TCTLExpressionHandle referenceNegation;
    int compared = 0;
    int deadlocked = 0;
};

// A narrowed clone of s: one random bound on one clock, or null when that
// empties the zone.
GlobalState* narrowed(GlobalState* s, std::mt19937& random) {
    const uint32_t dim = s->zone->dim;
    if (dim < 2) {
        return nullptr;
    }
    const int x = 1 + static_cast<int>(random() % (dim - 1));
    const int c = static_cast<int>(random() % 6);
    const bool upper = random() % 2 == 0;
    const Constraint bound = upper ? Constraint{x, 0, makeRawBound(c, random() % 2 == 0)}
                                   : Constraint{0, x, makeRawBound(-c, random() % 2 == 0)};
    GlobalState* n = s->clone();
    if (!region::constrain(n->zone, &bound, 1)) {
        n->giveBack();
        return nullptr;
    }
    return n;
}

// Compares on up to limit reachable states of the model and a narrowed copy
// of each; answers the helper pair's totals.
void compareOnModel(std::unique_ptr<RuntimeModel> built, size_t limit, std::mt19937& random,
                    DeadlockHelper::Counts& shortcutCounts, DeadlockHelper::Counts& referenceCounts,
                    int& compared, int& deadlocked) {
    ShortcutModel m(std::move(built));
    {
        HelperPair pair(m.system());
        std::vector<GlobalState*> states = explore(m.system(), limit);
        for (GlobalState* s : states) {
            pair.compare(s);
            if (GlobalState* n = narrowed(s, random)) {
                pair.compare(n);
                n->giveBack();
            }
        }
        releaseAll(states);
        shortcutCounts.shortcuts += pair.fast->getCounts().shortcuts;
        shortcutCounts.unionCovers += pair.fast->getCounts().unionCovers;
        shortcutCounts.diagrams += pair.fast->getCounts().diagrams;
        referenceCounts.shortcuts += pair.reference->getCounts().shortcuts;
        referenceCounts.diagrams += pair.reference->getCounts().diagrams;
        compared += pair.compared;
        deadlocked += pair.deadlocked;
    }
    EXPECT_EQ(m.statesOut(), 0u) << "every state given back";
}

// A random network in the textual language: one clock per process and a
// shared one, invariants, guards (some diagonal), resets, binary and
// broadcast synchronisation, urgent and committed locations.
std::string randomModel(std::mt19937& random) {
    auto pick = [&random](unsigned n) { return static_cast<int>(random() % n); };
    const int processes = 1 + pick(3);
    std::string text = "clock g; chan c; broadcast chan b; urgent chan u;\n";
    std::string system = "system ";
    for (int p = 0; p < processes; ++p) {
        const std::string name = "P" + std::to_string(p);
        const int locations = 2 + pick(3);
        text += "process " + name + "() { clock x;\n  state ";
        for (int l = 0; l < locations; ++l) {
            text += (l > 0 ? ", l" : "l") + std::to_string(l);
            if (pick(2) == 0) {
                text += std::string(" { ") + (pick(2) == 0 ? "x" : "g") +
                        (pick(3) == 0 ? " < " : " <= ") + std::to_string(1 + pick(5)) + " }";
            }
        }
        // A location r whose way out depends on g while x bounds the
        // waiting: with g < a and g >= b for b <= a neither edge alone
        // covers r's zone, together they may.
        const bool split = pick(2) == 0;
        if (split) {
            text += ", r { x " + std::string(pick(2) == 0 ? "<" : "<=") + " " +
                    std::to_string(2 + pick(3)) + " }";
        }
        text += ";\n";
        const int special = pick(6);
        if (special == 0) {
            text += "  urgent l" + std::to_string(1 + pick(static_cast<unsigned>(locations - 1))) +
                    ";\n";
        } else if (special == 1) {
            text += "  commit l" + std::to_string(1 + pick(static_cast<unsigned>(locations - 1))) +
                    ";\n";
        }
        text += "  init l0;\n  trans ";
        const int edges = 2 + pick(4);
        for (int e = 0; e < edges; ++e) {
            const int from = pick(static_cast<unsigned>(locations));
            const int to = pick(static_cast<unsigned>(locations));
            text += std::string(e > 0 ? ",\n        " : "") + "l" + std::to_string(from) + " -> l" +
                    std::to_string(to) + " { ";
            const int guard = pick(6);
            const int k = pick(6);
            const char* sync = nullptr;
            switch (pick(8)) {
            case 0:
                sync = "c!";
                break;
            case 1:
                sync = "c?";
                break;
            case 2:
                sync = "b!";
                break;
            case 3:
                sync = "b?";
                break;
            case 4:
                sync = p == 0 ? "u!" : "u?";
                break;
            default:
                break;
            }
            // No clock guard on an urgent synchronisation or a broadcast
            // receiver.
            const bool guardless = sync != nullptr && (sync[0] == 'u' || std::string(sync) == "b?");
            if (guard < 4 && !guardless) {
                static const char* const forms[] = {"x >= ", "x <= ", "g > ", "x - g <= "};
                text += std::string("guard ") + forms[guard] + std::to_string(k) + "; ";
            }
            if (sync != nullptr) {
                text += std::string("sync ") + sync + "; ";
            }
            if (pick(2) == 0) {
                text += pick(3) == 0 ? "assign g = 0; " : "assign x = 0; ";
            }
            text += "}";
        }
        if (split) {
            const int a = 1 + pick(3);
            const int b = 1 + pick(4);
            text += ",\n        l0 -> r { assign x = 0; }, r -> l0 { guard g < " +
                    std::to_string(a) + "; }, r -> l1 { guard g >= " + std::to_string(b) + "; }";
        }
        text += "; }\n";
        system += (p > 0 ? ", " : "") + name;
    }
    return text + system + ";\n";
}

TEST(DeadlockShortcutDifferential, RandomModelsAgreeWithTheDiagram) {
    std::mt19937 random(26);
    DeadlockHelper::Counts shortcutCounts;
    DeadlockHelper::Counts referenceCounts;
    int compared = 0;
    int deadlocked = 0;
    for (int round = 0; round < 60; ++round) {
        const std::string text = randomModel(random);
        SCOPED_TRACE(text);
        compareOnModel(RuntimeModel::fromText(text), 40, random, shortcutCounts, referenceCounts,
                       compared, deadlocked);
        if (HasFailure()) {
            FAIL() << "round " << round;
        }
    }
    // Both ways were taken, and the reference never took the shortcut.
    EXPECT_GT(shortcutCounts.shortcuts, 500u);
    EXPECT_GT(shortcutCounts.unionCovers, 50u);
    EXPECT_GT(shortcutCounts.diagrams, 500u);
    EXPECT_EQ(referenceCounts.shortcuts, 0u);
    EXPECT_GT(deadlocked, 100);
    EXPECT_LT(deadlocked, compared);
}

TEST(DeadlockShortcutDifferential, FamiliesAgreeWithTheDiagram) {
    std::mt19937 random(7);
    for (const families::Family& f : {families::fischer(3), families::csmacd(3),
                                      families::trainGate(3), families::criticalRegion(3)}) {
        SCOPED_TRACE(f.name);
        DeadlockHelper::Counts shortcutCounts;
        DeadlockHelper::Counts referenceCounts;
        int compared = 0;
        int deadlocked = 0;
        compareOnModel(RuntimeModel::fromXml(f.xml), 150, random, shortcutCounts, referenceCounts,
                       compared, deadlocked);
        // Free of deadlocks: most reachable states take the shortcut.
        EXPECT_GT(shortcutCounts.shortcuts, shortcutCounts.diagrams);
        EXPECT_EQ(referenceCounts.shortcuts, 0u);
        EXPECT_GT(compared, 150);
    }
}

} // namespace
