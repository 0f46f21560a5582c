/*
 * Declares the builder base that the parser drives. It overrides every ParserBuilder operation,
 * keeps the two pieces of state the parser hands in (an error collector and the current source
 * position), and adds a location-name query. The setters, isTypeName and the two hooks finishModel
 * and handleQuit never throw. The building operations fall through to throwing defaults. Derived
 * builders read errors and position directly, since both are protected.
 */
#ifndef MODELLANG_ABSTRACT_BUILDER_H
#define MODELLANG_ABSTRACT_BUILDER_H

#include "modellang/error_collector.h"
#include "modellang/parser_builder.h"
#include "modellang/source_position.h"

#include <cstdint>

namespace ZELK {

// Base of the system's builders: every building operation that a builder does
// not implement raises NotSupportedException. A new builder has no collector
// (reports must check for null) and no position until the parser sets them.
class AbstractBuilder : public ParserBuilder {
  public:
    // Leaves errors null and position at NO_POSITION until the setters run.
    AbstractBuilder() = default;

    // Only stores the pointer: nothing here deletes the collector, so it must outlive every report
    // made through it. Passing null puts the builder back in its starting state.
    void setErrorCollector(ErrorCollector* collector) override { errors = collector; }
    // Copies the position, so later changes to the caller's object are not seen; each call
    // replaces the last one.
    void setPosition(const SourcePosition& newPosition) override { position = newPosition; }
    bool isTypeName(const char* name) override;
    // Empty hooks, unlike the building operations, so a builder that needs no work at the end of a
    // model or on quit can leave them as they are.
    void finishModel() override {}
    void handleQuit() override {}

    // Each of these is defined to throw NotSupportedException; the names, counts and flags they
    // take are never read at this level.
    void pushNamedType(TypePrefixCode prefix, const char* name, uint32_t rangeCount) override;
    void pushStructType(TypePrefixCode prefix, uint32_t fieldCount) override;
    void addStructField(const char* name, uint32_t dimensions) override;
    void endStructField() override;
    void addTypeDefinition(const char* name, uint32_t dimensions) override;
    void endTypeDefinition() override;
    void declareVariable(const char* name, uint32_t dimensions, bool hasInitialiser) override;
    void endVariableDeclaration() override;
    void buildInitialiserList(uint32_t count) override;
    void nameFieldInitialiser(const char* name) override;
    void declareProgressMeasure(bool hasGuard) override;
    void declareParameter(const char* name, bool byReference, uint32_t dimensions) override;
    void endParameterDeclaration() override;
    void beginFunction(const char* name, uint32_t parameterCount) override;
    void endFunction() override;
    void beginTemplate(const char* name, uint32_t parameterCount) override;
    void endTemplate() override;
    void addLocation(const char* name, bool hasInvariant) override;
    void markCommitted(const char* name) override;
    void markUrgent(const char* name) override;
    void setInitialLocation(const char* name) override;
    void addEdge(const char* source, const char* target) override;
    void markGuard() override;
    void buildSync(int direction) override;
    void markUpdate() override;
    void beginBlock() override;
    void endBlock() override;
    void addEmptyStatement() override;
    void beginFor() override;
    void endFor() override;
    void iterationStart(const char* name) override;
    void iterationEnd(const char* name) override;
    void beginWhile() override;
    void endWhile() override;
    void beginDoWhile() override;
    void endDoWhile() override;
    void beginIf() override;
    void beginElse() override;
    void endIf(bool hasElse) override;
    void addBreak() override;
    void addContinue() override;
    void beginSwitch() override;
    void endSwitch() override;
    void beginCase() override;
    void endCase() override;
    void beginDefault() override;
    void endDefault() override;
    void addExpressionStatement() override;
    void addReturn(bool hasValue) override;
    void pushFalse() override;
    void pushTrue() override;
    void pushIdentifier(const char* name) override;
    void pushNumber(int value) override;
    void beginCall(const char* name) override;
    void endCall(uint32_t argumentCount) override;
    void addCallArgument(uint32_t position) override;
    void applyIndex() override;
    void applyPostIncrement() override;
    void applyPreIncrement() override;
    void applyPostDecrement() override;
    void applyPreDecrement() override;
    void applyAssignment(int kind) override;
    void applyUnary(int kind) override;
    void applyBinary(int kind) override;
    void applyInlineIf() override;
    void applyComma() override;
    void applyMemberAccess(const char* field) override;
    void pushDeadlock() override;
    void beginInstantiation(const char* instance, const char* templateName) override;
    void endInstantiation(const char* instance, const char* templateName,
                          uint32_t argumentCount) override;
    void addSystemProcess(const char* name) override;
    void addProperty(int kind, int line) override;
    void setBeforeUpdate() override;
    void setAfterUpdate() override;
    void startPriorityList(const char* name) override;
    void addSamePriority(const char* name) override;
    void addNextPriority(const char* name) override;

    // Declared without override, unlike the operations above; the default answers false for any
    // name.
    virtual bool isLocationName(const char* name);

  protected:
    // Not owned and never deleted here; changed only through setErrorCollector.
    ErrorCollector* errors = nullptr;
    // Position of the construct being built, as last set by the parser; NO_POSITION before the
    // first setPosition.
    SourcePosition position = NO_POSITION;
};

} // namespace ZELK

#endif
