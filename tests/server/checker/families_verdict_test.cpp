// Known verdicts of small instances of the model families, checked through
// the model checker as the server checks them: mutual exclusion or safety
// under both extrapolations, freedom from deadlock, a leads-to, a reachable
// goal and an unreachable violation.
#include "tests/server/checker/checker_fixture.h"
#include "tests/support/families.h"
#include "tests/support/xml_model.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace checker_test;

namespace {

struct FamilyQuery {
    std::string query;
    int extrapolation;
    char verdict;
};

std::vector<FamilyQuery> queriesOf(const families::Family& f) {
    return {{f.safety, 0, 'T'},   {f.safety, 2, 'T'},    {f.noDeadlock, 0, 'T'},
            {f.leadsTo, 0, 'T'},  {f.reachable, 0, 'T'}, {f.violation, 0, 'F'},
            {f.violation, 2, 'F'}};
}

TEST(FamilyVerdicts, SmallInstancesHaveTheirKnownVerdicts) {
    int checks = 0;
    for (int n = 2; n <= 3; ++n) {
        for (const families::Family& f : {families::fischer(n), families::csmacd(n),
                                          families::trainGate(n), families::criticalRegion(n)}) {
            std::unique_ptr<ZELK::TimedAutomataSystem> loaded = xml_model::load(f.xml);
            for (const FamilyQuery& q : queriesOf(f)) {
                SCOPED_TRACE(f.name + " " + std::to_string(n) + ": " + q.query + " extrapolation " +
                             std::to_string(q.extrapolation));
                CheckerOptions options = makeOptions(0, 0, 0);
                options.extrapolation = static_cast<Extrapolation>(q.extrapolation);
                ModelCheckerHandle checker(new ModelChecker(loaded.get(), options));
                EXPECT_EQ(check(*checker, q.query), q.verdict);
                ++checks;
            }
        }
    }
    EXPECT_EQ(checks, 2 * 4 * 7);
}

// A Fischer instance whose waiting bound is not longer than the writing
// bound loses mutual exclusion; the family's text makes that one change.
TEST(FamilyVerdicts, FischerWithoutTheWaitingBoundIsNotSafe) {
    families::Family f = families::fischer(2);
    const std::string guard = "x &gt; K &amp;&amp; id == pid";
    const size_t at = f.xml.find(guard);
    ASSERT_NE(at, std::string::npos);
    f.xml.replace(at, guard.size(), "x &gt; 0 &amp;&amp; id == pid");
    std::unique_ptr<ZELK::TimedAutomataSystem> loaded = xml_model::load(f.xml);
    ModelCheckerHandle checker(new ModelChecker(loaded.get(), makeOptions(0, 0, 0)));
    EXPECT_EQ(check(*checker, f.safety), 'F');
    EXPECT_EQ(check(*checker, f.violation), 'T');
}

// A Fischer instance whose critical section cannot be left once entered
// (leaving needs id free, which the process inside holds) deadlocks.
TEST(FamilyVerdicts, FischerThatCannotLeaveDeadlocks) {
    families::Family f = families::fischer(2);
    const std::string edge = "<source ref=\"cs\"/><target ref=\"A\"/>";
    const size_t at = f.xml.find(edge);
    ASSERT_NE(at, std::string::npos);
    f.xml.insert(at + edge.size(), "<label kind=\"guard\">id == 0</label>");
    std::unique_ptr<ZELK::TimedAutomataSystem> loaded = xml_model::load(f.xml);
    ModelCheckerHandle checker(new ModelChecker(loaded.get(), makeOptions(0, 0, 0)));
    EXPECT_EQ(check(*checker, f.noDeadlock), 'F');
    EXPECT_EQ(check(*checker, f.safety), 'T');
}

} // namespace
