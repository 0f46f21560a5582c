// Processes, their locations and their edges.
#include "runtime/builder/access_analysis.h"
#include "runtime/builder/builder_parameter_binding.h"
#include "runtime/builder/clock_formula_limits.h"
#include "runtime/builder/common_builder.h"
#include "runtime/compiler/compiler.h"
#include "runtime/model/control_state.h"
#include "runtime/model/edge.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/process.h"
#include "runtime/query/tctl_expression_adaptor.h"

#include <cassert>
#include <set>
#include <vector>

namespace {

TCTLExpressionHandle alwaysTrue() {
    return TCTLExpressionHandle(new TCTLExpressionAdaptor(CommonBuilder::makeConstant(1)));
}

std::string textOf(const ZELK::ExprNode& e) {
    return e.toString(true);
}

bool isClockTyped(const ZELK::ExprNode& e) {
    const ZELK::TypeRef type = e.getType();
    return type.hasBase(ZELK::BASE_INVARIANT) || type.hasBase(ZELK::BASE_GUARD);
}

} // namespace

void CommonBuilder::buildProcess(Variable* parent, const ZELK::ProcessRecord& record) {
    const std::string name = record.symbol.getName();
    const ZELK::TemplateRecord& templ = *record.templ;
    Variable* scope = variableTable->addConstant(parent, record.symbol, record.number);

    // Only parameters whose value never changes are replaced by their
    // arguments in the analyses; assigned ones are the process's variables.
    ZELK::ConstantEvaluator evaluator(model->constantValuation());
    evaluator.extendValuation(fixedParameterBindings(record));
    Compiler compiler(program, variableTable, &evaluator, scope);
    VariableAccessCollector collector(evaluator, scope, *variableTable);

    ProcessHandle process(new Process(static_cast<int>(templ.locations.size()), name));
    process->index = record.number;
    // Processes stand in the global frame only: the globals' context follows.
    declaringTemplate = &templ;
    try {
        buildDeclarations(scope, record.mapping, evaluator, compiler, process.get(), name + ".",
                          templ.frame);
    } catch (...) {
        declaringTemplate = nullptr;
        throw;
    }
    declaringTemplate = nullptr;

    std::vector<EdgeHandle> edges;
    int number = 0;
    for (const ZELK::EdgeRecord& edge : templ.edges) {
        edges.push_back(
            buildEdge(scope, evaluator, compiler, collector, process.get(), edge, number++));
    }
    process->setEdges(edges);
    const auto* initial = templ.init.isNull()
                              ? nullptr
                              : static_cast<const ZELK::LocationRecord*>(templ.init.getUserData());
    if (initial == nullptr) {
        throw UnsupportedError("Process %s has no initial location", name.c_str());
    }
    process->initial = process->locations[static_cast<std::size_t>(initial->number)];
    system->setProcess(record.number, process.get());
}

void CommonBuilder::buildLocations(Variable* parent, const ZELK::ConstantEvaluator& evaluator,
                                   Compiler& compiler, Process* process,
                                   const ZELK::LocationRecord& record) {
    const ZELK::TypeRef type = record.symbol.getType();
    const bool urgent = type.hasAnyPrefix(ZELK::PREFIX_URGENT);
    const bool committed = type.hasAnyPrefix(ZELK::PREFIX_COMMITTED);
    ControlState* state = system->getLocations().addLocation(
        process->index, record.number, record.symbol.getName(), committed, urgent);
    if (state == nullptr) {
        throw Bug("No room for location %s", record.symbol.getName().c_str());
    }
    TCTLExpressionHandle invariant =
        record.invariant.isEmpty()
            ? alwaysTrue()
            : buildClockExpression(parent, evaluator, compiler, record.invariant);
    assert(invariant->isConvex() && "invariants are convex");
    state->setInvariant(invariant, textOf(record.invariant));
    variableTable->addLocation(parent, record.symbol, process->index, state);
    process->setLocation(record.number, state);
}

EdgeHandle CommonBuilder::buildEdge(Variable* scope, const ZELK::ConstantEvaluator& evaluator,
                                    Compiler& compiler, const VariableAccessCollector& collector,
                                    Process* process, const ZELK::EdgeRecord& record, int number) {
    EdgeHandle edge(new Edge());
    edge->index = number;
    edge->process = process->index;
    edge->source = process->locations[static_cast<std::size_t>(record.src->number)];
    edge->target = process->locations[static_cast<std::size_t>(record.dst->number)];

    const ZELK::ExprNode clockPart = extractClockPart(record.guard);
    TCTLExpressionHandle clockGuard =
        clockPart.isEmpty() ? alwaysTrue()
                            : buildClockExpression(scope, evaluator, compiler, clockPart);
    assert(clockGuard->isConvex() && "clock guards are convex");
    edge->setGuard(compileDataExpression(compiler, record.guard), clockGuard, textOf(record.guard));

    refuseLargeClockAssignments(evaluator, record.assign);
    edge->setUpdate(compiler.compileUpdate(record.assign), textOf(record.assign));
    VariableSet written;
    collector.collectWrites(record.assign, written);
    edge->addAssignedClocks(variableTable->collectClocks(written));

    buildSynchronisation(*edge, compiler, collector, record.sync);
    return edge;
}

void CommonBuilder::buildSynchronisation(Edge& edge, Compiler& compiler,
                                         const VariableAccessCollector& collector,
                                         const ZELK::ExprNode& sync) {
    if (sync.isEmpty()) {
        edge.setSynchronisation(makeConstant(0), std::set<int>(), "tau");
        return;
    }
    VariableSet channels;
    collector.possibleVariables(sync[0], channels);
    std::set<int> ids;
    const bool send = sync.getDirection() == 1;
    for (Variable* channel : channels) {
        const int id = channel->getValue(nullptr);
        ids.insert(send ? id : -id);
    }
    edge.setSynchronisation(compiler.compileUpdate(sync), ids, textOf(sync));
}

ZELK::ExprNode CommonBuilder::extractClockPart(const ZELK::ExprNode& guard) {
    if (guard.isEmpty()) {
        return guard;
    }
    if (guard.getKind() != ZELK::EXPR_LAND) {
        return isClockTyped(guard) ? guard : ZELK::ExprNode();
    }
    ZELK::ExprNode left = extractClockPart(guard[0]);
    ZELK::ExprNode right = extractClockPart(guard[1]);
    if (left.isEmpty()) {
        return right;
    }
    if (right.isEmpty()) {
        return left;
    }
    auto typed = [&](ZELK::BaseType base) {
        return left.getType().hasBase(base) || right.getType().hasBase(base);
    };
    const ZELK::TypeRef type = typed(ZELK::BASE_CONSTRAINT) ? ZELK::TypeRef(ZELK::BASE_CONSTRAINT)
                               : typed(ZELK::BASE_GUARD)    ? ZELK::TypeRef(ZELK::BASE_GUARD)
                                                            : ZELK::TypeRef(ZELK::BASE_INVARIANT);
    return ZELK::ExprNode::makeBinary(guard.getPosition(), ZELK::EXPR_LAND, left, right, type);
}
