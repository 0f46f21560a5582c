#ifndef MODELLANG_EXPR_H
#define MODELLANG_EXPR_H

#include "modellang/expr_kind.h"
#include "modellang/source_position.h"
#include "modellang/symbol.h"
#include "modellang/type.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace ZELK {

struct ExprBlock;
struct FunctionRecord;

// Counted handle to an expression tree node; the null handle is the empty
// expression. Subtrees are shared, never copied. Expressions compare
// structurally (isEqual); isSameNode compares identity.
class ExprNode {
  public:
    ExprNode() = default;
    // A node of the kind with empty operands (as many as the kind has fixed).
    ExprNode(int kind, const SourcePosition& position);
    ExprNode(const ExprNode& other);
    ExprNode(ExprNode&& other) noexcept : block(other.block) { other.block = nullptr; }
    ExprNode& operator=(const ExprNode& other);
    ExprNode& operator=(ExprNode&& other) noexcept;
    // Releasing a tree needs no stack in proportion to its depth.
    ~ExprNode();

    bool isEmpty() const { return block == nullptr; }
    int getKind() const;
    const SourcePosition& getPosition() const;
    int getSubCount() const;
    // Levels of the tree as made: 1 for a leaf, else one more than the
    // deepest operand given to the factory; 0 for the empty expression.
    int getDepth() const;
    int getValue() const;
    int getFieldIndex() const { return getValue(); }
    int getDirection() const { return getValue(); }
    SymbolRef getSymbol() const; // the symbol stored in the node (identifiers)
    TypeRef getType() const;
    void setType(TypeRef type);
    // Operand i, by reference so that it may be replaced in place.
    ExprNode& operator[](int i) const;
    ExprNode subExpression(int i) const { return (*this)[i]; }

    static ExprNode makeConstant(const SourcePosition& position, int value);
    static ExprNode makeIdentifier(const SourcePosition& position, SymbolRef symbol);
    static ExprNode makeNary(const SourcePosition& position, int kind,
                             const std::vector<ExprNode>& operands, TypeRef type);
    static ExprNode makeUnary(const SourcePosition& position, int kind, ExprNode operand,
                              TypeRef type);
    static ExprNode makeBinary(const SourcePosition& position, int kind, ExprNode left,
                               ExprNode right, TypeRef type);
    static ExprNode makeTernary(const SourcePosition& position, int kind, ExprNode first,
                                ExprNode second, ExprNode third, TypeRef type);
    static ExprNode makeMemberAccess(const SourcePosition& position, ExprNode operand, int field,
                                     TypeRef type);
    static ExprNode makeSync(const SourcePosition& position, ExprNode channel, int direction);
    static ExprNode makeDeadlock(const SourcePosition& position);

    bool isEqual(const ExprNode& other) const;
    friend bool operator==(const ExprNode& a, const ExprNode& b) { return a.isEqual(b); }
    bool isSameNode(const ExprNode& other) const { return block == other.block; }
    // Order of creation of the nodes (identity order).
    bool isCreatedBefore(const ExprNode& other) const;

    // The symbol an assignable expression stands for; null when none.
    SymbolRef getReferencedSymbol() const;
    // Whether the storage the expression denotes belongs to a symbol of the set.
    bool designatesAnyOf(const SymbolSet& symbols) const;
    // Adds every symbol for which designatesAnyOf would answer true.
    void collectDesignated(SymbolSet& symbols) const;
    // Whether evaluating the expression may assign a symbol of the set.
    bool changesAnyOf(const SymbolSet& symbols) const;
    bool dependsOnAny(const SymbolSet& symbols) const;
    // Adds every symbol that evaluating the expression may assign.
    void collectChanges(SymbolSet& symbols) const;

    // The text in the new syntax, or the old one (":=" for "="); "" when empty.
    std::string toString(bool oldSyntax = false) const;
    int precedence() const;

  private:
    void appendText(std::string& out, bool oldSyntax) const;
    void appendOperand(std::string& out, int i, bool parenthesise, bool oldSyntax) const;
    void reserveOperands(int n);
    void setDepthFromOperands(int n);
    static void release(ExprBlock* block);
    SymbolRef fieldSymbol() const;
    const FunctionRecord* calledFunction() const;

    ExprBlock* block = nullptr;
};

std::ostream& operator<<(std::ostream& out, const ExprNode& expr);

} // namespace ZELK

#endif
