// Function calls: arguments are stored into the callee's parameter entries
// (children 0..n-1 of its entry) before the call instruction.
#include "modellang/expr_kind.h"
#include "runtime/compiler/compiler.h"
#include "runtime/compiler/source_line.h"
#include "runtime/model/exceptions.h"

#include <climits>
#include <utility>
#include <vector>

namespace {

// A null type counts as not a reference.
bool isReferenceParameter(const ZELK::TypeRef& type) {
    return !type.isNull() && type.hasAnyPrefix(ZELK::PREFIX_REFERENCE);
}

// Depth-first search for any call node; an empty node holds none.
bool containsCall(const ZELK::ExprNode& expression) {
    if (expression.isEmpty()) {
        return false;
    }
    if (expression.getKind() == ZELK::EXPR_CALL) {
        return true;
    }
    for (int i = 0; i < expression.getSubCount(); ++i) {
        if (containsCall(expression[i])) {
            return true;
        }
    }
    return false;
}

} // namespace

void Compiler::emitCall(const ZELK::ExprNode& expression) {
    const ZELK::ExprNode& function = expression[0];
    const ZELK::TypeRef functionType = function.getType();
    if (!functionType.hasBase(ZELK::BASE_FUNCTION)) {
        throw UnsupportedError("Cannot build expression at line %d", sourceLine(expression));
    }
    const ZELK::ScopeFrame parameters = functionType.getParameters();
    const int arguments = expression.getSubCount() - 1;
    // Sub-node 0 is the callee, so f(a, b) has three sub-nodes and two arguments; a null parameter
    // frame means no parameters.
    if (arguments != (parameters.isNull() ? 0 : parameters.symbolCount())) {
        throw UnsupportedError("Cannot build expression at line %d", sourceLine(expression));
    }
    // The function's index stays at the bottom while arguments are stored. Each store duplicates
    // it (OP_COPY) and selects parameter k-1 with OP_ARRAY, so the index is still there for the
    // final OP_LOADVAR and OP_CALL.
    emitReference(function);
    bool staged = false;
    // Starts at the second argument, because a call inside the first one runs before any parameter
    // has been stored.
    for (int k = 2; k <= arguments; ++k) {
        staged = staged || containsCall(expression[k]);
    }
    if (staged) {
        // A later argument calls a function, which may call this one and
        // overwrite the parameters stored so far: every argument is first
        // evaluated into a temporary of this call site.
        emitStagedArguments(expression, parameters);
    } else {
        for (int k = 1; k <= arguments; ++k) {
            const ZELK::TypeRef type = parameters.symbolAt(k - 1).getType();
            op(OP_COPY);
            op(OP_PUSH, k - 1);
            op(OP_ARRAY);
            const bool reference = emitExpression(expression[k]);
            // A reference parameter is given the argument's variable index.
            if (isReferenceParameter(type)) {
                if (!reference) {
                    // The parameter refers to a temporary holding the value.
                    const Variable* temporary =
                        variables->addStatic(nullptr, ZELK::SymbolRef(), "", INT_MIN, INT_MAX);
                    op(OP_PUSH, temporary->getIndex());
                    // OP_SWAP puts the temporary's index under the value, so the first OP_ASSIGN
                    // stores the value into the temporary.
                    op(OP_SWAP);
                    op(OP_ASSIGN);
                }
                op(OP_ASSIGN);
            } else if (type.hasBase(ZELK::BASE_BOOL)) {
                // A variable argument is loaded first; the double NOT then turns any non-zero
                // value into 1, for example 5 into 1.
                if (reference) {
                    op(OP_LOADVAR);
                }
                emitNormalisedBool();
                op(OP_ASSIGN);
            } else {
                op(reference ? OP_ASSIGNN : OP_ASSIGN);
            }
            // Discards what the store leaves, so only the function's index remains for the next
            // argument.
            op(OP_POP);
        }
    }
    op(OP_LOADVAR);
    op(OP_CALL);
    // The callee's need counts on top of the current height, so a depth of 2 and a callee need of
    // 5 give a height of 7.
    noteHeight(int64_t{depth} + callNeed(function));
}

