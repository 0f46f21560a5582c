/*
 * Checks that refuseBuildFailures turns build refusals (CannotEvaluateExpression, RuntimeError,
 * UnsupportedError) into an UnsupportedError with the expected message, and lets Bug,
 * std::bad_alloc and ProtocolError pass unchanged. It checks this both with thrown values and with
 * real model text. It then checks the exact reply text that formatModelRefusal and
 * formatModelAccepted write. refusalOf throws the given failure inside the wrapped callback and
 * returns the converted message, so each case is a string comparison.
 */
#include "runtime/builder/builder_failure.h"
#include "runtime/model/exceptions.h"
#include "server/commands/model_replies.h"
#include "server/protocol/server_exceptions.h"
#include "tests/support/runtime_model.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

// The message of the UnsupportedError the build turns into, or "".
template <class Failure>
std::string refusalOf(Failure failure) {
    try {
        refuseBuildFailures([&] { throw failure; });
    } catch (const UnsupportedError& e) {
        return e.what();
    }
    // Reached only if refuseBuildFailures swallows the thrown failure. Any exception other than
    // UnsupportedError leaves refusalOf, which the EXPECT_THROW lines rely on.
    return "";
}

TEST(ModelBuild, RefusalsOfACleanModelBecomeUnsupportedErrors) {
    EXPECT_EQ(refusalOf(CannotEvaluateExpression("Division by zero at line %d", 1)),
              "Cannot evaluate initialiser: Division by zero at line 1");
    EXPECT_EQ(refusalOf(RuntimeError("Cannot handle systems with more than 255 clocks")),
              "Cannot handle systems with more than 255 clocks");
    EXPECT_EQ(refusalOf(RuntimeError("%s", "100%s")), "100%s"); // text, not a format
    EXPECT_EQ(refusalOf(UnsupportedError("Clock constant too large at line 2")),
              "Clock constant too large at line 2");
    EXPECT_THROW(refusalOf(Bug("Internal")), Bug);
    EXPECT_THROW(refusalOf(std::bad_alloc()), std::bad_alloc);
    EXPECT_THROW(refusalOf(ProtocolError("x")), ProtocolError);
    // A callback that throws nothing must come back without an exception, or gtest fails the test.
    refuseBuildFailures([] {});

    // The fixtures on the real build: a table limit, an initialiser that
    // fails when the initial state is made, a clock bound over the limit.
    struct Case {
        const char* model;
        const char* message;
    };
    for (Case c : {Case{"clock c[300]; process P() { state s; init s; } system P;",
                        "Cannot handle systems with more than 255 clocks"},
                   {"const int K = 1 / 0; int i = K; process P() { state s; init s; } system P;",
                    "Cannot evaluate initialiser: Division by zero at line 1"},
                   {"const int BIG = 2000000000; clock x;\n"
                    "process P() { state s { x <= BIG }; init s; } system P;",
                    "Clock bound BIG is out of range at line 2"}}) {
        SCOPED_TRACE(c.model);
        try {
            refuseBuildFailures([&] {
                auto model = RuntimeModel::fromText(c.model);
                // Making and returning the initial state runs inside the wrapper, so the
                // initialiser case is converted as well instead of reaching ADD_FAILURE.
                model->system->getInitialState()->giveBack();
            });
            // Reached only when neither parsing nor the initial state threw, and every case here
            // must be refused.
            ADD_FAILURE() << "built";
        } catch (const UnsupportedError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(ModelReplies, RefusalAndAcceptance) {
    std::vector<ZELK::ErrorEntry> warnings{
        {ZELK::SourcePosition{2, 3, 2, 9}, "/nta/declaration", "Unused\nthing"}};
    // Each entry is written as its kind, path, four position numbers, message and ".", with the
    // error before the warning. A plain UnsupportedError has an empty path line and positions -1
    // -1 -1 -1. The line feed in "Unused\nthing" becomes a space.
    EXPECT_EQ(
        formatModelRefusal(
            warnings, UnsupportedError("Cannot evaluate initialiser: Division by zero at line 1")),
        "ok\n"
        "error\n\n-1 -1 -1 -1\nCannot evaluate initialiser: Division by zero at line 1\n.\n"
        "warning\n/nta/declaration\n2 3 2 9\nUnused thing\n.\n"
        ".\n.\n");
    // A refused declaration brings its path and position.
    EXPECT_EQ(
        formatModelRefusal({}, DeclarationRefusal("/nta/template[2]/declaration",
                                                  ZELK::SourcePosition{1, 7, 1, 9}, "Too many")),
        "ok\nerror\n/nta/template[2]/declaration\n1 7 1 9\nToo many\n.\n.\n.\n");

    auto model = RuntimeModel::fromText("clock x; int i;\n"
                                        "process P(const int id) { state s; init s; }\n"
                                        "p = P(4);\nsystem p;\n");
    // The accepted reply lists the int i, then a clock line with t(0) before x, then instance p of
    // template P with parameter id bound to 4. Each name list ends in a blank.
    EXPECT_EQ(formatModelAccepted({}, *model->model), "ok\n.\ni \nt(0) x \np\nP\nid\n4\n.\n.\n");
}

} // namespace
