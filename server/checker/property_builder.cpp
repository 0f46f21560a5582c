/*
 * Receives the property grammar's callbacks and turns each parsed property into a record. The
 * grammar leaves a property's operands on the expression stack and calls addProperty with a kind
 * code. addProperty type-checks the operands and builds the record in makeRecord, giving it a kind
 * and a compiled TCTL expression. It refuses a record whose searched normal form is too large and
 * pops the operands on every path. Errors go to the collector at the current position, and parse
 * clears everything first.
 */
#include "server/checker/property_builder.h"

#include "modellang/exceptions.h"
#include "modellang/expr_kind.h"
#include "modellang/grammar/parser.h"
#include "modellang/type.h"
#include "runtime/model/exceptions.h"
#include "runtime/query/normal_form_size.h"
#include "runtime/query/or_expr.h"

#include <new>

namespace {

// Codes the grammar hands to addProperty; makeRecord maps each to a QueryKind, and only the
// leads-to code takes two operands.
constexpr int CODE_E_EVENTUALLY = 60;
constexpr int CODE_E_ALWAYS = 61;
constexpr int CODE_A_EVENTUALLY = 62;
constexpr int CODE_A_ALWAYS = 63;
constexpr int CODE_LEADS_TO = 64;

uint64_t saturatingProduct(uint64_t a, uint64_t b) {
    // Saturates instead of wrapping: 2^40 times 2^30 gives UINT64_MAX, which still exceeds the
    // limit. When a is zero the division is skipped and the result is 0.
    if (a != 0 && b > UINT64_MAX / a) {
        return UINT64_MAX;
    }
    return a * b;
}

// The conjunctions of the formula the search will run for the record.
uint64_t searchedNormalFormSize(const PropertyRecord& record) {
    // Always and Eventually are counted negated, as they are searched. Example for leads-to: 1024
    // conjunctions for p and 2048 for not q give 2^21, which is over 2^20, so the property is
    // refused.
    switch (record.kind) {
    case QueryKind::Reachable:
    case QueryKind::PossiblyAlways:
        return normalFormSize(*record.compiled, false);
    case QueryKind::Always:
    case QueryKind::Eventually:
        return normalFormSize(*record.compiled, true);
    case QueryKind::LeadsTo: {
        const auto& sides = static_cast<const OrExpr&>(*record.compiled);
        // p and not q: the leads-to search looks for p, then for runs in not q.
        return saturatingProduct(normalFormSize(*sides.getLeft(), false),
                                 normalFormSize(*sides.getRight(), true));
    }
    }
    return 0;
}

} // namespace

PropertyBuilder::PropertyBuilder(CommonBuilderHandle builder)
    : ZELK::ExpressionBuilder(builder->getModel()), builder(builder),
      checker(builder->getModel(), &collector) {}

PropertyBuilder::~PropertyBuilder() = default;

int PropertyBuilder::parse(const char* text) {
    // Clears the records, errors and operands of the previous text so that they cannot mix with
    // this one.
    reset();
    return ZELK::parsePropertyText(text, this, &collector);
}

void PropertyBuilder::reset() {
    properties.clear();
    collector.clear();
    expressions.clear();
    quit = false;
}

void PropertyBuilder::refuse(const char* message) {
    collector.setPosition(position);
    collector.addError("%s", message);
}

void PropertyBuilder::addProperty(int code, int line) {
    std::size_t operands = code == CODE_LEADS_TO ? 2 : 1;
    if (expressions.size() < operands) {
        // Too few operands: whatever is there is popped so that later properties do not see it.
        expressions.drop(operands);
        refuse("Incomplete property");
        return;
    }
    if (code == CODE_LEADS_TO) {
        // For leads-to the left operand sits second from the top of the stack and is checked as
        // well.
        checker.checkPropertyExpression(expressions[expressions.size() - 2]);
    }
    checker.checkPropertyExpression(expressions.back());
    // True for an error just found or any earlier one in the same text.
    if (hasErrors()) {
        expressions.drop(operands);
        return;
    }
    try {
        PropertyRecord record = makeRecord(code, line);
        if (searchedNormalFormSize(record) > MAX_NORMAL_FORM_SIZE) {
            refuse("Property is too complex: its normal form has more than 1048576 conjunctions");
        } else {
            properties.push_back(std::move(record));
        }
    } catch (const std::bad_alloc&) {
        // The operands are popped before rethrowing, so the stack stays balanced.
        expressions.drop(operands);
        throw;
    } catch (const ZELK::UndefinedRangeException&) {
        refuse("Cannot compute a range for an expression of the property");
    } catch (const std::exception& e) {
        refuse(e.what());
    }
    expressions.drop(operands);
}

PropertyRecord PropertyBuilder::makeRecord(int code, int line) {
    PropertyRecord record;
    record.line = line;
    // The index counts accepted records only, so a refused property takes no index.
    record.index = static_cast<int>(properties.size());
    const ZELK::ExprNode& top = expressions.back();
    switch (code) {
    case CODE_E_EVENTUALLY:
        record.kind = QueryKind::Reachable;
        break;
    case CODE_E_ALWAYS:
        record.kind = QueryKind::PossiblyAlways;
        break;
    case CODE_A_EVENTUALLY:
        record.kind = QueryKind::Eventually;
        break;
    case CODE_A_ALWAYS:
        record.kind = QueryKind::Always;
        break;
    case CODE_LEADS_TO: {
        const ZELK::ExprNode& p = expressions[expressions.size() - 2];
        record.kind = QueryKind::LeadsTo;
        // Leads-to is kept as one binary node carrying both operands and compiled as an OrExpr of
        // the two sides; searchedNormalFormSize reads it back as left and right.
        record.formula = ZELK::ExprNode::makeBinary(position, CODE_LEADS_TO, p, top,
                                                    ZELK::TypeRef(ZELK::BASE_UNKNOWN));
        TCTLExpressionHandle left = builder->compileProperty(p);
        TCTLExpressionHandle right = builder->compileProperty(top);
        record.compiled = new OrExpr(left, right);
        return record;
    }
    default:
        throw Bug("Invalid property type");
    }
    record.formula = top;
    record.compiled = builder->compileProperty(top);
    return record;
}
