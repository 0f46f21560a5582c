/*
 * Test support for the grammar. RecordingBuilder implements ParserBuilder by turning each building
 * call into a text such as "addEdge(a,b)" and storing it with the position last set. The parse
 * helpers run parseModelText or parsePropertyText with a fresh ErrorCollector and return the
 * result code, the call texts and the messages as "message @ L.C-L.C". scanText drives the scanner
 * alone: it fills the shared parse context, resets the scanner state, reads tokens up to the end
 * token or a limit, then deletes the buffer and clears the context. A builder's calls are never
 * cleared, so a builder reused across parses yields all of its calls.
 */
#ifndef TESTS_MODELLANG_GRAMMAR_RECORDING_BUILDER_H
#define TESTS_MODELLANG_GRAMMAR_RECORDING_BUILDER_H

#include "modellang/error_collector.h"
#include "modellang/exceptions.h"
#include "modellang/grammar/parse_context.h"
#include "modellang/grammar/parser.h"
#include "modellang/grammar/scanner.h"
#include "modellang/parser_builder.h"
#include "modellang/source_position.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace grammar_test {

// One building call as the grammar made it.
struct RecordedCall {
    // Operation name with its arguments joined by commas without spaces; bools appear as 1 or 0
    // and type prefixes as integers, e.g. "declareParameter(a,1,0)".
    std::string text; // "name(arg,arg)"
    // What setPosition last set before the call, or NO_POSITION if it was never called.
    ZELK::SourcePosition position;
};

// A builder that records every building call with its arguments and the
// position set before it, answers type names from a fixed set, and can be
// told to raise on a named operation.
class RecordingBuilder : public ZELK::ParserBuilder {
  public:
    // In call order, including a call that then raised.
    std::vector<RecordedCall> calls;
    // Only isTypeName reads this; a test adds a name here to make it a type name.
    std::set<std::string> typeNames{"int", "bool", "chan", "clock", "void"};
    // When it equals an operation's name, that call records itself and then throws a
    // TypeException.
    std::string raiseTypeExceptionOn;
    // Same as above, but throws std::logic_error instead.
    std::string raiseLogicErrorOn;
    // Set only through setErrorCollector; record compares its position with the builder's.
    ZELK::ErrorCollector* collector = nullptr;
    ZELK::SourcePosition position = ZELK::NO_POSITION;
    int collectorSets = 0;
    // Counts calls whose recorded position differs from the collector's position at that moment;
    // no count is taken while no collector is set.
    int positionMismatches = 0;

    // The recorded calls without positions.
    std::vector<std::string> texts() const {
        std::vector<std::string> result;
        for (const RecordedCall& call : calls)
            result.push_back(call.text);
        return result;
    }

    // Position of the first call whose text is the given one.
    ZELK::SourcePosition positionOf(const std::string& text) const {
        for (const RecordedCall& call : calls)
            if (call.text == text)
                return call.position;
        return ZELK::SourcePosition{0, 0, 0, 0};
    }

    void setErrorCollector(ZELK::ErrorCollector* newCollector) override {
        collector = newCollector;
        ++collectorSets;
    }
    void setPosition(const ZELK::SourcePosition& newPosition) override { position = newPosition; }
    // name must be a non-null C string, since it becomes a std::string for the lookup.
    bool isTypeName(const char* name) override { return typeNames.count(name) != 0; }

