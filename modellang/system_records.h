#ifndef MODELLANG_SYSTEM_RECORDS_H
#define MODELLANG_SYSTEM_RECORDS_H

#include "modellang/declarations.h"
#include "modellang/expr.h"
#include "modellang/scope_frame.h"
#include "modellang/symbol.h"
#include "modellang/valuation.h"

#include <list>
#include <string>

namespace ZELK {

struct LocationRecord {
    SymbolRef symbol;   // type BASE_LOCATION (urgent or committed bits), user data this record
    ExprNode invariant; // empty when none
    int number = 0;     // position within its template, from 0
};

struct EdgeRecord {
    int number = 0;
    LocationRecord* src = nullptr;
    LocationRecord* dst = nullptr;
    ExprNode guard;
    ExprNode assign;
    ExprNode sync; // empty, or an EXPR_SYNC node
};

// A template: its frame holds the parameters, then its variables, functions
// and locations. Locations and edges keep their addresses.
struct TemplateRecord : declarations_t {
    SymbolRef symbol; // in the global scope, template type, user data this record
    int number = 0;
    SymbolRef init; // the initial location; null until set
    ScopeFrame parameters;
    std::list<LocationRecord> locations;
    std::list<EdgeRecord> edges;

    // Appends a location; throws TypeException "Duplicate definition of %s"
    // after adding it when the name was already in the frame.
    LocationRecord* defineLocation(const std::string& name, ExprNode invariant);
    // Appends an edge between the locations the two symbols name.
    EdgeRecord* defineEdge(const SymbolRef& source, const SymbolRef& target);
};

struct InstanceRecord {
    SymbolRef symbol;
    TemplateRecord* templ = nullptr;
    Valuation mapping; // parameter symbol to argument expression
};

struct ProcessRecord : InstanceRecord {
    int number = 0; // position in the system line, from 0
};

} // namespace ZELK

#endif
