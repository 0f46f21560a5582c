// The builder interface: slot order, the defaults of AbstractBuilder and
// how the parser treats NotSupportedException.

#include "grammar_recording_builder.h"

#include "modellang/abstract_builder.h"
#include "modellang/error_collector.h"
#include "modellang/grammar/parse_context.h"
#include "modellang/grammar/parser.h"
#include "modellang/not_supported_exception.h"
#include "modellang/parser_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using ZELK::AbstractBuilder;
using ZELK::ParserBuilder;
using ZELK::SourcePosition;

// An AbstractBuilder that overrides nothing, with its fields in view.
class BareBuilder : public AbstractBuilder {
  public:
    // Exposes the protected errors field, so the test can see what setErrorCollector stored.
    ZELK::ErrorCollector* collector() const { return errors; }
    // Exposes the stored position for the same reason.
    const SourcePosition& currentPosition() const { return position; }
};

#if defined(__x86_64__) && defined(__GNUC__)
// Virtual slot of a member function under the Itanium ABI: a pointer to a
// virtual member holds one plus the byte offset of its slot.
template <class Member>
std::ptrdiff_t slotOf(Member member) {
    // Under Itanium a pointer to a member function is two words: the function part and a this
    // adjustment.
    static_assert(sizeof(Member) == 2 * sizeof(void*));
    std::uintptr_t raw = 0;
    // Only the first word, the function part, is kept.
    std::memcpy(&raw, &member, sizeof raw);
    // On a 64-bit target a slot at byte offset 16 is held as 17, so (17 - 1) / 8 gives slot 2.
    return static_cast<std::ptrdiff_t>((raw - 1) / sizeof(void*));
}

TEST(BuilderInterface, OperationsKeepTheirSlotOrder) {
    // The list follows the declaration order of the operations, so any change of order in the
    // interface fails at the first operation that moved.
    const std::vector<std::ptrdiff_t> slots = {
        slotOf(&ParserBuilder::setErrorCollector),
        slotOf(&ParserBuilder::setPosition),
        slotOf(&ParserBuilder::isTypeName),
        slotOf(&ParserBuilder::pushNamedType),
        slotOf(&ParserBuilder::pushStructType),
        slotOf(&ParserBuilder::addStructField),
        slotOf(&ParserBuilder::endStructField),
        slotOf(&ParserBuilder::addTypeDefinition),
        slotOf(&ParserBuilder::endTypeDefinition),
        slotOf(&ParserBuilder::declareVariable),
        slotOf(&ParserBuilder::endVariableDeclaration),
        slotOf(&ParserBuilder::buildInitialiserList),
        slotOf(&ParserBuilder::nameFieldInitialiser),
        slotOf(&ParserBuilder::declareProgressMeasure),
        slotOf(&ParserBuilder::declareParameter),
        slotOf(&ParserBuilder::endParameterDeclaration),
        slotOf(&ParserBuilder::beginFunction),
        slotOf(&ParserBuilder::endFunction),
        slotOf(&ParserBuilder::beginTemplate),
        slotOf(&ParserBuilder::endTemplate),
        slotOf(&ParserBuilder::addLocation),
        slotOf(&ParserBuilder::markCommitted),
        slotOf(&ParserBuilder::markUrgent),
        slotOf(&ParserBuilder::setInitialLocation),
        slotOf(&ParserBuilder::addEdge),
        slotOf(&ParserBuilder::markGuard),
        slotOf(&ParserBuilder::buildSync),
        slotOf(&ParserBuilder::markUpdate),
        slotOf(&ParserBuilder::beginBlock),
        slotOf(&ParserBuilder::endBlock),
        slotOf(&ParserBuilder::addEmptyStatement),
        slotOf(&ParserBuilder::beginFor),
        slotOf(&ParserBuilder::endFor),
        slotOf(&ParserBuilder::iterationStart),
        slotOf(&ParserBuilder::iterationEnd),
        slotOf(&ParserBuilder::beginWhile),
        slotOf(&ParserBuilder::endWhile),
        slotOf(&ParserBuilder::beginDoWhile),
        slotOf(&ParserBuilder::endDoWhile),
        slotOf(&ParserBuilder::beginIf),
        slotOf(&ParserBuilder::beginElse),
        slotOf(&ParserBuilder::endIf),
        slotOf(&ParserBuilder::addBreak),
        slotOf(&ParserBuilder::addContinue),
        slotOf(&ParserBuilder::beginSwitch),
        slotOf(&ParserBuilder::endSwitch),
        slotOf(&ParserBuilder::beginCase),
        slotOf(&ParserBuilder::endCase),
        slotOf(&ParserBuilder::beginDefault),
        slotOf(&ParserBuilder::endDefault),
        slotOf(&ParserBuilder::addExpressionStatement),
        slotOf(&ParserBuilder::addReturn),
        slotOf(&ParserBuilder::pushFalse),
        slotOf(&ParserBuilder::pushTrue),
        slotOf(&ParserBuilder::pushIdentifier),
        slotOf(&ParserBuilder::pushNumber),
        slotOf(&ParserBuilder::beginCall),
        slotOf(&ParserBuilder::endCall),
        slotOf(&ParserBuilder::addCallArgument),
        slotOf(&ParserBuilder::applyIndex),
        slotOf(&ParserBuilder::applyPostIncrement),
        slotOf(&ParserBuilder::applyPreIncrement),
        slotOf(&ParserBuilder::applyPostDecrement),
        slotOf(&ParserBuilder::applyPreDecrement),
        slotOf(&ParserBuilder::applyAssignment),
        slotOf(&ParserBuilder::applyUnary),
        slotOf(&ParserBuilder::applyBinary),
        slotOf(&ParserBuilder::applyInlineIf),
        slotOf(&ParserBuilder::applyComma),
        slotOf(&ParserBuilder::applyMemberAccess),
        slotOf(&ParserBuilder::pushDeadlock),
        slotOf(&ParserBuilder::beginInstantiation),
        slotOf(&ParserBuilder::endInstantiation),
        slotOf(&ParserBuilder::addSystemProcess),
        slotOf(&ParserBuilder::finishModel),
        slotOf(&ParserBuilder::handleQuit),
        slotOf(&ParserBuilder::addProperty),
        slotOf(&ParserBuilder::setBeforeUpdate),
        slotOf(&ParserBuilder::setAfterUpdate),
        slotOf(&ParserBuilder::startPriorityList),
        slotOf(&ParserBuilder::addSamePriority),
        slotOf(&ParserBuilder::addNextPriority),
        slotOf(&AbstractBuilder::isLocationName),
    };
    // The list holds 82 ParserBuilder operations plus isLocationName, which AbstractBuilder adds
    // after them, so the operation at index i must sit in slot i + 2.
    ASSERT_EQ(slots.size(), 83u);
    // Slots 0 and 1 hold the destructor.
    for (std::size_t i = 0; i < slots.size(); ++i)
        EXPECT_EQ(slots[i], static_cast<std::ptrdiff_t>(i + 2)) << "operation " << i;
}
#endif

