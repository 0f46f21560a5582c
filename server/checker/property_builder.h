#ifndef SERVER_CHECKER_PROPERTY_BUILDER_H
#define SERVER_CHECKER_PROPERTY_BUILDER_H

#include "foundation/object.h"
#include "modellang/error_collector.h"
#include "modellang/expression_builder.h"
#include "modellang/type_checker.h"
#include "runtime/builder/common_builder.h"
#include "server/checker/property_record.h"

#include <cstdint>
#include <vector>

// The builder the query grammar drives: type-checks each property of a query
// text against the model, compiles it with the model's CommonBuilder and
// keeps one record per accepted property in text order. Syntax, type and
// compilation errors go to its own collector; once the text holds an error,
// every later property is dropped. One builder parses texts in turn.
//
// A property is refused as an error when its formula as searched would have
// a normal form of more than MAX_NORMAL_FORM_SIZE conjunctions.
// The counted base comes first, so that a counted handle deletes the object
// through an unadjusted pointer.
class PropertyBuilder : public base::Object, public ZELK::ExpressionBuilder {
  public:
    static constexpr uint64_t MAX_NORMAL_FORM_SIZE = uint64_t{1} << 20;

    explicit PropertyBuilder(CommonBuilderHandle builder);
    ~PropertyBuilder() override;
    PropertyBuilder(const PropertyBuilder&) = delete;
    PropertyBuilder& operator=(const PropertyBuilder&) = delete;

    // reset, then parses the text: 0, or -1 when parsing failed. Only
    // std::bad_alloc (and Bug of the grammar) propagate.
    int parse(const char* text);
    // Forgets the records, the errors, the operands and the quit flag.
    void reset();
    const std::vector<PropertyRecord>& getProperties() const { return properties; }
    const std::vector<ZELK::ErrorEntry>& getErrors() const { return collector.errorList(); }
    bool hasErrors() const { return collector.hasErrors(); }
    bool hasQuit() const { return quit; }

    void handleQuit() override { quit = true; }
    void addProperty(int code, int line) override;
    bool isPropertyBuilder() override { return true; }

  private:
    // The record of a property whose operands are on the stack (they stay);
    // raises what the compilation raises.
    PropertyRecord makeRecord(int code, int line);
    // Enters an error at the current position.
    void refuse(const char* message);

    bool quit = false;
    std::vector<PropertyRecord> properties;
    CommonBuilderHandle builder;
    ZELK::ErrorCollector collector;
    ZELK::TypeChecker checker;
};

#endif
