#ifndef RUNTIME_BUILDER_ACCESS_ANALYSIS_H
#define RUNTIME_BUILDER_ACCESS_ANALYSIS_H

#include "runtime/compiler/variable_table.h"

#include "modellang/constant_evaluator.h"
#include "modellang/expr.h"
#include "modellang/range_calculator.h"

// Which runtime variables an expression of the model refers to, found on the
// expression tree without running anything: the channels a synchronisation
// may use, the clocks a side of a clock constraint may stand for, the
// variables an update certainly assigns. Array indices are resolved by the
// interval of values they can take over the evaluator's valuation; an index
// whose interval cannot be computed raises UnsupportedError.
//
// Identifiers bound in the valuation (constants, fixed process parameters)
// stand for their bound expression; others are looked up from the scope. A
// process's reference parameter is a constant holding the table index of
// the variable it refers to: that variable is the one meant.
class VariableAccessCollector {
  public:
    VariableAccessCollector(const ZELK::ConstantEvaluator& evaluator, Variable* scope,
                            const VariableTable& table);

    // The one variable the expression certainly denotes, or null.
    Variable* designate(const ZELK::ExprNode& expression) const;
    // Adds every variable the expression may denote.
    void possibleVariables(const ZELK::ExprNode& expression, VariableSet& variables) const;
    // Adds every variable the expression certainly assigns when evaluated;
    // writes inside called functions are not seen.
    void collectWrites(const ZELK::ExprNode& expression, VariableSet& variables) const;

  private:
    const ZELK::ExprNode* binding(const ZELK::ExprNode& identifier) const;
    Variable* follow(Variable* variable) const;
    ZELK::IntRange indexRange(const ZELK::ExprNode& index) const;

    const ZELK::ConstantEvaluator& evaluator;
    Variable* scope;
    const VariableTable& table;
    ZELK::RangeCalculator ranges;
};

// Adds the variable and all its descendants (elements, fields) to the set.
void addWithDescendants(Variable* variable, VariableSet& variables);

#endif
