// The walk over declaration frames and the construction of variables.
#include "runtime/builder/builder_failure.h"
#include "runtime/builder/builder_limits.h"
#include "runtime/builder/common_builder.h"
#include "runtime/compiler/compiler.h"
#include "runtime/model/channel_info.h"
#include "runtime/model/clock_info.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/variable_info.h"

#include "modellang/declarations.h"

#include <climits>
#include <string>

namespace {

// Only these bases are built by buildVariables; any other symbol that is not a process, location
// or function becomes a constant entry of value 0.
bool isVariableBase(const ZELK::TypeRef& type) {
    return type.hasBase(ZELK::BASE_INT) || type.hasBase(ZELK::BASE_BOOL) ||
           type.hasBase(ZELK::BASE_ARRAY) || type.hasBase(ZELK::BASE_CLOCK) ||
           type.hasBase(ZELK::BASE_CHANNEL) || type.hasBase(ZELK::BASE_RECORD);
}

// Container entries (arrays, records, constants) hold no state; their range
// only matters to assignments, which compiled code never makes to them.
constexpr int32_t CONTAINER_LOWER = -1073741823;
constexpr int32_t CONTAINER_UPPER = 1073741823;

// How many entries a variable of the type makes, saturated above the limit.
std::size_t entriesOf(const ZELK::ConstantEvaluator& evaluator, const ZELK::TypeRef& type) {
    // The count includes the container entry itself, so int a[3][4] gives 1 + 3*(1 + 4*1) = 16
    // entries. A size of 0 or less makes only the container. The division test catches products
    // beyond the limit before multiplying, so the count cannot overflow; the saturated value still
    // exceeds MAX_DECLARED_VARIABLES, so the caller's comparison refuses it.
    constexpr std::size_t beyond = MAX_DECLARED_VARIABLES + 1;
    if (type.hasBase(ZELK::BASE_ARRAY)) {
        // A size that cannot be evaluated does not produce a count here; refuseOversizedLocals
        // catches UnsupportedError around this call and skips that local.
        const int size = valueOrRefuse(evaluator, type.getArraySize());
        if (size <= 0) {
            return 1;
        }
        const std::size_t element = entriesOf(evaluator, type.getSubType());
        const auto count = static_cast<std::size_t>(size);
        return element > beyond / count ? beyond : 1 + count * element;
    }
    if (type.hasBase(ZELK::BASE_RECORD)) {
        const ZELK::ScopeFrame fields = type.getRecordFields();
        std::size_t total = 1;
        // The loop stops as soon as the total reaches the saturated value, so later fields are
        // never evaluated.
        for (int k = 0; k < fields.symbolCount() && total < beyond; ++k) {
            total += entriesOf(evaluator, fields.symbolAt(k).getType());
        }
        return total < beyond ? total : beyond;
    }
    return 1;
}

// The span of the type's first array size (its own, else a record field's),
// where a declaration too large is written.
ZELK::SourcePosition declarationSpan(const ZELK::TypeRef& type) {
    // An array answers its own size's position and never looks into its element type. A record
    // answers the first field, in declaration order, whose type has a span, searching nested
    // records recursively.
    if (type.hasBase(ZELK::BASE_ARRAY)) {
        const ZELK::ExprNode size = type.getArraySize();
        return size.isEmpty() ? ZELK::NO_POSITION : size.getPosition();
    }
    if (type.hasBase(ZELK::BASE_RECORD)) {
        const ZELK::ScopeFrame fields = type.getRecordFields();
        for (int k = 0; k < fields.symbolCount(); ++k) {
            const ZELK::SourcePosition span = declarationSpan(fields.symbolAt(k).getType());
            if (span != ZELK::NO_POSITION) {
                return span;
            }
        }
    }
    return ZELK::NO_POSITION;
}

// Its line; -1 when there is none.
int declarationLine(const ZELK::TypeRef& type) {
    return declarationSpan(type).firstLine;
}

bool holds(const ZELK::ScopeFrame& frame, const ZELK::SymbolRef& symbol) {
    for (int k = 0; k < frame.symbolCount(); ++k) {
        if (frame.symbolAt(k) == symbol) {
            return true;
        }
    }
    return false;
}

// An int without bounds gets the calculator's default range. Inverted bounds are narrowed rather
// than refused: [5,2] becomes [5,5].
ZELK::IntRange integerRange(const ZELK::ConstantEvaluator& evaluator, const ZELK::TypeRef& type) {
    const auto bounds = type.getRangeBounds();
    if (bounds.first.isEmpty() || bounds.second.isEmpty()) {
        return ZELK::IntRange(ZELK::RangeCalculator::DEFAULT_INT_LOWER,
                              ZELK::RangeCalculator::DEFAULT_INT_UPPER);
    }
    ZELK::IntRange range = boundsOrRefuse(evaluator, bounds);
    if (range.upper < range.lower) {
        range.upper = range.lower;
    }
    return range;
}

} // namespace

