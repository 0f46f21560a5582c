// Translation of expressions by kind.
#include "modellang/expr_kind.h"
#include "runtime/compiler/compiler.h"
#include "runtime/compiler/source_line.h"
#include "runtime/model/exceptions.h"

#include <cassert>

namespace {

// Bool counts as integer, since booleans are stored as 0 or 1.
bool hasIntegerType(const ZELK::ExprNode& expression) {
    const ZELK::TypeRef type = expression.getType();
    return type.hasBase(ZELK::BASE_INT) || type.hasBase(ZELK::BASE_BOOL);
}

bool isClockConstraintType(const ZELK::TypeRef& type) {
    return type.hasBase(ZELK::BASE_INVARIANT) || type.hasBase(ZELK::BASE_GUARD) ||
           type.hasBase(ZELK::BASE_CONSTRAINT);
}

// Holds for every kind whose value lies between EXPR_LESS and EXPR_GREATER inclusive.
bool isComparison(int kind) {
    return kind >= ZELK::EXPR_LESS && kind <= ZELK::EXPR_GREATER;
}

// Kinds no code exists for: initialiser lists (outside initialisers), the
// deadlock atom, rates and the query quantifiers.
bool lacksTranslation(int kind) {
    return kind == ZELK::EXPR_LIST || kind == ZELK::EXPR_DEADLOCK || kind == ZELK::EXPR_RATE ||
           (kind >= ZELK::EXPR_EXISTS_EVENTUALLY && kind <= ZELK::EXPR_LEADS_TO);
}

bool isReferenceType(const ZELK::TypeRef& type) {
    return !type.isNull() && type.hasAnyPrefix(ZELK::PREFIX_REFERENCE);
}

// The instruction of a binary integer operator, or OP_NOP when it has none.
Opcode binaryOpcode(int kind) {
    switch (kind) {
    case ZELK::EXPR_ADD:
        return OP_PLUS;
    case ZELK::EXPR_MUL:
        return OP_MULT;
    case ZELK::EXPR_DIV:
        return OP_DIV;
    case ZELK::EXPR_REM:
        return OP_MOD;
    case ZELK::EXPR_BITAND:
        return OP_BAND;
    case ZELK::EXPR_BITOR:
        return OP_BOR;
    case ZELK::EXPR_BITXOR:
        return OP_BXOR;
    case ZELK::EXPR_SHL:
        return OP_BLSH;
    case ZELK::EXPR_SHR:
        return OP_BRSH;
    case ZELK::EXPR_MINIMUM:
        return OP_MIN;
    case ZELK::EXPR_MAXIMUM:
        return OP_MAX;
    case ZELK::EXPR_LESS:
        return OP_LT;
    case ZELK::EXPR_LESS_EQ:
        return OP_LE;
    case ZELK::EXPR_EQUAL:
        return OP_EQ;
    default:
        return OP_NOP;
    }
}

// The instruction of a compound assignment /= ... >>=.
Opcode compoundOpcode(int kind) {
    switch (kind) {
    case ZELK::EXPR_DIV_ASSIGN:
        return OP_DIV;
    case ZELK::EXPR_REM_ASSIGN:
        return OP_MOD;
    case ZELK::EXPR_MUL_ASSIGN:
        return OP_MULT;
    case ZELK::EXPR_AND_ASSIGN:
        return OP_BAND;
    case ZELK::EXPR_OR_ASSIGN:
        return OP_BOR;
    case ZELK::EXPR_XOR_ASSIGN:
        return OP_BXOR;
    case ZELK::EXPR_SHL_ASSIGN:
        return OP_BLSH;
    case ZELK::EXPR_SHR_ASSIGN:
        return OP_BRSH;
    default:
        return OP_NOP;
    }
}

[[noreturn]] void cannotBuild(const ZELK::ExprNode& expression) {
    throw UnsupportedError("Cannot build expression at line %d", sourceLine(expression));
}

} // namespace

// Whatever word emitExpression leaves is used as is, so callers must pass an expression that
// yields a variable's index.
void Compiler::emitReference(const ZELK::ExprNode& expression) {
    emitExpression(expression);
}

