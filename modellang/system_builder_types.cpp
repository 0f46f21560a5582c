// Types, type definitions, variables, initialisers, progress measures and
// parameters of the system builder, with its construction and helpers.
#include "modellang/system_builder.h"

#include "modellang/exceptions.h"
#include "modellang/expr_kind.h"
#include "modellang/nesting_limits.h"

#include <algorithm>
#include <cassert>

namespace ZELK {

// The parameter frame starts as an empty root, so declareParameter can add to it before the first
// function or template.
SystemBuilder::SystemBuilder(TimedAutomataSystem* system_)
    : ExpressionBuilder(system_), parameters(ScopeFrame::createRoot()) {}

SystemBuilder::~SystemBuilder() {
    // Blocks left open by a syntax error belong to nobody yet; a function's
    // body is owned by its record and stays.
    closeFunction();
    // closeFunction pops every open block and, with them, every open iteration, so both stacks are
    // empty afterwards.
    assert(blockStack.empty() && iterations.empty());
}

declarations_t& SystemBuilder::getCurrentDeclarations() {
    if (currentTemplate != nullptr) {
        return *currentTemplate;
    }
    return system->globalDeclarations();
}

TypeRef SystemBuilder::getElementType(TypeRef type) {
    while (type.hasBase(BASE_ARRAY)) {
        type = type.getSubType();
    }
    return type;
}

TypeRef SystemBuilder::makeArrayType(TypeRef type, unsigned n) {
    for (unsigned level = 0; level < n; ++level) {
        if (type.getDepth() >= MAX_TYPE_DEPTH) {
            // The element type stands in for the refused one, so that a
            // chain of type definitions over it starts afresh.
            reportError("%s", TYPE_TOO_DEEP);
            // The sizes for this level and for the levels not yet made are still on the stack:
            // with n=3 refused at level 1, two sizes are dropped.
            expressions.drop(n - level);
            return getElementType(type);
        }
        // Const and meta are carried from the element onto each array level, so an array of
        // constants is itself constant.
        const bool constant = type.hasAnyPrefix(PREFIX_CONSTANT);
        const bool meta = type.hasAnyPrefix(PREFIX_META);
        // The top size is popped first and wraps the element, so for a[2][3] the 3 becomes the
        // inner level and the 2 the outer.
        TypeRef array = TypeRef::makeArray(popOperand(), type);
        array = array.withPrefix(constant, PREFIX_CONSTANT);
        array = array.withPrefix(meta, PREFIX_META);
        type = array;
    }
    return type;
}

// The prefix bits a grammar code sets on a type of the given base, or -1 when
// the combination is refused.
static int prefixBits(TypePrefixCode code, const TypeRef& base) {
    // Int, bool, array and record take const or meta; channels take urgent, broadcast or both;
    // void and clock take no prefix; any other base is refused even the empty code.
    const bool value =
        base == BASE_INT || base == BASE_BOOL || base == BASE_ARRAY || base == BASE_RECORD;
    const bool channel = base == BASE_CHANNEL;
    const bool plain = value || channel || base == BASE_VOID || base == BASE_CLOCK;
    switch (code) {
    case TYPE_PREFIX_NONE:
        return plain ? 0 : -1;
    case TYPE_PREFIX_CONST:
        return value ? PREFIX_CONSTANT : -1;
    case TYPE_PREFIX_META:
        return value ? PREFIX_META : -1;
    case TYPE_PREFIX_URGENT:
        return channel ? PREFIX_URGENT : -1;
    case TYPE_PREFIX_BROADCAST:
        return channel ? PREFIX_BROADCAST : -1;
    case TYPE_PREFIX_URGENT_BROADCAST:
        return channel ? (PREFIX_URGENT | PREFIX_BROADCAST) : -1;
    }
    return -1;
}

TypeRef SystemBuilder::applyPrefix(TypePrefixCode code, const TypeRef& type) {
    // A null type refuses every prefix, the empty one included.
    const int bits = type.isNull() ? -1 : prefixBits(code, type.getBase());
    if (bits < 0) {
        reportError("Invalid prefix");
        return type;
    }
    return bits == 0 ? type : type.withPrefix(true, bits);
}

TypeRef SystemBuilder::defaultIntRange() const {
    return TypeRef::makeInteger(ExprNode::makeConstant(position, -32767),
                                ExprNode::makeConstant(position, 32767));
}

// The pending type; void when an error production left none.
TypeRef SystemBuilder::topType() const {
    return typeStack.empty() ? TypeRef(BASE_VOID) : typeStack.back().type;
}

void SystemBuilder::popType() {
    if (!typeStack.empty()) {
        typeStack.pop_back();
    }
}

bool SystemBuilder::hasNoRange(const TypeRef& type) {
    return type.getRangeBounds().first.isEmpty();
}

void SystemBuilder::pushNamedType(TypePrefixCode prefix, const char* name, unsigned rangeCount) {
    SymbolRef symbol;
    if (!resolveName(name, symbol) || !symbol.getType().hasBase(BASE_TYPENAME)) {
        // Void is pushed before throwing, so the matching end call still has an entry to pop and
        // the type stack stays balanced.
        typeStack.push_back({BASE_VOID, std::nullopt});
        throw TypeException("Identifier is undeclared or not a type name");
    }
    TypeRef type = symbol.getType().getSubType();
    if (rangeCount != 0) {
        // Only int takes a range, and only with both bounds; otherwise the range expressions are
        // dropped so they do not leak into later operands, and the unranged type is kept.
        if (type == BASE_INT && rangeCount == 2) {
            std::vector<ExprNode> bounds = popOperands(2);
            type = TypeRef::makeInteger(bounds[0], bounds[1]);
        } else {
            reportError("Invalid number of arguments for this type.");
            expressions.drop(rangeCount);
        }
    }
    typeStack.push_back({applyPrefix(prefix, type), std::nullopt});
}

void SystemBuilder::pushStructType(TypePrefixCode prefix, unsigned fieldCount) {
    ScopeFrame fields = ScopeFrame::createRoot();
    // Clipped to the stack size, so fewer entries than fields, as error productions can leave,
    // cannot underflow the stack.
    const std::size_t count = std::min<std::size_t>(fieldCount, typeStack.size());
    for (std::size_t i = typeStack.size() - count; i < typeStack.size(); ++i) {
        // An entry that an error production left without a name is a field
        // without a name.
        const TypeStackEntry& entry = typeStack[i];
        fields.addSymbol(entry.fieldName.value_or(""), entry.type, nullptr);
    }
    typeStack.resize(typeStack.size() - count);
    TypeRef record = TypeRef::makeRecord(fields);
    // A record deeper than the limit is replaced by an empty record, so later uses still see a
    // usable type.
    if (record.getDepth() > MAX_TYPE_DEPTH) {
        reportError("%s", TYPE_TOO_DEEP);
        record = TypeRef::makeRecord(ScopeFrame::createRoot());
    }
    typeStack.push_back({applyPrefix(prefix, record), std::nullopt});
}

void SystemBuilder::addStructField(const char* name, unsigned dimensions) {
    if (typeStack.empty()) {
        typeStack.push_back({BASE_VOID, std::nullopt});
    }
    const TypeRef declared = typeStack.back().type;
    const bool constant = declared.hasAnyPrefix(PREFIX_CONSTANT);
    TypeRef type = declared;
    if (type.hasBase(BASE_INT) && hasNoRange(type)) {
        type = defaultIntRange();
    }
    type = makeArrayType(type, dimensions);
    // The declared type's entry becomes the named field, and the declared type is pushed again for
    // the next field of the same declaration, which endStructField pops; both happen before the
    // checks below throw, so the stack stays in step.
    typeStack.back() = {type, nameText(name)};
    typeStack.push_back({declared, std::nullopt});
    if (constant) {
        throw TypeException("Constant fields not allowed in struct");
    }
    const TypeRef element = getElementType(type);
    // Only bool, int and record elements, also inside arrays, are accepted as fields.
    if (!element.hasBase(BASE_BOOL) && !element.hasBase(BASE_INT) &&
        !element.hasBase(BASE_RECORD)) {
        throw TypeException("Invalid type in structure");
    }
}

void SystemBuilder::endStructField() {
    popType();
}

void SystemBuilder::addTypeDefinition(const char* name, unsigned dimensions) {
    // The type stays on the stack for further names of the same definition until endTypeDefinition
    // pops it.
    const TypeRef type = makeArrayType(topType(), dimensions);
    scope.addSymbol(nameText(name), TypeRef::makeTypeName(type), nullptr);
}

void SystemBuilder::endTypeDefinition() {
    popType();
}

void SystemBuilder::declareVariable(const char* name, unsigned dimensions, bool hasInitialiser) {
    ExprNode init;
    // The initialiser was pushed last and lies above the array sizes, so it is popped before
    // makeArrayType takes them.
    if (hasInitialiser && !expressions.empty()) {
        init = popOperand();
    }
    TypeRef type = topType();
    if (type.hasBase(BASE_INT)) {
        const bool constant = type.hasAnyPrefix(PREFIX_CONSTANT);
        // An unranged non-constant int gets the default range and keeps meta; a ranged constant is
        // reported and becomes a plain constant int; an unranged constant stays as it is.
        if (!constant && hasNoRange(type)) {
            type = defaultIntRange().withPrefix(type.hasAnyPrefix(PREFIX_META), PREFIX_META);
        } else if (constant && !hasNoRange(type)) {
            reportError("Constant must not have a range specification");
            type = TypeRef(BASE_INT).withPrefix(true, PREFIX_CONSTANT);
        }
    }
    type = makeArrayType(type, dimensions);
    const TypeRef element = getElementType(type);
    if (element.hasBase(BASE_CLOCK)) {
        if (currentFunction != nullptr) {
            reportError("Clock declarations are not allowed inside functions");
        }
        if (!init.isEmpty()) {
            reportError("Clocks cannot have initialisers");
        }
    } else if (element.hasBase(BASE_RECORD) || element.hasBase(BASE_INT) ||
               element.hasBase(BASE_BOOL)) {
        if (type.hasAnyPrefix(PREFIX_CONSTANT) && init.isEmpty()) {
            reportError("Constants must have an initialiser");
        }
    } else if (element.hasBase(BASE_CHANNEL)) {
        if (!init.isEmpty()) {
            reportError("Channels cannot have initialisers");
        }
    } else {
        // No variable is defined; iterationStart detects a refused iterator when the name then
        // fails to resolve.
        reportError("Cannot declare variable of this type");
        return;
    }
    if (currentFunction != nullptr) {
        system->defineLocalVariable(*currentFunction, scope, type, nameText(name), init);
    } else {
        system->defineVariable(getCurrentDeclarations(), type, nameText(name), init);
    }
}

void SystemBuilder::endVariableDeclaration() {
    popType();
}

void SystemBuilder::nameFieldInitialiser(const char* name) {
    if (expressions.empty()) {
        // A placeholder stands in when the named value is missing, so the name still has an
        // expression to attach to.
        expressions.push_back(makePlaceholder());
    }
    ExprNode& top = expressions.back();
    ScopeFrame field = ScopeFrame::createRoot();
    field.addSymbol(nameText(name), typeOf(top), nullptr);
    // The name travels as a one-field record type on the expression; buildInitialiserList reads it
    // back and restores the field's own type. For x: 5 the item becomes a record with field x of
    // 5's type.
    top.setType(TypeRef::makeRecord(field));
}

void SystemBuilder::buildInitialiserList(unsigned count) {
    // Clipped to the stack size so a short stack cannot underflow; the items keep their written
    // order.
    const std::size_t n = std::min<std::size_t>(count, expressions.size());
    std::vector<ExprNode> items(expressions.end() - static_cast<std::ptrdiff_t>(n),
                                expressions.end());
    expressions.drop(n);
    ScopeFrame fields = ScopeFrame::createRoot();
    for (ExprNode& item : items) {
        // Each item carries the one-field record that names it; an item that
        // was never named is positional.
        const TypeRef wrapper = typeOf(item);
        std::string fieldName;
        TypeRef fieldType = wrapper;
        if (wrapper.hasBase(BASE_RECORD) && !(wrapper.getRecordFields().isNull()) &&
            wrapper.getRecordFields().symbolCount() > 0) {
            const SymbolRef named = wrapper.getRecordFields().symbolAt(0);
            fieldName = named.getName();
            fieldType = named.getType();
        }
        fields.addSymbol(fieldName, fieldType, nullptr);
        item.setType(fieldType);
    }
    pushBounded(ExprNode::makeNary(position, EXPR_LIST, items, TypeRef::makeRecord(fields)));
}

void SystemBuilder::declareProgressMeasure(bool hasGuard) {
    // The measure is on top and the guard, when there is one, lies below it; an empty stack
    // defines nothing.
    if (expressions.empty()) {
        return;
    }
    const ExprNode measure = popOperand();
    ExprNode guard;
    if (hasGuard && !expressions.empty()) {
        guard = popOperand();
    }
    system->defineProgressMeasure(getCurrentDeclarations(), guard, measure);
}

void SystemBuilder::declareParameter(const char* name, bool byReference, unsigned dimensions) {
    TypeRef type = topType();
    // Arrays are always passed by reference; an explicit reference to an array is reported but
    // accepted.
    if (type.hasBase(BASE_ARRAY) || dimensions != 0) {
        if (byReference) {
            reportError("declaration of array of references");
        }
        byReference = true;
    }
    // Only an unranged int passed by value gets the default range; references and constants keep
    // their type.
    if (!byReference && !type.hasAnyPrefix(PREFIX_CONSTANT) && type.hasBase(BASE_INT) &&
        hasNoRange(type)) {
        type = defaultIntRange();
    }
    type = makeArrayType(type, dimensions);
    parameters.addSymbol(nameText(name), type.withPrefix(byReference, PREFIX_REFERENCE), nullptr);
    // The check comes after the parameter is added, so a refused clock or channel still occupies
    // its place.
    if (!byReference) {
        const TypeRef element = getElementType(type);
        if (element.hasBase(BASE_CHANNEL) || element.hasBase(BASE_CLOCK)) {
            throw TypeException("Value parameters of this type are not allowed");
        }
    }
}

void SystemBuilder::endParameterDeclaration() {
    popType();
}

} // namespace ZELK