// The sum is taken in size_t and clamped, so a huge model gives INT_MAX instead of a wrapped
// negative count.
int CommonBuilder::countLocations(const ZELK::TimedAutomataSystem& parsed) {
    std::size_t total = 0;
    for (const ZELK::ProcessRecord& process : parsed.processes()) {
        total += process.templ->locations.size();
    }
    // Beyond the table's limit the location table refuses the count itself.
    return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}

// Symbols are handled in frame order, so table entries are made in declaration order and the limit
// checks see the entries made so far.
void CommonBuilder::buildDeclarations(Variable* parent, const ZELK::Valuation& mapping,
                                      const ZELK::ConstantEvaluator& evaluator, Compiler& compiler,
                                      Process* process, const std::string& prefix,
                                      const ZELK::ScopeFrame& frame) {
    for (int k = 0; k < frame.symbolCount(); ++k) {
        const ZELK::SymbolRef symbol = frame.symbolAt(k);
        const ZELK::TypeRef type = symbol.getType();
        const bool named = type.hasBase(ZELK::BASE_PROCESS) || type.hasBase(ZELK::BASE_LOCATION) ||
                           type.hasBase(ZELK::BASE_FUNCTION);
        // Processes, locations and functions need their record attached as user data; the name is
        // cut to 160 characters in the message.
        if (named && symbol.getUserData() == nullptr) {
            throw UnsupportedError("No definition of %.160s", symbol.getName().c_str());
        }
        if (type.hasBase(ZELK::BASE_PROCESS)) {
            buildProcess(parent, *static_cast<ZELK::ProcessRecord*>(symbol.getUserData()));
        } else if (type.hasBase(ZELK::BASE_LOCATION)) {
            buildLocations(parent, evaluator, compiler, process,
                           *static_cast<ZELK::LocationRecord*>(symbol.getUserData()));
        } else if (type.hasBase(ZELK::BASE_FUNCTION)) {
            auto& function = *static_cast<ZELK::FunctionRecord*>(symbol.getUserData());
            // The size check runs before compilation, so oversized locals are refused at their
            // declaration instead of failing inside the compiler.
            refuseOversizedLocals(evaluator, function);
            compiler.compileFunction(function);
        } else if (isVariableBase(type)) {
            auto argument = mapping.find(symbol);
            // A reference parameter with an argument in the mapping is stored as a constant
            // holding the target's table index; VariableAccessCollector::follow later reads it
            // back.
            if (argument != mapping.end() && type.hasAnyPrefix(ZELK::PREFIX_REFERENCE)) {
                buildReferenceParameter(parent, evaluator, symbol, argument->second);
            } else {
                refuseOversizedArray(evaluator, symbol);
                try {
                    buildVariables(parent, evaluator, prefix + symbol.getName(), type, symbol);
                } catch (const RuntimeError& e) {
                    // A table limit (the clocks): the declaration is at fault.
                    throw DeclarationRefusal(declarationPath(symbol), declarationPosition(symbol),
                                             e.what());
                }
            }
        } else {
            // Other symbols still get an entry, so every symbol of the frame can be looked up in
            // the scope.
            variableTable->addConstant(parent, symbol, 0);
        }
    }
}

// When the argument names no variable, for example a literal 5, an anonymous constant entry
// holding 5 is made without a parent, so the parameter always holds a valid table index.
void CommonBuilder::buildReferenceParameter(Variable* parent,
                                            const ZELK::ConstantEvaluator& evaluator,
                                            const ZELK::SymbolRef& parameter,
                                            const ZELK::ExprNode& argument) {
    Variable* target = resolveVariable(parent, evaluator, argument);
    if (target == nullptr) {
        const int value = valueOrRefuse(evaluator, argument);
        target = variableTable->addConstant(nullptr, ZELK::SymbolRef(), value);
    }
    variableTable->addConstant(parent, parameter, target->getIndex());
}

