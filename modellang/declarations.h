#ifndef MODELLANG_DECLARATIONS_H
#define MODELLANG_DECLARATIONS_H

#include "modellang/expr.h"
#include "modellang/scope_frame.h"
#include "modellang/symbol.h"
#include "modellang/type.h"

#include <list>
#include <memory>
#include <string>

namespace ZELK {

class BlockStatement;

// A declared variable; its symbol's user data points at this record.
struct VariableRecord {
    SymbolRef symbol;
    ExprNode init; // empty when the declaration has no initialiser
};

// A declared function; its symbol's user data points at this record, so the
// record stays where it was appended and is never copied.
struct FunctionRecord {
    SymbolRef symbol;
    SymbolSet changes; // every symbol the body may change
    std::list<VariableRecord> locals;
    std::unique_ptr<BlockStatement> body; // null until the builder sets it

    FunctionRecord();
    FunctionRecord(const FunctionRecord&) = delete;
    FunctionRecord& operator=(const FunctionRecord&) = delete;
    ~FunctionRecord();
};

struct ProgressRecord {
    ExprNode guard; // empty when the measure has no guard
    ExprNode measure;
};

// The declarations of one scope. The lists only grow and keep their element
// addresses: symbols point at their records.
struct declarations_t {
    ScopeFrame frame;
    std::list<VariableRecord> variables;
    std::list<FunctionRecord> functions;
    std::list<ProgressRecord> progress;

    // Appends a function record and its symbol; answers false when the name
    // was already in the frame (the function is added and indexed anyway).
    bool defineFunction(TypeRef type, const std::string& name, FunctionRecord*& record);
};

} // namespace ZELK

#endif