// A variable's index is turned into its value, and an existing value stays as it is.
void Compiler::emitValue(const ZELK::ExprNode& expression) {
    if (emitExpression(expression)) {
        op(OP_LOADVAR);
    }
}

// Emits code leaving exactly one word, which the final assert checks. Returns true when that word
// is a variable's table index rather than a value. Empty expressions and kinds without a
// translation are refused.
bool Compiler::emitExpression(const ZELK::ExprNode& expression) {
    if (expression.isEmpty()) {
        throw UnsupportedError("Cannot build expression");
    }
    const int kind = expression.getKind();
    const int startDepth = depth;
    if (lacksTranslation(kind)) {
        cannotBuild(expression);
    }
    // Short-circuit &&: a is duplicated so the jump can test the copy. When a is 0 the jump skips
    // b and a's 0 is the result. Otherwise the result is a AND b.
    if (kind == ZELK::EXPR_LAND) {
        emitValue(expression[0]);
        op(OP_COPY);
        const int32_t skip = jumpForward(OP_JMPZ);
        emitValue(expression[1]);
        op(OP_AND);
        patch(skip, getPosition());
        return false;
    }
    const ZELK::TypeRef type = expression.getType();
    // A comparison typed as a guard, invariant or constraint is a clock test and goes to
    // emitClockComparison.
    if (isClockConstraintType(type)) {
        if (isComparison(kind)) {
            emitClockComparison(expression);
            return false;
        }
        // A guard "i == 2 || x < 3" has an integer left side and keeps the
        // row of ||; every other kind cannot be made a conjunction of clock
        // constraints.
        if (!(kind == ZELK::EXPR_LOR && type.hasBase(ZELK::BASE_GUARD) &&
              hasIntegerType(expression[0]))) {
            throw UnsupportedError("Cannot normalise %s at line %d", expression.toString().c_str(),
                                   sourceLine(expression));
        }
    }
    bool reference = false;
    switch (kind) {
    case ZELK::EXPR_EQUAL:
    case ZELK::EXPR_NOT_EQUAL:
        if (expression[0].getType().hasBase(ZELK::BASE_RECORD) ||
            expression[1].getType().hasBase(ZELK::BASE_RECORD)) {
            // The containers' own values are no contents to compare.
            throw UnsupportedError("Not supported: comparison of records at line %d",
                                   sourceLine(expression));
        }
        emitValue(expression[0]);
        emitValue(expression[1]);
        op(OP_EQ);
        if (kind == ZELK::EXPR_NOT_EQUAL) {
            op(OP_NOT);
        }
        break;
    case ZELK::EXPR_ADD:
    case ZELK::EXPR_MUL:
    case ZELK::EXPR_DIV:
    case ZELK::EXPR_REM:
    case ZELK::EXPR_BITAND:
    case ZELK::EXPR_BITOR:
    case ZELK::EXPR_BITXOR:
    case ZELK::EXPR_SHL:
    case ZELK::EXPR_SHR:
    case ZELK::EXPR_MINIMUM:
    case ZELK::EXPR_MAXIMUM:
    case ZELK::EXPR_LESS:
    case ZELK::EXPR_LESS_EQ:
        emitValue(expression[0]);
        emitValue(expression[1]);
        op(binaryOpcode(kind));
        break;
    // Built as a + (-b).
    case ZELK::EXPR_SUB:
        emitValue(expression[0]);
        emitValue(expression[1]);
        op(OP_UMINUS);
        op(OP_PLUS);
        break;
    // a >= b is emitted as !(a < b) and a > b as !(a <= b).
    case ZELK::EXPR_GREATER_EQ:
        emitValue(expression[0]);
        emitValue(expression[1]);
        op(OP_LT);
        op(OP_NOT);
        break;
    case ZELK::EXPR_GREATER:
        emitValue(expression[0]);
        emitValue(expression[1]);
        op(OP_LE);
        op(OP_NOT);
        break;
    // Uses !(!a && !b) with the same skip as &&. When a is 1, !a is 0, the jump skips b, and the
    // final NOT gives 1.
    case ZELK::EXPR_LOR: {
        emitValue(expression[0]);
        op(OP_NOT);
        op(OP_COPY);
        const int32_t skip = jumpForward(OP_JMPZ);
        emitValue(expression[1]);
        op(OP_NOT);
        op(OP_AND);
        patch(skip, getPosition());
        op(OP_NOT);
        break;
    }
    case ZELK::EXPR_LNOT:
        emitValue(expression[0]);
        op(OP_NOT);
        break;
    case ZELK::EXPR_ASSIGN:
        reference = emitAssignOperator(expression);
        break;
    case ZELK::EXPR_ADD_ASSIGN:
        reference = emitCompoundAssignment(expression, OP_PLUS);
        break;
    case ZELK::EXPR_SUB_ASSIGN:
        // OP_UMINUS is no operator here but marks subtraction for emitCompoundAssignment.
        reference = emitCompoundAssignment(expression, OP_UMINUS);
        break;
    case ZELK::EXPR_DIV_ASSIGN:
    case ZELK::EXPR_REM_ASSIGN:
    case ZELK::EXPR_MUL_ASSIGN:
    case ZELK::EXPR_AND_ASSIGN:
    case ZELK::EXPR_OR_ASSIGN:
    case ZELK::EXPR_XOR_ASSIGN:
    case ZELK::EXPR_SHL_ASSIGN:
    case ZELK::EXPR_SHR_ASSIGN:
        reference = emitCompoundAssignment(expression, compoundOpcode(kind));
        break;
    case ZELK::EXPR_IDENT:
        reference = emitIdentifier(expression);
        break;
    case ZELK::EXPR_CONST:
        op(OP_PUSH, expression.getValue());
        break;
    // The array's index and the element number give, through OP_ARRAY, the element's index.
    case ZELK::EXPR_INDEX:
        emitReference(expression[0]);
        emitValue(expression[1]);
        op(OP_ARRAY);
        reference = true;
        break;
    case ZELK::EXPR_POST_INC:
    case ZELK::EXPR_PRE_INC:
    case ZELK::EXPR_POST_DEC:
    case ZELK::EXPR_PRE_DEC:
        reference = emitIncrementOperator(expression);
        break;
    case ZELK::EXPR_NEGATE:
        emitValue(expression[0]);
        op(OP_UMINUS);
        break;
    case ZELK::EXPR_MEMBER:
        emitReference(expression[0]);
        op(OP_PUSH, expression.getFieldIndex());
        op(OP_ARRAY);
        // A process's reference parameter is a constant holding the index of
        // the variable it stands for.
        if (isReferenceType(type)) {
            op(OP_LOADVAR);
        }
        reference = true;
        break;
    case ZELK::EXPR_IF:
        reference = emitConditional(expression);
        break;
    case ZELK::EXPR_COMMA:
        // The first word is dropped, and the second expression's word and kind are kept.
        emitExpression(expression[0]);
        op(OP_POP);
        reference = emitExpression(expression[1]);
        break;
    case ZELK::EXPR_SYNC:
        emitReference(expression[0]);
        op(OP_LOADVAR);
        // The channel's loaded value is negated when the direction is 0.
        if (expression.getDirection() == 0) {
            op(OP_UMINUS);
        }
        break;
    case ZELK::EXPR_CALL:
        emitCall(expression);
        break;
    default:
        cannotBuild(expression);
    }
    assert(depth == startDepth + 1 && "an expression leaves one word");
    (void)startDepth;
    return reference;
}

