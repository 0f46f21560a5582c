#ifndef MODELLANG_PARSER_BUILDER_H
#define MODELLANG_PARSER_BUILDER_H

#include "modellang/error_collector.h"
#include "modellang/source_position.h"

#include <cstdint>

namespace ZELK {

// Prefix words of a type as the grammar hands them to a builder. These are
// not the prefix bits of a type; the builder translates them.
enum TypePrefixCode : int {
    TYPE_PREFIX_NONE = 0,
    TYPE_PREFIX_CONST = 1,
    TYPE_PREFIX_URGENT = 2,
    TYPE_PREFIX_BROADCAST = 4,
    TYPE_PREFIX_URGENT_BROADCAST = 6,
    TYPE_PREFIX_META = 8,
};

// The building operations through which the grammar, the scanner and the XML
// reader hand what they read to a builder. Operands travel on the builder's
// expression and type stacks; counts say how many entries an operation
// consumes. Names are owned by the caller: a builder copies what it keeps.
// The declaration order is the slot order and must not change.
class ParserBuilder {
  public:
    virtual ~ParserBuilder() = default;

    virtual void setErrorCollector(ErrorCollector* collector) = 0;
    virtual void setPosition(const SourcePosition& position) = 0;
    virtual bool isTypeName(const char* name) = 0;

    // Types and declarations.
    virtual void pushNamedType(TypePrefixCode prefix, const char* name, uint32_t rangeCount) = 0;
    virtual void pushStructType(TypePrefixCode prefix, uint32_t fieldCount) = 0;
    virtual void addStructField(const char* name, uint32_t dimensions) = 0;
    virtual void endStructField() = 0;
    virtual void addTypeDefinition(const char* name, uint32_t dimensions) = 0;
    virtual void endTypeDefinition() = 0;
    virtual void declareVariable(const char* name, uint32_t dimensions, bool hasInitialiser) = 0;
    virtual void endVariableDeclaration() = 0;
    virtual void buildInitialiserList(uint32_t count) = 0;
    virtual void nameFieldInitialiser(const char* name) = 0;
    virtual void declareProgressMeasure(bool hasGuard) = 0;
    virtual void declareParameter(const char* name, bool byReference, uint32_t dimensions) = 0;
    virtual void endParameterDeclaration() = 0;

    // Functions and templates.
    virtual void beginFunction(const char* name, uint32_t parameterCount) = 0;
    virtual void endFunction() = 0;
    virtual void beginTemplate(const char* name, uint32_t parameterCount) = 0;
    virtual void endTemplate() = 0;
    virtual void addLocation(const char* name, bool hasInvariant) = 0;
    virtual void markCommitted(const char* name) = 0;
    virtual void markUrgent(const char* name) = 0;
    virtual void setInitialLocation(const char* name) = 0;
    virtual void addEdge(const char* source, const char* target) = 0;
    virtual void markGuard() = 0;
    virtual void buildSync(int direction) = 0;
    virtual void markUpdate() = 0;

    // Statements.
    virtual void beginBlock() = 0;
    virtual void endBlock() = 0;
    virtual void addEmptyStatement() = 0;
    virtual void beginFor() = 0;
    virtual void endFor() = 0;
    virtual void iterationStart(const char* name) = 0;
    virtual void iterationEnd(const char* name) = 0;
    virtual void beginWhile() = 0;
    virtual void endWhile() = 0;
    virtual void beginDoWhile() = 0;
    virtual void endDoWhile() = 0;
    virtual void beginIf() = 0;
    virtual void beginElse() = 0;
    virtual void endIf(bool hasElse) = 0;
    virtual void addBreak() = 0;
    virtual void addContinue() = 0;
    virtual void beginSwitch() = 0;
    virtual void endSwitch() = 0;
    virtual void beginCase() = 0;
    virtual void endCase() = 0;
    virtual void beginDefault() = 0;
    virtual void endDefault() = 0;
    virtual void addExpressionStatement() = 0;
    virtual void addReturn(bool hasValue) = 0;

    // Expressions.
    virtual void pushFalse() = 0;
    virtual void pushTrue() = 0;
    virtual void pushIdentifier(const char* name) = 0;
    virtual void pushNumber(int value) = 0;
    virtual void beginCall(const char* name) = 0;
    virtual void endCall(uint32_t argumentCount) = 0;
    virtual void addCallArgument(uint32_t position) = 0;
    virtual void applyIndex() = 0;
    virtual void applyPostIncrement() = 0;
    virtual void applyPreIncrement() = 0;
    virtual void applyPostDecrement() = 0;
    virtual void applyPreDecrement() = 0;
    virtual void applyAssignment(int kind) = 0;
    virtual void applyUnary(int kind) = 0;
    virtual void applyBinary(int kind) = 0;
    virtual void applyInlineIf() = 0;
    virtual void applyComma() = 0;
    virtual void applyMemberAccess(const char* field) = 0;
    virtual void pushDeadlock() = 0;

    // Instantiations, the system line and queries.
    virtual void beginInstantiation(const char* instance, const char* templateName) = 0;
    virtual void endInstantiation(const char* instance, const char* templateName,
                                  uint32_t argumentCount) = 0;
    virtual void addSystemProcess(const char* name) = 0;
    virtual void finishModel() = 0;
    virtual void handleQuit() {}
    virtual void addProperty(int kind, int line) {
        (void)kind;
        (void)line;
    }
    virtual void setBeforeUpdate() = 0;
    virtual void setAfterUpdate() = 0;
    virtual void startPriorityList(const char* name) = 0;
    virtual void addSamePriority(const char* name) = 0;
    virtual void addNextPriority(const char* name) = 0;
};

} // namespace ZELK

#endif