// A fresh builder holds no collector and NO_POSITION; the setters store what they are given, the
// name queries answer false, and finishModel and handleQuit return without throwing.
TEST(BuilderInterface, AbstractBuilderStartsWithoutCollectorOrPosition) {
    BareBuilder builder;
    EXPECT_EQ(builder.collector(), nullptr);
    EXPECT_EQ(builder.currentPosition(), ZELK::NO_POSITION);
    ZELK::ErrorCollector collector;
    builder.setErrorCollector(&collector);
    builder.setPosition(SourcePosition{1, 2, 3, 4});
    EXPECT_EQ(builder.collector(), &collector);
    EXPECT_EQ(builder.currentPosition(), (SourcePosition{1, 2, 3, 4}));
    EXPECT_FALSE(builder.isTypeName("int"));
    EXPECT_FALSE(builder.isLocationName("s0"));
    EXPECT_NO_THROW(builder.finishModel());
    EXPECT_NO_THROW(builder.handleQuit());
}

TEST(BuilderInterface, EveryOtherOperationIsNotSupported) {
    using Call = std::function<void(AbstractBuilder&)>;
    // The arguments only need to type-check, because each call is expected to throw whatever they
    // are.
    const std::vector<Call> calls = {
        [](AbstractBuilder& b) { b.pushNamedType(ZELK::TYPE_PREFIX_NONE, "int", 0); },
        [](AbstractBuilder& b) { b.pushStructType(ZELK::TYPE_PREFIX_CONST, 1); },
        [](AbstractBuilder& b) { b.addStructField("f", 0); },
        [](AbstractBuilder& b) { b.endStructField(); },
        [](AbstractBuilder& b) { b.addTypeDefinition("T", 0); },
        [](AbstractBuilder& b) { b.endTypeDefinition(); },
        [](AbstractBuilder& b) { b.declareVariable("x", 0, false); },
        [](AbstractBuilder& b) { b.endVariableDeclaration(); },
        [](AbstractBuilder& b) { b.buildInitialiserList(1); },
        [](AbstractBuilder& b) { b.nameFieldInitialiser(""); },
        [](AbstractBuilder& b) { b.declareProgressMeasure(true); },
        [](AbstractBuilder& b) { b.declareParameter("p", true, 0); },
        [](AbstractBuilder& b) { b.endParameterDeclaration(); },
        [](AbstractBuilder& b) { b.beginFunction("f", 0); },
        [](AbstractBuilder& b) { b.endFunction(); },
        [](AbstractBuilder& b) { b.beginTemplate("P", 0); },
        [](AbstractBuilder& b) { b.endTemplate(); },
        [](AbstractBuilder& b) { b.addLocation("s", false); },
        [](AbstractBuilder& b) { b.markCommitted("s"); },
        [](AbstractBuilder& b) { b.markUrgent("s"); },
        [](AbstractBuilder& b) { b.setInitialLocation("s"); },
        [](AbstractBuilder& b) { b.addEdge("s", "t"); },
        [](AbstractBuilder& b) { b.markGuard(); },
        [](AbstractBuilder& b) { b.buildSync(1); },
        [](AbstractBuilder& b) { b.markUpdate(); },
        [](AbstractBuilder& b) { b.beginBlock(); },
        [](AbstractBuilder& b) { b.endBlock(); },
        [](AbstractBuilder& b) { b.addEmptyStatement(); },
        [](AbstractBuilder& b) { b.beginFor(); },
        [](AbstractBuilder& b) { b.endFor(); },
        [](AbstractBuilder& b) { b.iterationStart("i"); },
        [](AbstractBuilder& b) { b.iterationEnd("i"); },
        [](AbstractBuilder& b) { b.beginWhile(); },
        [](AbstractBuilder& b) { b.endWhile(); },
        [](AbstractBuilder& b) { b.beginDoWhile(); },
        [](AbstractBuilder& b) { b.endDoWhile(); },
        [](AbstractBuilder& b) { b.beginIf(); },
        [](AbstractBuilder& b) { b.beginElse(); },
        [](AbstractBuilder& b) { b.endIf(true); },
        [](AbstractBuilder& b) { b.addBreak(); },
        [](AbstractBuilder& b) { b.addContinue(); },
        [](AbstractBuilder& b) { b.beginSwitch(); },
        [](AbstractBuilder& b) { b.endSwitch(); },
        [](AbstractBuilder& b) { b.beginCase(); },
        [](AbstractBuilder& b) { b.endCase(); },
        [](AbstractBuilder& b) { b.beginDefault(); },
        [](AbstractBuilder& b) { b.endDefault(); },
        [](AbstractBuilder& b) { b.addExpressionStatement(); },
        [](AbstractBuilder& b) { b.addReturn(false); },
        [](AbstractBuilder& b) { b.pushFalse(); },
        [](AbstractBuilder& b) { b.pushTrue(); },
        [](AbstractBuilder& b) { b.pushIdentifier("x"); },
        [](AbstractBuilder& b) { b.pushNumber(1); },
        [](AbstractBuilder& b) { b.beginCall("f"); },
        [](AbstractBuilder& b) { b.endCall(0); },
        [](AbstractBuilder& b) { b.addCallArgument(0); },
        [](AbstractBuilder& b) { b.applyIndex(); },
        [](AbstractBuilder& b) { b.applyPostIncrement(); },
        [](AbstractBuilder& b) { b.applyPreIncrement(); },
        [](AbstractBuilder& b) { b.applyPostDecrement(); },
        [](AbstractBuilder& b) { b.applyPreDecrement(); },
        [](AbstractBuilder& b) { b.applyAssignment(40); },
        [](AbstractBuilder& b) { b.applyUnary(30); },
        [](AbstractBuilder& b) { b.applyBinary(0); },
        [](AbstractBuilder& b) { b.applyInlineIf(); },
        [](AbstractBuilder& b) { b.applyComma(); },
        [](AbstractBuilder& b) { b.applyMemberAccess("f"); },
        [](AbstractBuilder& b) { b.pushDeadlock(); },
        [](AbstractBuilder& b) { b.beginInstantiation("p", "P"); },
        [](AbstractBuilder& b) { b.endInstantiation("p", "P", 0); },
        [](AbstractBuilder& b) { b.addSystemProcess("p"); },
        [](AbstractBuilder& b) { b.addProperty(60, 1); },
        [](AbstractBuilder& b) { b.setBeforeUpdate(); },
        [](AbstractBuilder& b) { b.setAfterUpdate(); },
        [](AbstractBuilder& b) { b.startPriorityList("a"); },
        [](AbstractBuilder& b) { b.addSamePriority("a"); },
        [](AbstractBuilder& b) { b.addNextPriority("a"); },
    };
    // Every operation of the interface but the five with defaults of their own.
    EXPECT_EQ(calls.size(), 82u - 5u);
    // 77 calls remain: the 82 operations of ParserBuilder less setErrorCollector, setPosition,
    // isTypeName, finishModel and handleQuit.
    BareBuilder builder;
    for (std::size_t i = 0; i < calls.size(); ++i)
        EXPECT_THROW(calls[i](builder), ZELK::NotSupportedException) << "operation " << i;
    // It is not a TypeException, so the parser's handling of TypeException, which records an error
    // as the last test shows, does not catch it.
    static_assert(!std::is_base_of_v<ZELK::TypeException, ZELK::NotSupportedException>);
    static_assert(std::is_base_of_v<std::exception, ZELK::NotSupportedException>);
}