// Unlike VariableAccessCollector::designate, this evaluates index and condition expressions to
// single values, refusing them when they cannot be evaluated. Any unlisted kind gives null.
Variable* CommonBuilder::resolveVariable(Variable* scope, const ZELK::ConstantEvaluator& evaluator,
                                         const ZELK::ExprNode& e) {
    if (e.isEmpty()) {
        return nullptr;
    }
    switch (e.getKind()) {
    case ZELK::EXPR_IDENT:
        return scope->lookup(e.getSymbol());
    case ZELK::EXPR_INDEX: {
        Variable* array = resolveVariable(scope, evaluator, e[0]);
        return array == nullptr ? nullptr : array->getChild(valueOrRefuse(evaluator, e[1]));
    }
    case ZELK::EXPR_MEMBER: {
        Variable* record = resolveVariable(scope, evaluator, e[0]);
        return record == nullptr ? nullptr : record->getChild(e.getFieldIndex());
    }
    case ZELK::EXPR_IF:
        return resolveVariable(scope, evaluator, valueOrRefuse(evaluator, e[0]) != 0 ? e[1] : e[2]);
    case ZELK::EXPR_COMMA:
        return resolveVariable(scope, evaluator, e[1]);
    default:
        return nullptr;
    }
}

// Global declarations, and templates marked as lying in the declaration section, report the global
// path. Otherwise the element number is used, or else the template number plus 1, since path
// positions count from 1: template number 0 gives /nta/template[1]. A symbol among the template's
// parameters reports /parameter.
std::string CommonBuilder::declarationPath(const ZELK::SymbolRef& symbol) const {
    const ZELK::TemplateRecord* templ = declaringTemplate;
    if (templ == nullptr || templ->element == ZELK::ELEMENT_IN_DECLARATION) {
        return "/nta/declaration";
    }
    const int element = templ->element > 0 ? templ->element : templ->number + 1;
    const char* part = holds(templ->parameters, symbol) ? "/parameter" : "/declaration";
    return "/nta/template[" + std::to_string(element) + "]" + part;
}

// The position of an array size is preferred, then the initialiser's position; without either the
// answer is NO_POSITION.
ZELK::SourcePosition CommonBuilder::declarationPosition(const ZELK::SymbolRef& symbol,
                                                        const ZELK::ExprNode& init) const {
    const ZELK::SourcePosition span = declarationSpan(symbol.getType());
    if (span != ZELK::NO_POSITION || init.isEmpty()) {
        return span;
    }
    return init.getPosition();
}

// Searches the variable records of the declaring template, or the global ones. When the symbol is
// not among them, only its type's span is used.
ZELK::SourcePosition CommonBuilder::declarationPosition(const ZELK::SymbolRef& symbol) const {
    const ZELK::declarations_t& declarations =
        declaringTemplate != nullptr ? static_cast<const ZELK::declarations_t&>(*declaringTemplate)
                                     : model->globalDeclarations();
    for (const ZELK::VariableRecord& variable : declarations.variables) {
        if (variable.symbol == symbol) {
            return declarationPosition(symbol, variable.init);
        }
    }
    return declarationPosition(symbol, ZELK::ExprNode());
}

// Adds the entries already made to those this declaration would make: with 10 entries made, int
// a[5] (6 entries) is checked as 16 against the limit. The line in the message is -1 when the type
// has no array size.
void CommonBuilder::refuseOversizedArray(const ZELK::ConstantEvaluator& evaluator,
                                         const ZELK::SymbolRef& symbol) {
    const ZELK::TypeRef type = symbol.getType();
    const std::size_t made = static_cast<std::size_t>(variableTable->size());
    if (made + entriesOf(evaluator, type) > MAX_DECLARED_VARIABLES) {
        const UnsupportedError limit(
            "Cannot handle systems with more than %zu variables at line %d", MAX_DECLARED_VARIABLES,
            declarationLine(type));
        throw DeclarationRefusal(declarationPath(symbol), declarationPosition(symbol),
                                 limit.what());
    }
}