int32_t Compiler::callNeed(const ZELK::ExprNode& function) const {
    // Calls name their function; it is compiled before any code that calls it.
    const Variable* entry = function.getKind() == ZELK::EXPR_IDENT && scope != nullptr
                                ? scope->lookup(function.getSymbol())
                                : nullptr;
    // getValue(nullptr) gives the function's entry word. A missing entry or a negative need is an
    // internal fault, not a refusal.
    const int32_t need = entry == nullptr ? -1 : program->getCallNeed(entry->getValue(nullptr));
    if (need < 0) {
        throw Bug("Call of %s, a function not compiled before", function.toString().c_str());
    }
    return need;
}

void Compiler::emitStagedArguments(const ZELK::ExprNode& call, const ZELK::ScopeFrame& parameters) {
    const int arguments = call.getSubCount() - 1;
    // What each temporary holds once its argument ran.
    enum class Held { Value, Index, Tree };
    std::vector<std::pair<const Variable*, Held>> staged;
    staged.reserve(static_cast<std::size_t>(arguments));
    for (int k = 1; k <= arguments; ++k) {
        const ZELK::TypeRef type = parameters.symbolAt(k - 1).getType();
        const ZELK::ExprNode& argument = call[k];
        // A record passed by value is copied into a new variable of its type with the reference
        // prefix removed; the argument must denote a variable, otherwise it is refused.
        if (!isReferenceParameter(type) && type.hasBase(ZELK::BASE_RECORD)) {
            Variable* copy = declareVariable(
                nullptr, type.withPrefix(false, ZELK::PREFIX_REFERENCE), "", ZELK::SymbolRef());
            op(OP_PUSH, copy->getIndex());
            if (!emitExpression(argument)) {
                throw UnsupportedError("Not supported at line %d", sourceLine(argument));
            }
            op(OP_ASSIGNN);
            op(OP_POP);
            staged.emplace_back(copy, Held::Tree);
            continue;
        }
        const Variable* temporary =
            variables->addStatic(nullptr, ZELK::SymbolRef(), "", INT_MIN, INT_MAX);
        op(OP_PUSH, temporary->getIndex());
        Held held = Held::Value;
        if (isReferenceParameter(type)) {
            // A variable argument leaves its index; any other its value, and
            // the parameter then refers to the temporary.
            held = emitExpression(argument) ? Held::Index : Held::Value;
        } else {
            emitValue(argument);
        }
        op(OP_ASSIGN);
        op(OP_POP);
        staged.emplace_back(temporary, held);
    }
    // This second pass runs only after every argument has been evaluated, so no argument's call
    // can overwrite the parameters stored here.
    for (int k = 1; k <= arguments; ++k) {
        const ZELK::TypeRef type = parameters.symbolAt(k - 1).getType();
        const auto [temporary, held] = staged[static_cast<std::size_t>(k - 1)];
        op(OP_COPY);
        op(OP_PUSH, k - 1);
        op(OP_ARRAY);
        op(OP_PUSH, temporary->getIndex());
        // A staged record copy is stored whole with OP_ASSIGNN from the copy's index.
        if (held == Held::Tree) {
            op(OP_ASSIGNN);
        } else {
            // A value parameter, or a reference whose argument left an index, takes the
            // temporary's contents. A reference whose argument left a value takes the temporary's
            // own index, so it refers to the temporary.
            const bool valueOfTemporary = !isReferenceParameter(type) || held == Held::Index;
            if (valueOfTemporary) {
                op(OP_LOADVAR);
            }
            // A boolean value parameter is normalised to 0 or 1 after loading, as on the unstaged
            // path.
            if (!isReferenceParameter(type) && type.hasBase(ZELK::BASE_BOOL)) {
                emitNormalisedBool();
            }
            op(OP_ASSIGN);
        }
        op(OP_POP);
    }
}
