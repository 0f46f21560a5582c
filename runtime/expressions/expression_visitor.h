#ifndef RUNTIME_EXPRESSIONS_EXPRESSION_VISITOR_H
#define RUNTIME_EXPRESSIONS_EXPRESSION_VISITOR_H

class CommaExpression;
class Constant;
class NotExpression;
class Product;
class StateExpression;

// Walks a run-time expression; operands are visited before the expression
// itself. Compiled programs show nothing inside. Every visit does nothing
// unless overridden.
class ExpressionVisitor {
  public:
    virtual ~ExpressionVisitor() = default;
    virtual void visitProduct(const Product& /*expression*/) {}
    virtual void visitComma(const CommaExpression& /*expression*/) {}
    virtual void visitConstant(const Constant& /*expression*/) {}
    virtual void visitState(const StateExpression& /*expression*/) {}
    virtual void visitNot(const NotExpression& /*expression*/) {}
};

#endif