    void pushNamedType(ZELK::TypePrefixCode prefix, const char* name,
                       uint32_t rangeCount) override {
        record("pushNamedType", prefix, name, rangeCount);
    }
    void pushStructType(ZELK::TypePrefixCode prefix, uint32_t fieldCount) override {
        record("pushStructType", prefix, fieldCount);
    }
    void addStructField(const char* name, uint32_t dimensions) override {
        record("addStructField", name, dimensions);
    }
    void endStructField() override { record("endStructField"); }
    void addTypeDefinition(const char* name, uint32_t dimensions) override {
        record("addTypeDefinition", name, dimensions);
    }
    void endTypeDefinition() override { record("endTypeDefinition"); }
    void declareVariable(const char* name, uint32_t dimensions, bool hasInitialiser) override {
        record("declareVariable", name, dimensions, hasInitialiser);
    }
    void endVariableDeclaration() override { record("endVariableDeclaration"); }
    void buildInitialiserList(uint32_t count) override { record("buildInitialiserList", count); }
    void nameFieldInitialiser(const char* name) override { record("nameFieldInitialiser", name); }
    void declareProgressMeasure(bool hasGuard) override {
        record("declareProgressMeasure", hasGuard);
    }
    void declareParameter(const char* name, bool byReference, uint32_t dimensions) override {
        record("declareParameter", name, byReference, dimensions);
    }
    void endParameterDeclaration() override { record("endParameterDeclaration"); }
    void beginFunction(const char* name, uint32_t parameterCount) override {
        record("beginFunction", name, parameterCount);
    }
    void endFunction() override { record("endFunction"); }
    void beginTemplate(const char* name, uint32_t parameterCount) override {
        record("beginTemplate", name, parameterCount);
    }
    void endTemplate() override { record("endTemplate"); }
    void addLocation(const char* name, bool hasInvariant) override {
        record("addLocation", name, hasInvariant);
    }
    void markCommitted(const char* name) override { record("markCommitted", name); }
    void markUrgent(const char* name) override { record("markUrgent", name); }
    void setInitialLocation(const char* name) override { record("setInitialLocation", name); }
    void addEdge(const char* source, const char* target) override {
        record("addEdge", source, target);
    }
    void markGuard() override { record("markGuard"); }
    void buildSync(int direction) override { record("buildSync", direction); }
    void markUpdate() override { record("markUpdate"); }
    void beginBlock() override { record("beginBlock"); }
    void endBlock() override { record("endBlock"); }
    void addEmptyStatement() override { record("addEmptyStatement"); }
    void beginFor() override { record("beginFor"); }
    void endFor() override { record("endFor"); }
    void iterationStart(const char* name) override { record("iterationStart", name); }
    void iterationEnd(const char* name) override { record("iterationEnd", name); }
    void beginWhile() override { record("beginWhile"); }
    void endWhile() override { record("endWhile"); }
    void beginDoWhile() override { record("beginDoWhile"); }
    void endDoWhile() override { record("endDoWhile"); }
    void beginIf() override { record("beginIf"); }
    void beginElse() override { record("beginElse"); }
    void endIf(bool hasElse) override { record("endIf", hasElse); }
    void addBreak() override { record("addBreak"); }
    void addContinue() override { record("addContinue"); }
    void beginSwitch() override { record("beginSwitch"); }
    void endSwitch() override { record("endSwitch"); }
    void beginCase() override { record("beginCase"); }
    void endCase() override { record("endCase"); }
    void beginDefault() override { record("beginDefault"); }
    void endDefault() override { record("endDefault"); }
    void addExpressionStatement() override { record("addExpressionStatement"); }
    void addReturn(bool hasValue) override { record("addReturn", hasValue); }
    void pushFalse() override { record("pushFalse"); }
    void pushTrue() override { record("pushTrue"); }
    void pushIdentifier(const char* name) override { record("pushIdentifier", name); }
    void pushNumber(int value) override { record("pushNumber", value); }
    void beginCall(const char* name) override { record("beginCall", name); }
    void endCall(uint32_t argumentCount) override { record("endCall", argumentCount); }
    void addCallArgument(uint32_t position) override { record("addCallArgument", position); }
    void applyIndex() override { record("applyIndex"); }
    void applyPostIncrement() override { record("applyPostIncrement"); }
    void applyPreIncrement() override { record("applyPreIncrement"); }
    void applyPostDecrement() override { record("applyPostDecrement"); }
    void applyPreDecrement() override { record("applyPreDecrement"); }
    void applyAssignment(int kind) override { record("applyAssignment", kind); }
    void applyUnary(int kind) override { record("applyUnary", kind); }
    void applyBinary(int kind) override { record("applyBinary", kind); }
    void applyInlineIf() override { record("applyInlineIf"); }
    void applyComma() override { record("applyComma"); }
    void applyMemberAccess(const char* field) override { record("applyMemberAccess", field); }
    void pushDeadlock() override { record("pushDeadlock"); }
    void beginInstantiation(const char* instance, const char* templateName) override {
        record("beginInstantiation", instance, templateName);
    }
    void endInstantiation(const char* instance, const char* templateName,
                          uint32_t argumentCount) override {
        record("endInstantiation", instance, templateName, argumentCount);
    }
    void addSystemProcess(const char* name) override { record("addSystemProcess", name); }
    void finishModel() override { record("finishModel"); }
    void handleQuit() override { record("handleQuit"); }
    void addProperty(int kind, int line) override { record("addProperty", kind, line); }
    void setBeforeUpdate() override { record("setBeforeUpdate"); }
    void setAfterUpdate() override { record("setAfterUpdate"); }
    void startPriorityList(const char* name) override { record("startPriorityList", name); }
    void addSamePriority(const char* name) override { record("addSamePriority", name); }
    void addNextPriority(const char* name) override { record("addNextPriority", name); }

  protected:
    // One overload for each argument type that record receives; bools print as 1 or 0 and type
    // prefixes as their integer value.
    static void append(std::ostringstream& out, const char* value) { out << value; }
    static void append(std::ostringstream& out, bool value) { out << (value ? 1 : 0); }
    static void append(std::ostringstream& out, int value) { out << value; }
    static void append(std::ostringstream& out, uint32_t value) { out << value; }
    static void append(std::ostringstream& out, ZELK::TypePrefixCode value) {
        out << static_cast<int>(value);
    }

    // The fold writes the separator, then the argument, then sets the separator to ",", so only
    // the first argument has no leading comma; with no arguments the text is "name()" and the cast
    // silences the unused variable. The call is stored and its position checked before any throw,
    // so a refused call still shows in calls.
    template <class... Args>
    void record(const char* operation, Args... args) {
        std::ostringstream out;
        out << operation << '(';
        const char* separator = "";
        ((out << separator, append(out, args), separator = ","), ...);
        (void)separator;
        out << ')';
        calls.push_back(RecordedCall{out.str(), position});
        if (collector != nullptr && !(collector->getPosition() == position))
            ++positionMismatches;
        if (raiseTypeExceptionOn == operation)
            throw ZELK::TypeException("refused %s", operation);
        if (raiseLogicErrorOn == operation)
            throw std::logic_error(operation);
    }
};

