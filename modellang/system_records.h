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

// Where a template or an edge came from in an XML model document: a positive
// value is the 1-based position of its element among the same-named sibling
// elements, which can differ from the record's number because empty elements
// are skipped and templates may also be written as text.
inline constexpr int ELEMENT_NONE = 0; // not read from an XML document
// A template written as text in the document's global "declaration".
inline constexpr int ELEMENT_IN_DECLARATION = -1;

struct LocationRecord {
    SymbolRef symbol;   // type BASE_LOCATION (urgent or committed bits), user data this record
    ExprNode invariant; // empty when none
    int number = 0;     // position within its template, from 0
};

struct EdgeRecord {
    int number = 0;
    int element = ELEMENT_NONE; // its "transition" element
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
    int element = ELEMENT_NONE; // its "template" element, or ELEMENT_IN_DECLARATION
    SymbolRef init;             // the initial location; null until set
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
