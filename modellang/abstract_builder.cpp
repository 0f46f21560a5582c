/*
 * Gives every ParserBuilder operation a default. The two name queries answer false for any name,
 * and every building operation throws NotSupportedException through one shared helper. A concrete
 * builder overrides only the operations its input needs, so any other call from the parser fails
 * with that exception instead of being skipped. Nothing here reads or changes the builder's
 * collector or position.
 */
#include "modellang/abstract_builder.h"

#include "modellang/not_supported_exception.h"

namespace ZELK {

namespace {

// Every stub below goes through this one throw, so changing the exception raised for an
// unsupported operation is a change here alone.
[[noreturn]] void unsupported() {
    throw NotSupportedException();
}

} // namespace

// Answers false for every name, null included, since the argument is never read.
bool AbstractBuilder::isTypeName(const char*) {
    return false;
}

// Same default for location names: false for any argument, so a builder that keeps it recognises
// no locations.
bool AbstractBuilder::isLocationName(const char*) {
    return false;
}

// Type building (named types, structs, their fields and type definitions) all throw, so a builder
// that keeps these defaults fails on the first type the parser reports.
void AbstractBuilder::pushNamedType(TypePrefixCode, const char*, uint32_t) {
    unsupported();
}
void AbstractBuilder::pushStructType(TypePrefixCode, uint32_t) {
    unsupported();
}
void AbstractBuilder::addStructField(const char*, uint32_t) {
    unsupported();
}
void AbstractBuilder::endStructField() {
    unsupported();
}
void AbstractBuilder::addTypeDefinition(const char*, uint32_t) {
    unsupported();
}
void AbstractBuilder::endTypeDefinition() {
    unsupported();
}
// Variable, initialiser, progress-measure, parameter and function declarations throw likewise.
// Each begin or declare call has its own end call, and a builder that overrides one of a pair but
// not the other still throws on the second.
void AbstractBuilder::declareVariable(const char*, uint32_t, bool) {
    unsupported();
}
void AbstractBuilder::endVariableDeclaration() {
    unsupported();
}
void AbstractBuilder::buildInitialiserList(uint32_t) {
    unsupported();
}
void AbstractBuilder::nameFieldInitialiser(const char*) {
    unsupported();
}
void AbstractBuilder::declareProgressMeasure(bool) {
    unsupported();
}
void AbstractBuilder::declareParameter(const char*, bool, uint32_t) {
    unsupported();
}
void AbstractBuilder::endParameterDeclaration() {
    unsupported();
}
void AbstractBuilder::beginFunction(const char*, uint32_t) {
    unsupported();
}
void AbstractBuilder::endFunction() {
    unsupported();
}
// Template structure throws until overridden: templates, locations, their committed and urgent
// marks, the initial location, and edges with their guard, sync and update.
void AbstractBuilder::beginTemplate(const char*, uint32_t) {
    unsupported();
}
void AbstractBuilder::endTemplate() {
    unsupported();
}
void AbstractBuilder::addLocation(const char*, bool) {
    unsupported();
}
void AbstractBuilder::markCommitted(const char*) {
    unsupported();
}
void AbstractBuilder::markUrgent(const char*) {
    unsupported();
}
void AbstractBuilder::setInitialLocation(const char*) {
    unsupported();
}
void AbstractBuilder::addEdge(const char*, const char*) {
    unsupported();
}
void AbstractBuilder::markGuard() {
    unsupported();
}
void AbstractBuilder::buildSync(int) {
    unsupported();
}
void AbstractBuilder::markUpdate() {
    unsupported();
}
// Statement operations, from beginBlock through addReturn, throw too, so function bodies need a
// builder that overrides every one of them it can meet.
void AbstractBuilder::beginBlock() {
    unsupported();
}
void AbstractBuilder::endBlock() {
    unsupported();
}
void AbstractBuilder::addEmptyStatement() {
    unsupported();
}
void AbstractBuilder::beginFor() {
    unsupported();
}
void AbstractBuilder::endFor() {
    unsupported();
}
void AbstractBuilder::iterationStart(const char*) {
    unsupported();
}
void AbstractBuilder::iterationEnd(const char*) {
    unsupported();
}
void AbstractBuilder::beginWhile() {
    unsupported();
}
void AbstractBuilder::endWhile() {
    unsupported();
}
void AbstractBuilder::beginDoWhile() {
    unsupported();
}
void AbstractBuilder::endDoWhile() {
    unsupported();
}
void AbstractBuilder::beginIf() {
    unsupported();
}
void AbstractBuilder::beginElse() {
    unsupported();
}
void AbstractBuilder::endIf(bool) {
    unsupported();
}
void AbstractBuilder::addBreak() {
    unsupported();
}
void AbstractBuilder::addContinue() {
    unsupported();
}
void AbstractBuilder::beginSwitch() {
    unsupported();
}
void AbstractBuilder::endSwitch() {
    unsupported();
}
void AbstractBuilder::beginCase() {
    unsupported();
}
void AbstractBuilder::endCase() {
    unsupported();
}
void AbstractBuilder::beginDefault() {
    unsupported();
}
void AbstractBuilder::endDefault() {
    unsupported();
}
void AbstractBuilder::addExpressionStatement() {
    unsupported();
}
void AbstractBuilder::addReturn(bool) {
    unsupported();
}
// Expression operations push operands or apply operators, and each throws here. A builder that
// overrides only some of them fails on the first operator it lacks.
void AbstractBuilder::pushFalse() {
    unsupported();
}
void AbstractBuilder::pushTrue() {
    unsupported();
}
void AbstractBuilder::pushIdentifier(const char*) {
    unsupported();
}
void AbstractBuilder::pushNumber(int) {
    unsupported();
}
void AbstractBuilder::beginCall(const char*) {
    unsupported();
}
void AbstractBuilder::endCall(uint32_t) {
    unsupported();
}
void AbstractBuilder::addCallArgument(uint32_t) {
    unsupported();
}
void AbstractBuilder::applyIndex() {
    unsupported();
}
void AbstractBuilder::applyPostIncrement() {
    unsupported();
}
void AbstractBuilder::applyPreIncrement() {
    unsupported();
}
void AbstractBuilder::applyPostDecrement() {
    unsupported();
}
void AbstractBuilder::applyPreDecrement() {
    unsupported();
}
void AbstractBuilder::applyAssignment(int) {
    unsupported();
}
void AbstractBuilder::applyUnary(int) {
    unsupported();
}
void AbstractBuilder::applyBinary(int) {
    unsupported();
}
void AbstractBuilder::applyInlineIf() {
    unsupported();
}
void AbstractBuilder::applyComma() {
    unsupported();
}
void AbstractBuilder::applyMemberAccess(const char*) {
    unsupported();
}
void AbstractBuilder::pushDeadlock() {
    unsupported();
}
// Instantiation, the system line, properties, the before and after updates and priority lists
// complete the set; all throw by default.
void AbstractBuilder::beginInstantiation(const char*, const char*) {
    unsupported();
}
void AbstractBuilder::endInstantiation(const char*, const char*, uint32_t) {
    unsupported();
}
void AbstractBuilder::addSystemProcess(const char*) {
    unsupported();
}
void AbstractBuilder::addProperty(int, int) {
    unsupported();
}
void AbstractBuilder::setBeforeUpdate() {
    unsupported();
}
void AbstractBuilder::setAfterUpdate() {
    unsupported();
}
void AbstractBuilder::startPriorityList(const char*) {
    unsupported();
}
void AbstractBuilder::addSamePriority(const char*) {
    unsupported();
}
void AbstractBuilder::addNextPriority(const char*) {
    unsupported();
}

} // namespace ZELK