// Looks the symbol up from the current scope and pushes its table index. A reference parameter
// holds its target's index, so one load gives the target. Always yields a reference.
bool Compiler::emitIdentifier(const ZELK::ExprNode& expression) {
    const ZELK::SymbolRef symbol = expression.getSymbol();
    const Variable* variable = scope == nullptr ? nullptr : scope->lookup(symbol);
    if (variable == nullptr) {
        throw UnsupportedError("Not supported: %s is not a variable at line %d",
                               expression.toString().c_str(), sourceLine(expression));
    }
    op(OP_PUSH, variable->getIndex());
    if (isReferenceType(expression.getType())) {
        op(OP_LOADVAR);
    }
    return true;
}

// Ints and clocks take the plain value, bools the normalised value. A record needs a variable on
// the right to copy leaf by leaf. The assignment leaves the target's index, which is why true is
// returned.
bool Compiler::emitAssignOperator(const ZELK::ExprNode& expression) {
    const ZELK::TypeRef type = expression[0].getType();
    emitReference(expression[0]);
    if (type.hasBase(ZELK::BASE_INT) || type.hasBase(ZELK::BASE_CLOCK)) {
        emitValue(expression[1]);
        op(OP_ASSIGN);
    } else if (type.hasBase(ZELK::BASE_BOOL)) {
        emitValue(expression[1]);
        emitNormalisedBool();
        op(OP_ASSIGN);
    } else if (type.hasBase(ZELK::BASE_RECORD)) {
        if (!emitExpression(expression[1])) {
            throw UnsupportedError("Not supported at line %d", sourceLine(expression));
        }
        op(OP_ASSIGNN);
    } else {
        throw UnsupportedError("Not supported at line %d", sourceLine(expression));
    }
    return true;
}

