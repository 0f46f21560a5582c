#ifndef MODELLANG_EXPRESSION_BUILDER_H
#define MODELLANG_EXPRESSION_BUILDER_H

#include "modellang/abstract_builder.h"
#include "modellang/expr.h"
#include "modellang/expr_stack.h"
#include "modellang/scope_frame.h"
#include "modellang/symbol.h"
#include "modellang/type.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ZELK {

class TimedAutomataSystem;

// Builds expression trees from the parser's calls. Operands are kept on an
// operand stack; every operation leaves exactly one expression for the
// operands it takes, on its error paths as well. Names resolve in the current
// scope, which starts as the frame of the system's global declarations.
class ExpressionBuilder : public AbstractBuilder {
  public:
    explicit ExpressionBuilder(TimedAutomataSystem* system);
    ~ExpressionBuilder() override;
    ExpressionBuilder(const ExpressionBuilder&) = delete;
    ExpressionBuilder& operator=(const ExpressionBuilder&) = delete;

    ExprStack& getExpressions() { return expressions; }

    bool isTypeName(const char* name) override;

    void pushFalse() override;
    void pushTrue() override;
    void pushIdentifier(const char* name) override;
    void pushNumber(int value) override;
    void beginCall(const char* name) override;
    void endCall(unsigned argumentCount) override;
    void addCallArgument(unsigned position) override;
    void applyIndex() override;
    void applyPostIncrement() override;
    void applyPreIncrement() override;
    void applyPostDecrement() override;
    void applyPreDecrement() override;
    void applyAssignment(int kind) override;
    void applyUnary(int kind) override;
    void applyBinary(int kind) override;
    void applyInlineIf() override;
    void applyComma() override;
    void applyMemberAccess(const char* name) override;
    void pushDeadlock() override;

    bool isLocationName(const char* name) override;
    virtual bool isPropertyBuilder();

  protected:
    // Adds an error at the collector's position; skipped without a collector.
    void reportError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Name lookup in the current scope and its parents.
    bool resolveName(const char* name, SymbolRef& result) const;

    // A placeholder operand for a stack that holds fewer entries than an
    // operation needs (reachable only through error productions).
    ExprNode makePlaceholder() const;

    // Pushes the node; when it is deeper than MAX_EXPRESSION_DEPTH, reports
    // that and pushes a placeholder instead, so no walk meets a deeper tree.
    void pushBounded(ExprNode node);

    // Removes and answers the top; a placeholder when the stack is empty.
    ExprNode popOperand();

    // Removes and answers the top n, the deepest first; missing operands at
    // the bottom are placeholders, so the result always holds n entries.
    std::vector<ExprNode> popOperands(std::size_t n);

    static std::string nameText(const char* name) { return name == nullptr ? "" : name; }

    // The type of an expression; null for the empty expression.
    static TypeRef typeOf(const ExprNode& expr);

    ExprStack expressions;
    TimedAutomataSystem* system;
    ScopeFrame scope;

  private:
    void replaceTopByUnary(int kind, bool keepType);
    bool memberType(const ExprNode& operand, const char* name, int& field, TypeRef& type);
};

} // namespace ZELK

#endif
