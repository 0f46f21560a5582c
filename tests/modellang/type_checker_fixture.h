/*
 * Provides the shared test support for the type checker: a Report value that mirrors a collected
 * error entry, so whole report lists can be compared and printed by gtest, and a ModelBuilder that
 * assembles small timed automata systems node by node. Each builder call draws a fresh one-line
 * source position from nextLine, so the order of calls fixes each node's position and a report can
 * be matched to the node it names. Expressions get the provisional type set by the helpers below.
 * Variables, functions, templates, edges and instances are registered in the builder's own system.
 * checkSystem then runs a new TypeChecker over that system, filling errors for reports(),
 * warnings() and messages() to read back.
 */
#ifndef TESTS_MODELLANG_TYPE_CHECKER_FIXTURE_H
#define TESTS_MODELLANG_TYPE_CHECKER_FIXTURE_H

#include "modellang/error_collector.h"
#include "modellang/expr.h"
#include "modellang/expr_kind.h"
#include "modellang/scope_frame.h"
#include "modellang/statement.h"
#include "modellang/timed_automata_system.h"
#include "modellang/type.h"
#include "modellang/type_checker.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace ZELK::test {

// One collected entry, compared as a whole.
struct Report {
    std::string message;
    std::string path;
    SourcePosition position;

    // Defaulted equality compares message, path and position, so EXPECT_EQ on report vectors fails
    // on a difference in any one of them.
    bool operator==(const Report&) const = default;
};

// Lets gtest print mismatched reports readably; the position is shown as first line, first column,
// last line, last column.
inline std::ostream& operator<<(std::ostream& out, const Report& report) {
    const SourcePosition& p = report.position;
    return out << "{\"" << report.message << "\", \"" << report.path << "\", (" << p.firstLine
               << "," << p.firstColumn << "," << p.lastLine << "," << p.lastColumn << ")}";
}

// Keeps the collector's order, so tests compare report lists entry by entry.
inline std::vector<Report> toReports(const std::vector<ErrorEntry>& entries) {
    std::vector<Report> reports;
    for (const ErrorEntry& entry : entries) {
        reports.push_back({entry.message, entry.path, entry.position});
    }
    return reports;
}

using Fields = std::vector<std::pair<std::string, TypeRef>>;
using Items = std::vector<std::pair<std::string, ExprNode>>;

// Builds small parsed systems the way the builders do: every node gets a
// position of its own (line n, so reports can be traced to their node) and
// the provisional type the expression builder would give it.
class ModelBuilder {
  public:
    ModelBuilder() = default;
    // Copying is disabled; the record pointers the helpers return point into this builder's
    // system.
    ModelBuilder(const ModelBuilder&) = delete;
    ModelBuilder& operator=(const ModelBuilder&) = delete;
    virtual ~ModelBuilder() = default;

    TimedAutomataSystem system;
    ErrorCollector errors;
    // Next line number handed out by at(); it starts at 1 and grows by one for every position
    // drawn.
    int nextLine = 1;

    // Each call returns columns 1 to 2 of a new line, e.g. the third call yields {3,1,3,2}.
    // Operands are built before the node that uses them, so they always carry smaller line
    // numbers.
    SourcePosition at() {
        int line = nextLine++;
        return SourcePosition{line, 1, line, 2};
    }

    ExprNode num(int value) { return ExprNode::makeConstant(at(), value); }
    ExprNode id(const SymbolRef& symbol) { return ExprNode::makeIdentifier(at(), symbol); }

    ExprNode unary(int kind, const ExprNode& operand) {
        // Relies on the kinds EXPR_POST_INC through EXPR_PRE_DEC being contiguous; those
        // increments and decrements keep the operand's type, and every other unary kind starts as
        // BASE_UNKNOWN.
        bool step = kind >= EXPR_POST_INC && kind <= EXPR_PRE_DEC;
        return ExprNode::makeUnary(at(), kind, operand,
                                   step ? operand.getType() : TypeRef(BASE_UNKNOWN));
    }