// For example, firstLine 1, firstColumn 7, lastLine 1, lastColumn 10 gives "1.7-1.10".
inline std::string positionText(const ZELK::SourcePosition& p) {
    std::ostringstream out;
    out << p.firstLine << '.' << p.firstColumn << '-' << p.lastLine << '.' << p.lastColumn;
    return out.str();
}

// The collector's errors as "message @ L.C-L.C".
inline std::vector<std::string> errorTexts(const ZELK::ErrorCollector& collector) {
    std::vector<std::string> result;
    for (const ZELK::ErrorEntry& entry : collector.errorList())
        result.push_back(entry.message + " @ " + positionText(entry.position));
    return result;
}

// The outcome of one parse with a recording builder.
struct Parsed {
    int result;
    std::vector<std::string> calls;
    std::vector<std::string> errors;
};

// The collector is fresh, but calls holds everything the builder recorded, including earlier
// parses with the same builder; the new syntax is the default.
inline Parsed parseModel(const std::string& text, int part, RecordingBuilder& builder,
                         bool newSyntax = true) {
    ZELK::ErrorCollector collector;
    int result = ZELK::parseModelText(text.c_str(), &builder, &collector, newSyntax, part);
    return Parsed{result, builder.texts(), errorTexts(collector)};
}

inline Parsed parseModel(const std::string& text, int part) {
    RecordingBuilder builder;
    return parseModel(text, part, builder);
}

// Property text has no syntax or part choice, unlike parseModel.
inline Parsed parseQueries(const std::string& text, RecordingBuilder& builder) {
    ZELK::ErrorCollector collector;
    int result = ZELK::parsePropertyText(text.c_str(), &builder, &collector);
    return Parsed{result, builder.texts(), errorTexts(collector)};
}

inline Parsed parseQueries(const std::string& text) {
    RecordingBuilder builder;
    return parseQueries(text, builder);
}

using Calls = std::vector<std::string>;

// Checks one parse of a table of cases: accepted, with these calls and these
// messages.
inline void expectParsed(const Parsed& parsed, const std::string& text, const Calls& calls,
                         const std::vector<std::string>& errors) {
    EXPECT_EQ(parsed.result, 0) << text;
    EXPECT_EQ(parsed.calls, calls) << text;
    EXPECT_EQ(parsed.errors, errors) << text;
}

// One token the scanner handed out: its code, the name of a name token or the
// decimal of a number token, and its span.
struct ScannedToken {
    int code;
    std::string text;
    ZELK::SourcePosition position;
    bool operator==(const ScannedToken&) const = default;
};

// The tokens of a text up to and including the end (code 0), and the
// scanner's messages.
struct Scanned {
    std::vector<ScannedToken> tokens;
    std::vector<std::string> errors;
};

// The codes of the tokens whose semantic value is kept.
struct ValueCodes {
    int identifier;
    int typeName;
    int number;
};

// Scans a text on its own, in the given syntax mask, with the builder
// answering type names; at most `limit` tokens are read.
inline Scanned scanText(const std::string& text, int mask, RecordingBuilder& builder,
                        const ValueCodes& codes, int limit = 10000) {
    ZELK::ErrorCollector collector;
    ZELK::ParseContext& context = ZELK::parseContext();
    // The builder and collector go into the shared parse context, which the scanner reads; both
    // are reset to null before return.
    context.builder = &builder;
    context.collector = &collector;
    // Mask, pending start token and scanner position are shared state, set here so nothing of an
    // earlier scan or parse carries over.
    ZELK::setSyntaxMask(mask);
    ZELK::setPendingStartToken(0);
    ZELK::resetScannerPosition();
    ZELK::ScannerBuffer buffer = ZELK::scanString(text.c_str());
    Scanned scanned;
    for (int n = 0; n < limit; ++n) {
        // Zero-initialised so that fields a token leaves unset stay defined.
        ZELK::SemanticValue value{};
        ZELK::SourcePosition position;
        const int code = ZELK::readToken(value, position);
        ScannedToken token{code, "", position};
        // The value's name is read only for identifier and type name codes, so other tokens never
        // touch it.
        if (code == codes.identifier || code == codes.typeName)
            token.text = value.name;
        if (code == codes.number)
            token.text = std::to_string(value.number);
        scanned.tokens.push_back(token);
        // The end token is kept before the loop stops; if the limit is reached first, the list has
        // no end token.
        if (code == 0)
            break;
    }
    // The buffer is freed before the context is cleared.
    ZELK::deleteBuffer(buffer);
    context.builder = nullptr;
    context.collector = nullptr;
    // Messages are taken only after scanning, so they include any the scanner reported while
    // reading the end token.
    scanned.errors = errorTexts(collector);
    return scanned;
}

} // namespace grammar_test

#endif