TEST(BuilderInterface, NotSupportedEndsTheParseWithoutAnErrorEntry) {
    BareBuilder builder;
    ZELK::ErrorCollector collector;
    // The first building call throws, and the exception leaves parseModelText unchanged.
    EXPECT_THROW(ZELK::parseModelText("1 + 2", &builder, &collector, true, ZELK::PART_EXPRESSION),
                 ZELK::NotSupportedException);
    // No error entry is made for an unsupported operation.
    EXPECT_FALSE(collector.hasErrors());
    // The parse context drops the builder even when the parse ends by an exception, so no later
    // parse reaches this one.
    EXPECT_EQ(ZELK::parseContext().builder, nullptr);
    // The span of the first call was set before it raised.
    EXPECT_EQ(builder.currentPosition(), (SourcePosition{1, 1, 1, 2}));
    // The parser gave the builder its collector before the first building call.
    EXPECT_EQ(builder.collector(), &collector);

    BareBuilder queries;
    // The property parser lets the exception out in the same way.
    EXPECT_THROW(ZELK::parsePropertyText("E<> x", &queries, &collector),
                 ZELK::NotSupportedException);
    EXPECT_FALSE(collector.hasErrors());
}

TEST(BuilderInterface, BareBuilderNeverSeesTypeNames) {
    // "int" scans as a plain identifier, so the declaration is a syntax error
    // met before any building call.
    BareBuilder builder;
    ZELK::ErrorCollector collector;
    // The parse returns 0 here, with one error recorded.
    EXPECT_EQ(ZELK::parseModelText("int x;", &builder, &collector, true, ZELK::PART_DECLARATIONS),
              0);
    ASSERT_EQ(collector.errorList().size(), 1u);
    // rfind from position 0 returns 0 only when the message starts with the given text.
    EXPECT_EQ(collector.errorList()[0].message.rfind("syntax error, unexpected T_ID", 0), 0u);
}

TEST(BuilderInterface, GuardedCallsSetTheSameSpanInCollectorAndBuilder) {
    // This builder records each building call with the position it was given, and it raises a
    // TypeException on declareVariable.
    grammar_test::RecordingBuilder builder;
    builder.raiseTypeExceptionOn = "declareVariable";
    ZELK::ErrorCollector collector;
    // Both x and y reach declareVariable, and each refusal becomes an error entry; entry 1 is the
    // refusal of y.
    ZELK::parseModelText("int x,\n  y;", &builder, &collector, true, ZELK::PART_DECLARATIONS);
    EXPECT_EQ(builder.positionMismatches, 0);
    ASSERT_EQ(collector.errorList().size(), 2u);
    EXPECT_EQ(collector.errorList()[1].message, "refused declareVariable");
    // The error's span is the one the builder received for the call that declared y.
    EXPECT_EQ(collector.errorList()[1].position, builder.positionOf("declareVariable(y,0,0)"));
    EXPECT_EQ(collector.errorList()[1].position, (SourcePosition{2, 3, 2, 4}));
}

} // namespace