    ExprNode binary(int kind, const ExprNode& left, const ExprNode& right) {
        // Assignments (EXPR_ASSIGN through EXPR_SHR_ASSIGN) take the left type, a comma takes the
        // right type, indexing an array takes its element type, and anything else stays unknown.
        TypeRef type = BASE_UNKNOWN;
        if (kind >= EXPR_ASSIGN && kind <= EXPR_SHR_ASSIGN) {
            type = left.getType();
        } else if (kind == EXPR_COMMA) {
            type = right.getType();
        } else if (kind == EXPR_INDEX && left.getType().hasBase(BASE_ARRAY)) {
            type = left.getType().getSubType();
        }
        return ExprNode::makeBinary(at(), kind, left, right, type);
    }

    ExprNode index(const ExprNode& array, const ExprNode& subscript) {
        return binary(EXPR_INDEX, array, subscript);
    }
    ExprNode assign(const ExprNode& target, const ExprNode& value) {
        return binary(EXPR_ASSIGN, target, value);
    }

    ExprNode inlineIf(const ExprNode& c, const ExprNode& a, const ExprNode& b) {
        // Typed with the first branch a only; the type of b plays no part here.
        return ExprNode::makeTernary(at(), EXPR_IF, c, a, b, a.getType());
    }

    // The callee becomes operand 0 as its own identifier node, which draws a position before the
    // call node does; a callee whose type is not a function gives a void-typed call.
    ExprNode call(const SymbolRef& function, const std::vector<ExprNode>& arguments) {
        std::vector<ExprNode> operands{id(function)};
        operands.insert(operands.end(), arguments.begin(), arguments.end());
        TypeRef type = function.getType().hasBase(BASE_FUNCTION)
                           ? function.getType().getReturnType()
                           : TypeRef(BASE_VOID);
        return ExprNode::makeNary(at(), EXPR_CALL, operands, type);
    }

    // The field is found by name in the record's frame, and the node stores its index; a
    // location-typed field is given BASE_INT.
    ExprNode member(const ExprNode& structure, const std::string& name) {
        ScopeFrame fields = structure.getType().getRecordFields();
        int field = fields.indexOf(name);
        TypeRef type = fields.symbolAt(field).getType();
        if (type.hasBase(BASE_LOCATION)) {
            type = BASE_INT;
        }
        return ExprNode::makeMemberAccess(at(), structure, field, type);
    }

    // An initialiser list as the builder makes it: typed with a record over
    // one symbol per item, named by the item's field name or unnamed.
    ExprNode list(const Items& items) {
        ScopeFrame frame = ScopeFrame::createRoot();
        std::vector<ExprNode> operands;
        for (const auto& [name, item] : items) {
            frame.addSymbol(name, item.getType());
            operands.push_back(item);
        }
        // The list's position is drawn after all its items were built, so it always has the
        // highest line of the subtree.
        return ExprNode::makeNary(at(), EXPR_LIST, operands, TypeRef::makeRecord(frame));
    }
    // Each value becomes an unnamed constant item, e.g. {1, 2} makes two constants on consecutive
    // lines before the list's own line.
    ExprNode list(const std::vector<int>& values) {
        Items items;
        for (int value : values) {
            items.push_back({"", num(value)});
        }
        return list(items);
    }

    ExprNode sync(const ExprNode& channel, int direction) {
        return ExprNode::makeSync(at(), channel, direction);
    }

    // Both bounds become constant nodes, so a range uses up two positions.
    TypeRef range(int lower, int upper) { return TypeRef::makeInteger(num(lower), num(upper)); }
    TypeRef range(const ExprNode& lower, const ExprNode& upper) {
        return TypeRef::makeInteger(lower, upper);
    }
    // The range the tests treat as an unconstrained int.
    TypeRef plainInt() { return range(-32767, 32767); }
    // Static and position-free; the prefix bits are applied with the flag argument set to true.
    static TypeRef prefixed(const TypeRef& type, int bits) { return type.withPrefix(true, bits); }
    TypeRef arrayOf(int size, const TypeRef& element) {
        return TypeRef::makeArray(num(size), element);
    }
    static TypeRef record(const Fields& fields) {
        ScopeFrame frame = ScopeFrame::createRoot();
        for (const auto& [name, type] : fields) {
            frame.addSymbol(name, type);
        }
        return TypeRef::makeRecord(frame);
    }
    static ScopeFrame parameters(const Fields& fields) {
        ScopeFrame frame = ScopeFrame::createRoot();
        for (const auto& [name, type] : fields) {
            frame.addSymbol(name, type);
        }
        return frame;
    }