// a op= b. An integer += or -= is one increment; a boolean target stores the
// normalised result with assign.
bool Compiler::emitCompoundAssignment(const ZELK::ExprNode& expression, Opcode code) {
    const bool additive = expression.getKind() == ZELK::EXPR_ADD_ASSIGN ||
                          expression.getKind() == ZELK::EXPR_SUB_ASSIGN;
    const bool boolean = expression[0].getType().hasBase(ZELK::BASE_BOOL);
    emitReference(expression[0]);
    // x -= 3 becomes an increment of the target by -3.
    if (additive && !boolean) {
        emitValue(expression[1]);
        if (code == OP_UMINUS) {
            op(OP_UMINUS);
        }
        op(OP_INCREMENT);
        return true;
    }
    // The reference is duplicated so the old value can be loaded while the index stays below for
    // the assignment: ref, old, b, result.
    op(OP_COPY);
    op(OP_LOADVAR);
    emitValue(expression[1]);
    if (code == OP_UMINUS) {
        op(OP_UMINUS);
        op(OP_PLUS);
    } else {
        op(code);
    }
    if (boolean) {
        emitNormalisedBool();
    }
    op(OP_ASSIGN);
    return true;
}

// Pre forms: ref, COPY, LOADVAR gives ref v, and adding the step and assigning leaves ref, so a
// reference is returned. Post forms swap to v ref, reload to v ref v, assign to leave v ref and
// pop, so only the old value v remains.
bool Compiler::emitIncrementOperator(const ZELK::ExprNode& expression) {
    const int kind = expression.getKind();
    const int32_t step = kind == ZELK::EXPR_POST_INC || kind == ZELK::EXPR_PRE_INC ? 1 : -1;
    const bool post = kind == ZELK::EXPR_POST_INC || kind == ZELK::EXPR_POST_DEC;
    emitReference(expression[0]);
    op(OP_COPY);
    op(OP_LOADVAR);
    if (post) {
        // Leaves the old value below the assignment.
        op(OP_SWAP);
        op(OP_COPY);
        op(OP_LOADVAR);
    }
    op(OP_PUSH, step);
    op(OP_PLUS);
    op(OP_ASSIGN);
    if (post) {
        op(OP_POP);
    }
    return !post;
}

// k ? a : b. Three words after a's code are patched once b's code is known,
// so that both branches leave the same kind of word.
bool Compiler::emitConditional(const ZELK::ExprNode& expression) {
    emitValue(expression[0]);
    const int32_t toElse = jumpForward(OP_JMPZ);
    const int branchDepth = depth;
    const bool thenReference = emitExpression(expression[1]);
    const int32_t join = reserve(3);
    patch(toElse, getPosition());
    // Only one branch runs, so the else branch starts from the depth the then branch started from.
    depth = branchDepth;
    const bool elseReference = emitExpression(expression[2]);
    if (thenReference && !elseReference) {
        patch(join, OP_LOADVAR);
        patch(join + 1, OP_JMP);
        patch(join + 2, getPosition());
        return false;
    }
    if (!thenReference && elseReference) {
        op(OP_LOADVAR);
    }
    patch(join, OP_JMP);
    patch(join + 1, getPosition());
    patch(join + 2, OP_NOP);
    return thenReference && elseReference;
}
