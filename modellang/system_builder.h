#ifndef MODELLANG_SYSTEM_BUILDER_H
#define MODELLANG_SYSTEM_BUILDER_H

#include "modellang/abstract_builder.h"
#include "modellang/expression_builder.h"
#include "modellang/scope_frame.h"
#include "modellang/statement.h"
#include "modellang/timed_automata_system.h"
#include "modellang/type.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ZELK {

// A pending type of a declaration; field entries of a record carry the
// field's name.
struct TypeStackEntry {
    TypeRef type;
    std::optional<std::string> fieldName;
};

// Builds a whole parsed system from the parser's and the XML reader's calls:
// types on a type stack, parameters in a collecting frame, functions with their
// statement blocks, templates with locations and edges, instantiations and the
// system line. The current scope follows templates, functions, blocks and
// iterations; each of them restores on leaving the scope saved when it opened,
// so constructs left open by a syntax error cannot shift later scopes.
class SystemBuilder : public ExpressionBuilder {
  public:
    explicit SystemBuilder(TimedAutomataSystem* system);
    ~SystemBuilder() override;

    // Types and declarations.
    void pushNamedType(TypePrefixCode prefix, const char* name, unsigned rangeCount) override;
    void pushStructType(TypePrefixCode prefix, unsigned fieldCount) override;
    void addStructField(const char* name, unsigned dimensions) override;
    void endStructField() override;
    void addTypeDefinition(const char* name, unsigned dimensions) override;
    void endTypeDefinition() override;
    void declareVariable(const char* name, unsigned dimensions, bool hasInitialiser) override;
    void endVariableDeclaration() override;
    void buildInitialiserList(unsigned count) override;
    void nameFieldInitialiser(const char* name) override;
    void declareProgressMeasure(bool hasGuard) override;
    void declareParameter(const char* name, bool byReference, unsigned dimensions) override;
    void endParameterDeclaration() override;

    // Functions and statements.
    void beginFunction(const char* name, unsigned parameterCount) override;
    void endFunction() override;
    void beginCall(const char* name) override;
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

    // Templates, edges, instantiations and the system line.
    void beginTemplate(const char* name, unsigned parameterCount) override;
    void endTemplate() override;
    void addLocation(const char* name, bool hasInvariant) override;
    void markCommitted(const char* name) override;
    void markUrgent(const char* name) override;
    void setInitialLocation(const char* name) override;
    void addEdge(const char* source, const char* target) override;
    void markGuard() override;
    void buildSync(int direction) override;
    void markUpdate() override;
    void beginInstantiation(const char* name, const char* templateName) override;
    void endInstantiation(const char* name, const char* templateName,
                          unsigned argumentCount) override;
    void addSystemProcess(const char* name) override;
    void finishModel() override;
    void setBeforeUpdate() override;
    void setAfterUpdate() override;
    void startPriorityList(const char* name) override;
    void addSamePriority(const char* name) override;
    void addNextPriority(const char* name) override;

    // Where variables, functions and progress measures outside a function
    // body go: the current template's declarations, else the global ones.
    declarations_t& getCurrentDeclarations();
    static TypeRef getElementType(TypeRef type);
    // Wraps the type in n array levels, the sizes taken from the expression
    // stack; the last bracket written (the top) becomes the innermost level.
    // Levels that would make the type deeper than MAX_TYPE_DEPTH are not
    // made: "Type nested too deeply" is reported, all sizes are dropped and
    // the element type is the answer.
    TypeRef makeArrayType(TypeRef type, unsigned n);
    // The type with a prefix code of the grammar applied; "Invalid prefix"
    // and the type unchanged for a combination that does not exist.
    TypeRef applyPrefix(TypePrefixCode code, const TypeRef& type);

    // State of the build, for callers that check it.
    std::size_t typeStackSize() const { return typeStack.size(); }
    std::size_t openBlockCount() const { return blockStack.size(); }
    std::size_t openIterationCount() const { return iterations.size(); }
    FunctionRecord* getCurrentFunction() const { return currentFunction; }
    TemplateRecord* getCurrentTemplate() const { return currentTemplate; }
    const ScopeFrame& getScope() const { return scope; }

  private:
    // An open block: owned here until it closes, except a function's body,
    // which its record owns from the start.
    struct OpenBlock {
        std::unique_ptr<BlockStatement> owned;
        BlockStatement* block;
        ScopeFrame saved; // the scope to restore when the block closes
        bool isBody() const { return owned == nullptr; } // only the bottom entry
    };
    struct OpenIteration {
        IterationStatement* statement; // null when the iterator was refused
        BlockStatement* owner;         // the block it was appended to
        std::size_t depth;             // the owner's position on blockStack
        ScopeFrame saved;
    };

    TypeRef defaultIntRange() const;
    static bool hasNoRange(const TypeRef& type);
    TypeRef topType() const;
    void popType();
    bool resolveLocation(const char* name, SymbolRef& result) const;
    void markLocation(const char* name, int bit, int conflictingBit);

    // Statement plumbing; outside a function body nothing is built.
    void appendStatement(std::unique_ptr<Statement> statement);
    std::unique_ptr<Statement> takeLastStatement();
    void openBlock(std::unique_ptr<BlockStatement> block, const ScopeFrame& saved);
    void closeTopBlock();
    void destroyTopBlock();
    void forgetIterationsAbove(std::size_t depth);
    void closeFunction();
    // Statements exist only in function bodies: blockStack is empty exactly
    // when no function is open, and open iterations belong to its blocks.
    bool inFunction() const { return currentFunction != nullptr; }

    std::vector<TypeStackEntry> typeStack;
    ScopeFrame parameters;
    FunctionRecord* currentFunction = nullptr;
    TemplateRecord* currentTemplate = nullptr;
    std::vector<OpenBlock> blockStack;
    int guardMark = -1;
    int syncMark = -1;
    int updateMark = -1;

    ScopeFrame templateSaved; // the scope to restore when the template ends
    std::vector<OpenIteration> iterations;
};

} // namespace ZELK

#endif
