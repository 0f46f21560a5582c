#ifndef SERVER_CHECKER_PROPERTY_RECORD_H
#define SERVER_CHECKER_PROPERTY_RECORD_H

#include "modellang/expr.h"
#include "runtime/expressions/tctl_expression.h"
#include "server/protocol/query_kind.h"

// One accepted query of a text.
struct PropertyRecord {
    // Its line in the query text, as the grammar reports it.
    int line = 0;
    // Its position in the list, from 0.
    int index = 0;
    QueryKind kind = QueryKind::Reachable;
    // The parsed expression; for p --> q a node of kind 64 over p and q.
    ZELK::ExprNode formula;
    // The formula as written (not negated); for p --> q the Or of both sides,
    // p on the left.
    TCTLExpressionHandle compiled;
};

#endif