    // Works for any declarations, global or template; an empty ExprNode means the variable has no
    // initialiser.
    VariableRecord* variable(declarations_t& declarations, const std::string& name,
                             const TypeRef& type, const ExprNode& init = ExprNode()) {
        return system.defineVariable(declarations, type, name, init);
    }
    SymbolRef global(const std::string& name, const TypeRef& type,
                     const ExprNode& init = ExprNode()) {
        return variable(system.globalDeclarations(), name, type, init)->symbol;
    }

    // A function with the given parameters and an empty body whose frame
    // lists the parameters first.
    FunctionRecord* function(declarations_t& declarations, const std::string& name,
                             const Fields& params, const TypeRef& result) {
        ScopeFrame frame = parameters(params);
        FunctionRecord* record = nullptr;
        // defineFunction hands the new record back through its last argument.
        declarations.defineFunction(TypeRef::makeFunction(frame, result), name, record);
        // The body frame is a child of the declaring frame and gets the parameters first, so
        // locals added later by local() follow them.
        ScopeFrame bodyFrame = ScopeFrame::createChild(declarations.frame);
        bodyFrame.addSymbolsOf(frame);
        record->body = std::make_unique<BlockStatement>(bodyFrame);
        return record;
    }
    FunctionRecord* function(const std::string& name, const Fields& params, const TypeRef& result) {
        return function(system.globalDeclarations(), name, params, result);
    }
    // Reads from the function type's parameter frame, not from the body frame.
    static SymbolRef parameter(const FunctionRecord* function, int i) {
        return function->symbol.getType().getParameters().symbolAt(i);
    }
    static void append(FunctionRecord* function, Statement* statement) {
        function->body->appendStatement(statement);
    }
    SymbolRef local(FunctionRecord* function, const std::string& name, const TypeRef& type,
                    const ExprNode& init = ExprNode()) {
        return system.defineLocalVariable(*function, function->body->frame, type, name, init)
            ->symbol;
    }

    TemplateRecord* templ(const std::string& name, const Fields& params = {}) {
        return system.defineTemplate(name, parameters(params));
    }
    static SymbolRef templateParameter(const TemplateRecord* t, int i) {
        return t->parameters.symbolAt(i);
    }

    static LocationRecord* location(TemplateRecord* t, const std::string& name,
                                    const ExprNode& invariant = ExprNode()) {
        return t->defineLocation(name, invariant);
    }
    // An edge between two new locations; without labels it carries the
    // constant 1 as its assignment, as the builder gives it.
    EdgeRecord* edge(TemplateRecord* t, const ExprNode& guard, const ExprNode& sync,
                     const ExprNode& assign) {
        // Names come from the current location count, so every edge gets fresh locations: the
        // first edge makes l0s and l0t, the second l2s and l2t.
        std::string base = "l" + std::to_string(t->locations.size());
        LocationRecord* source = location(t, base + "s");
        LocationRecord* target = location(t, base + "t");
        EdgeRecord* e = t->defineEdge(source->symbol, target->symbol);
        // An empty guard or assignment becomes the constant 1; sync is stored as given and may
        // stay empty.
        e->guard = guard.isEmpty() ? num(1) : guard;
        e->sync = sync;
        e->assign = assign.isEmpty() ? num(1) : assign;
        return e;
    }
    InstanceRecord* instance(const std::string& name, TemplateRecord* t,
                             const std::vector<ExprNode>& arguments) {
        InstanceRecord* record = system.defineInstance(name, t);
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            // Arguments are bound to template parameters by position.
            record->mapping[t->parameters.symbolAt(static_cast<int>(i))] = arguments[i];
        }
        return record;
    }

    // Runs a fresh checker over the whole system.
    void checkSystem() {
        // The checker writes into this builder's own collector.
        TypeChecker checker(&system, &errors);
        system.accept(checker);
    }

    std::vector<Report> reports() const { return toReports(errors.errorList()); }
    std::vector<Report> warnings() const { return toReports(errors.warningList()); }
    // Only the message texts, for tests that ignore paths and positions.
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const ErrorEntry& entry : errors.errorList()) {
            texts.push_back(entry.message);
        }
        return texts;
    }
};

class CheckerFixture : public ::testing::Test, public ModelBuilder {};

} // namespace ZELK::test

#endif
