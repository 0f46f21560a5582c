/*
 * Tests how ContextVisitor builds the location path for reports. Entering a template fixes the
 * template part, and each setter then chooses the declaration, parameter, label or instantiation
 * part, replacing the one before. Record numbers are zero-based and print one-based. Reports go to
 * the collector with the path current when they are made and the position of their own expression.
 * A visitor with no collector still tracks paths but reports nowhere.
 */
#include "modellang/context_visitor.h"

#include "modellang/error_collector.h"
#include "modellang/expr.h"
#include "modellang/system_records.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace ZELK {
namespace {

// Only the number is set, because it is the only field the paths read.
TemplateRecord templateNumbered(int number) {
    TemplateRecord t;
    t.number = number;
    return t;
}

struct PathCase {
    const char* name;
    int templateNumber; // -1: no template entered
    std::function<void(ContextVisitor&)> set;
    std::string expected;
};

TEST(ContextVisitor, SettersBuildTheXmlPaths) {
    LocationRecord third;
    third.number = 2;
    EdgeRecord fifth;
    fifth.number = 4;
    // Numbers print one higher: location 2 gives location[3], edge 4 gives transition[5], and
    // template 0 gives template[1]. Instantiation is global even inside a template.
    const std::vector<PathCase> cases = {
        {"no context", 1, [](ContextVisitor& v) { v.setNoContext(); }, ""},
        {"global declaration", -1, [](ContextVisitor& v) { v.setDeclarationContext(); },
         "/nta/declaration"},
        {"first template declaration", 0, [](ContextVisitor& v) { v.setDeclarationContext(); },
         "/nta/template[1]/declaration"},
        {"parameter", 2, [](ContextVisitor& v) { v.setParameterContext(); },
         "/nta/template[3]/parameter"},
        {"invariant", 1, [&](ContextVisitor& v) { v.setInvariantContext(third); },
         "/nta/template[2]/location[3]/label[@kind=\"invariant\"]"},
        {"guard", 1, [&](ContextVisitor& v) { v.setGuardContext(fifth); },
         "/nta/template[2]/transition[5]/label[@kind=\"guard\"]"},
        {"synchronisation", 1, [&](ContextVisitor& v) { v.setSyncContext(fifth); },
         "/nta/template[2]/transition[5]/label[@kind=\"synchronisation\"]"},
        {"assignment", 0, [&](ContextVisitor& v) { v.setAssignmentContext(fifth); },
         "/nta/template[1]/transition[5]/label[@kind=\"assignment\"]"},
        {"instantiation", 3, [](ContextVisitor& v) { v.setInstantiationContext(); },
         "/nta/instantiation"},
    };
    for (const PathCase& c : cases) {
        ContextVisitor visitor(nullptr);
        // A case numbered -1 still builds a template but never enters it, so its path has no
        // template part.
        TemplateRecord t = templateNumbered(c.templateNumber);
        if (c.templateNumber >= 0) {
            EXPECT_TRUE(visitor.enterTemplate(t));
        }
        visitor.setGuardContext(fifth); // every setter replaces what was there
        c.set(visitor);
        EXPECT_EQ(visitor.pathText(), c.expected) << c.name;
    }
}

TEST(ContextVisitor, LeavingTheTemplateReturnsToGlobalDeclarations) {
    ContextVisitor visitor(nullptr);
    TemplateRecord t = templateNumbered(4);
    visitor.enterTemplate(t);
    visitor.setDeclarationContext();
    EXPECT_EQ(visitor.pathText(), "/nta/template[5]/declaration");
    visitor.leaveTemplate(t);
    EXPECT_EQ(visitor.pathText(),
              "/nta/template[5]/declaration"); // traversal keeps the path
    // Only the next setter call after leaving drops the template part.
    visitor.setDeclarationContext();
    EXPECT_EQ(visitor.pathText(), "/nta/declaration");
}

TEST(ContextVisitor, ReportsCarryPathAndTheirOwnPositions) {
    ErrorCollector errors;
    ContextVisitor visitor(&errors);
    ExprNode first = ExprNode::makeConstant(SourcePosition{3, 5, 3, 9}, 1);
    ExprNode second = ExprNode::makeConstant(SourcePosition{4, 1, 4, 2}, 2);

    // Before any setter the path is empty, but the expression's position is still recorded.
    visitor.reportError(first, "before any setter");
    TemplateRecord t = templateNumbered(1);
    visitor.enterTemplate(t);
    LocationRecord l;
    l.number = 2;
    visitor.setInvariantContext(l);
    visitor.reportError(first, "one");
    // The text is kept as given: its % signs are not read as format directives.
    visitor.reportWarning(second, "100% literal %s %d");
    visitor.reportError(second, "two");
    // An empty expression has no position, so the entry gets NO_POSITION.
    visitor.reportError(ExprNode(), "no expression");

    const std::string invariant = "/nta/template[2]/location[3]/label[@kind=\"invariant\"]";
    // The warning is kept in its own list, so only four errors are counted here.
    ASSERT_EQ(errors.errorList().size(), 4u);
    EXPECT_EQ(errors.errorList()[0].path, "");
    EXPECT_EQ(errors.errorList()[0].position, first.getPosition());
    EXPECT_EQ(errors.errorList()[1].message, "one");
    EXPECT_EQ(errors.errorList()[1].path, invariant);
    EXPECT_EQ(errors.errorList()[1].position, first.getPosition());
    EXPECT_EQ(errors.errorList()[2].path, invariant);
    EXPECT_EQ(errors.errorList()[2].position, second.getPosition());
    EXPECT_EQ(errors.errorList()[3].position, NO_POSITION);
    ASSERT_EQ(errors.warningList().size(), 1u);
    EXPECT_EQ(errors.warningList()[0].message, "100% literal %s %d");
    EXPECT_EQ(errors.warningList()[0].path, invariant);
    // An entry keeps the path it was made under.
    visitor.setNoContext();
    EXPECT_EQ(errors.errorList()[1].path, invariant);
}

TEST(ContextVisitor, NullCollectorReportsNothing) {
    ContextVisitor visitor(nullptr);
    visitor.setInstantiationContext();
    // With no collector, the reports only have to return; the path set before them is unchanged.
    visitor.reportError(ExprNode::makeConstant(NO_POSITION, 0), "ignored");
    visitor.reportWarning(ExprNode(), "ignored");
    EXPECT_EQ(visitor.pathText(), "/nta/instantiation");
}

} // namespace
} // namespace ZELK