// The total runs over all locals, so several locals can together cross the limit; the first one to
// cross is blamed at its own position, under the function's path.
void CommonBuilder::refuseOversizedLocals(const ZELK::ConstantEvaluator& evaluator,
                                          const ZELK::FunctionRecord& function) {
    // Locals are entered in the table when the function is compiled; a size
    // that cannot be computed here is left to the compiler.
    std::size_t total = static_cast<std::size_t>(variableTable->size());
    for (const ZELK::VariableRecord& local : function.locals) {
        const ZELK::TypeRef type = local.symbol.getType();
        try {
            total += entriesOf(evaluator, type);
        } catch (const UnsupportedError&) {
            continue;
        }
        if (total > MAX_DECLARED_VARIABLES) {
            const UnsupportedError limit(
                "Cannot handle systems with more than %zu variables at line %d",
                MAX_DECLARED_VARIABLES, declarationLine(type));
            throw DeclarationRefusal(declarationPath(function.symbol),
                                     declarationPosition(local.symbol, local.init), limit.what());
        }
    }
}

// Arrays and records become a container entry, with children named like a[0] or r.f built beneath
// it. Array elements carry an empty symbol, while record fields keep theirs. A size of 0 or less
// leaves a container without children, as entriesOf counts.
void CommonBuilder::buildVariables(Variable* parent, const ZELK::ConstantEvaluator& evaluator,
                                   const std::string& name, const ZELK::TypeRef& type,
                                   const ZELK::SymbolRef& symbol) {
    const bool constant = type.hasAnyPrefix(ZELK::PREFIX_CONSTANT);
    const bool meta = type.hasAnyPrefix(ZELK::PREFIX_META);
    if (type.hasBase(ZELK::BASE_ARRAY)) {
        const int size = valueOrRefuse(evaluator, type.getArraySize());
        Variable* container =
            variableTable->addStatic(parent, symbol, name, CONTAINER_LOWER, CONTAINER_UPPER);
        const ZELK::TypeRef element = type.getSubType();
        for (int i = 0; i < size; ++i) {
            buildVariables(container, evaluator, name + "[" + std::to_string(i) + "]", element,
                           ZELK::SymbolRef());
        }
    } else if (type.hasBase(ZELK::BASE_CLOCK)) {
        // Clocks are registered with ClockInfo first; a table limit raised here becomes a
        // DeclarationRefusal in buildDeclarations.
        variableTable->addClock(parent, symbol, ClockInfo::addClock(name));
    } else if (type.hasBase(ZELK::BASE_CHANNEL)) {
        // The channel itself lives in ChannelInfo; the table entry only keeps its id as a
        // constant.
        const int id = ChannelInfo::addChannel(type.hasAnyPrefix(ZELK::PREFIX_URGENT),
                                               type.hasAnyPrefix(ZELK::PREFIX_BROADCAST), name, 0);
        variableTable->addConstant(parent, symbol, id);
    } else if (type.hasBase(ZELK::BASE_RECORD)) {
        Variable* container =
            variableTable->addStatic(parent, symbol, name, CONTAINER_LOWER, CONTAINER_UPPER);
        const ZELK::ScopeFrame fields = type.getRecordFields();
        for (int k = 0; k < fields.symbolCount(); ++k) {
            const ZELK::SymbolRef field = fields.symbolAt(k);
            buildVariables(container, evaluator, name + "." + field.getName(), field.getType(),
                           field);
        }
    } else if (type.hasBase(ZELK::BASE_INT) || type.hasBase(ZELK::BASE_BOOL)) {
        if (constant) {
            // A constant keeps its value in the variable itself; any 32-bit
            // value may be its initialiser's.
            variableTable->addStatic(parent, symbol, name, INT32_MIN, INT32_MAX);
            return;
        }
        const ZELK::IntRange range =
            type.hasBase(ZELK::BASE_BOOL) ? ZELK::IntRange(0, 1) : integerRange(evaluator, type);
        // Meta and ordinary integers are numbered in separate tables, each starting at value 0
        // within its range; the table entry records the index in the matching table.
        if (meta) {
            const int index = metaVariables.add(name, range.lower, range.upper, 0);
            variableTable->addMeta(parent, symbol, index);
        } else {
            const int index = integerVariables.add(name, range.lower, range.upper, 0);
            variableTable->addInteger(parent, symbol, index);
        }
    } else {
        throw Bug("Invalid variable type");
    }
}

// Each record adds one measure, in list order. A record without a guard passes an empty handle.
void CommonBuilder::buildProgressMeasures(const std::list<ZELK::ProgressRecord>& measures,
                                          Compiler& compiler) {
    for (const ZELK::ProgressRecord& record : measures) {
        ExpressionHandle guard;
        if (!record.guard.isEmpty()) {
            guard = compiler.compileValue(record.guard);
        }
        system->addProgressMeasure(guard, compiler.compileValue(record.measure));
    }
}
