#include "modellang/declarations.h"

#include "modellang/statement.h"

namespace ZELK {

FunctionRecord::FunctionRecord() = default;

// Destroys the body first, then the locals, the change set and the symbol.
FunctionRecord::~FunctionRecord() {
    body.reset();
    locals.clear();
    changes.clear();
}

bool declarations_t::defineFunction(TypeRef type, const std::string& name,
                                    FunctionRecord*& record) {
    bool isNew = frame.indexOf(name) == -1;
    functions.emplace_back();
    record = &functions.back();
    record->symbol = frame.addSymbol(name, std::move(type), record);
    return isNew;
}

} // namespace ZELK
