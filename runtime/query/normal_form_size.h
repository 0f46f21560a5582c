#ifndef RUNTIME_QUERY_NORMAL_FORM_SIZE_H
#define RUNTIME_QUERY_NORMAL_FORM_SIZE_H

#include <cstdint>

class TCTLExpression;

// The number of conjunctions in the disjunctive normal form of the formula,
// or of its negation when negated is set, counted without building it: an And
// multiplies and an Or adds (the other way round under negation); a ClockExpr
// of n constraints counts n when negated (its negation is an Or of n), else
// 1; every other atom 1. Saturates at UINT64_MAX. Lets a query whose normal
// form would exhaust memory be refused before it is built.
uint64_t normalFormSize(const TCTLExpression& formula, bool negated);

#endif
