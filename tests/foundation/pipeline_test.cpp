/*
 * Tests the pipeline stages. Items travel as int pointers through put, and each stage returns a
 * bool answer that travels back to the caller. Containers hold member stages, broadcast activate,
 * deactivate and settings to them, and delete them. Other stages route an item to an observer, to
 * several sinks in turn, or to a then branch, or bind a member function as a sink. Recording
 * stages log every call into a shared list, and each test compares the whole log, which checks the
 * order and the number of calls.
 */
#include "foundation/buffer.h"
#include "foundation/compound_filter.h"
#include "foundation/connectable_collection.h"
#include "foundation/function_to_sink_adapter.h"
#include "foundation/if_then_fork.h"
#include "foundation/observable_filter.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"
#include "foundation/while_filter.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// A sink that logs every call and answers a fixed value.
class RecordingSink : public pipeline::PureSink<int> {
  public:
    // answer is what every put returns, so a test can make a stage refuse items.
    RecordingSink(Log& log, std::string name, bool answer = true)
        : log(log), name(std::move(name)), answer(answer) {}
    // The destructor logs too, which shows which members a container deletes and in what order.
    ~RecordingSink() override { log.push_back(name + ".~"); }
    void activate() override { log.push_back(name + ".activate"); }
    void deactivate() override { log.push_back(name + ".deactivate"); }
    void setProperty(const char* key, void* /*value*/) override {
        log.push_back(name + ".setProperty " + key);
    }
    bool put(int* item) override {
        log.push_back(name + ".put " + std::to_string(*item));
        return answer;
    }

  private:
    Log& log;
    std::string name;
    bool answer;
};

// A filter that logs entering and leaving put around its successor.
class RecordingFilter : public pipeline::AbstractFilter<int, int> {
  public:
    RecordingFilter(Log& log, std::string name) : log(log), name(std::move(name)) {}
    bool put(int* item) override {
        log.push_back(name + ".enter");
        // next is the stage given to setSink. The call sits between the two log lines, so nesting
        // in the log shows the order of calls.
        const bool kept = next->put(item);
        log.push_back(name + ".leave");
        return kept;
    }

  private:
    Log& log;
    std::string name;
};

class Compound : public pipeline::CompoundFilter<int, int> {
  public:
    // members is the compound's collection, and the test shows that adding null leaves no member.
    void add(pipeline::Connectable* stage) { members.add(stage); }
    // Items pass straight on; the test uses this class only for broadcasting and ownership.
    bool put(int* item) override { return next->put(item); }
};

TEST(Pipeline, PutIsDepthFirst) {
    Log log;
    RecordingFilter first(log, "A");
    RecordingFilter second(log, "B");
    RecordingSink sink(log, "S", false);
    first.setSink(&second);
    second.setSink(&sink);
    int item = 7;
    // The sink's false reaches the caller unchanged through both filters.
    EXPECT_FALSE(first.put(&item));
    EXPECT_EQ(log, (Log{"A.enter", "B.enter", "S.put 7", "B.leave", "A.leave"}));
}

TEST(Pipeline, CompoundBroadcastsNewestMemberFirstAndDeletesEachOnce) {
    Log log;
    {
        Compound compound;
        compound.add(new RecordingSink(log, "A"));
        compound.add(nullptr); // ignored
        compound.add(new RecordingSink(log, "B"));
        compound.add(new RecordingSink(log, "C"));
        // The log shows the key text that each member's setProperty receives for settings::SYSTEM.
        settings::send(compound, settings::SYSTEM, nullptr);
        compound.activate();
        compound.deactivate();
        // Every broadcast visits members newest first: C, B, A.
        EXPECT_EQ(log,
                  (Log{"C.setProperty old-kestrion:SYSTEM", "B.setProperty old-kestrion:SYSTEM",
                       "A.setProperty old-kestrion:SYSTEM", "C.activate", "B.activate",
                       "A.activate", "C.deactivate", "B.deactivate", "A.deactivate"}));
        // Clearing here leaves only the destructor calls for the check after the scope.
        log.clear();
    }
    // Leaving the scope deletes each member once, newest first.
    EXPECT_EQ(log, (Log{"C.~", "B.~", "A.~"}));
}

TEST(Pipeline, CollectionDeleteMembersEmptiesIt) {
    Log log;
    pipeline::ConnectableCollection collection;
    collection.add(new RecordingSink(log, "A"));
    // deleteMembers deletes each member and empties the collection, so activateAll then reaches
    // nothing.
    collection.deleteMembers();
    EXPECT_TRUE(collection.isEmpty());
    collection.activateAll();
    EXPECT_EQ(log, Log{"A.~"});
}

TEST(Pipeline, TemplateStagesIgnoreSettings) {
    Log log;
    RecordingFilter filter(log, "F");
    RecordingSink sink(log, "S");
    filter.setSink(&sink);
    // None of these calls reach the sink; the only S entry in the log comes from put.
    filter.setProperty(settings::SORT, &log);
    filter.activate();
    filter.deactivate();
    int item = 1;
    EXPECT_TRUE(filter.put(&item));
    EXPECT_EQ(log, (Log{"F.enter", "S.put 1", "F.leave"}));
}

// Observer that logs both calls and answers fixed values.
class RecordingObserver : public pipeline::ObservableFilter<int>::Observer {
  public:
    RecordingObserver(Log& log, bool beforeAnswer, bool afterAnswer)
        : log(log), beforeAnswer(beforeAnswer), afterAnswer(afterAnswer) {}
    // A false answer here stops the item: neither the sink nor after is called.
    bool before(int* item) override {
        log.push_back("before " + std::to_string(*item));
        return beforeAnswer;
    }
    // Receives the sink's answer and returns the filter's final answer.
    bool after(bool accepted) override {
        log.push_back(std::string("after ") + (accepted ? "true" : "false"));
        return afterAnswer;
    }

  private:
    Log& log;
    bool beforeAnswer;
    bool afterAnswer;
};

TEST(Pipeline, ObservableFilterAnswers) {
    struct Case {
        bool before;
        bool next;
        bool after;
        bool answer;
        Log calls;
    };
    // The filter answers false when before refuses, and otherwise answers whatever after says. For
    // example, sink false and after true gives true.
    const Case cases[] = {
        {false, true, true, false, {"before 3"}},
        {true, true, false, false, {"before 3", "S.put 3", "after true"}},
        {true, false, true, true, {"before 3", "S.put 3", "after false"}},
        {true, true, true, true, {"before 3", "S.put 3", "after true"}},
    };
    for (const Case& c : cases) {
        Log log;
        RecordingObserver observer(log, c.before, c.after);
        pipeline::ObservableFilter<int> filter(&observer);
        RecordingSink sink(log, "S", c.next);
        filter.setSink(&sink);
        int item = 3;
        EXPECT_EQ(filter.put(&item), c.answer);
        EXPECT_EQ(log, c.calls);
    }
}

TEST(Pipeline, ObservableFilterWithoutObserverPassesItemsOn) {
    Log log;
    // With a null observer the filter forwards the item and returns the sink's answer.
    pipeline::ObservableFilter<int> filter(nullptr);
    RecordingSink sink(log, "S", false);
    filter.setSink(&sink);
    int item = 4;
    EXPECT_FALSE(filter.put(&item));
    EXPECT_EQ(log, Log{"S.put 4"});
}

TEST(Pipeline, WhileStopsAtFirstRefusal) {
    Log log;
    int item = 5;
    pipeline::While<int> empty;
    // With no sinks, put answers true.
    EXPECT_TRUE(empty.put(&item));

    RecordingSink first(log, "A");
    RecordingSink second(log, "B", false);
    RecordingSink third(log, "C");
    pipeline::While<int> loop;
    // Each setSink adds a sink rather than replacing it, and sinks are tried in the order added.
    loop.setSink(&first);
    loop.setSink(&second);
    loop.setSink(&third);
    EXPECT_FALSE(loop.put(&item));
    // C never sees the item once B refuses, and the loop answers false.
    EXPECT_EQ(log, (Log{"A.put 5", "B.put 5"}));

    log.clear();
    pipeline::While<int> accepting;
    accepting.setSink(&first);
    accepting.setSink(&third);
    EXPECT_TRUE(accepting.put(&item));
    EXPECT_EQ(log, (Log{"A.put 5", "C.put 5"}));
}

// The fork of the search: an item the test accepts goes on to then, and the
// fork answers true whatever then answers.
class Fork : public pipeline::IfThenFork<int> {
  public:
    bool put(int* item) override {
        if (!test->put(item)) {
            return false;
        }
        // then's answer is ignored.
        then->put(item);
        return true;
    }
};

TEST(Pipeline, ForkSendsAcceptedItemsToThen) {
    struct Case {
        bool test;
        bool then;
        bool answer;
        Log calls;
    };
    const Case cases[] = {
        {true, false, true, {"T.put 2", "N.put 2"}},
        {false, true, false, {"T.put 2"}},
    };
    for (const Case& c : cases) {
        Log log;
        RecordingSink test(log, "T", c.test);
        RecordingSink then(log, "N", c.then);
        Fork fork;
        fork.setSink(&test);
        fork.setThen(&then);
        int item = 2;
        EXPECT_EQ(fork.put(&item), c.answer);
        EXPECT_EQ(log, c.calls);
    }
}

class Handler {
  public:
    virtual ~Handler() = default;
    virtual bool handle(int* item) { return *item > 0; }
};

class NegatingHandler : public Handler {
  public:
    bool handle(int* item) override { return *item <= 0; }
};

TEST(Pipeline, AdapterCallsBoundMemberVirtually) {
    NegatingHandler handler;
    // The call goes through the vtable, so NegatingHandler's override answers: 1 gives false and 0
    // gives true. The test deletes the returned sink itself.
    pipeline::Sink<int>* sink = pipeline::newMemberSink<Handler, int>(&handler, &Handler::handle);
    int positive = 1;
    int zero = 0;
    EXPECT_FALSE(sink->put(&positive));
    EXPECT_TRUE(sink->put(&zero));
    delete sink;
}

// A first-in first-out buffer over the template.
class Queue : public pipeline::Buffer<int, int> {
  public:
    int size() override { return static_cast<int>(items.size()); }
    bool put(int* item) override {
        items.push_back(*item);
        return true;
    }
    bool get(int& out) override {
        if (items.empty()) {
            // An empty queue answers false and leaves out untouched.
            return false;
        }
        out = items.front();
        items.pop_front();
        return true;
    }

  private:
    std::deque<int> items;
};

TEST(Pipeline, BufferFacesReachTheSameStage) {
    Queue queue;
    // Both references reach the same queue, so items put through the sink face leave through the
    // source face in the order put.
    pipeline::Sink<int>& in = queue;
    pipeline::Source<int>& out = queue;
    int one = 1;
    int two = 2;
    in.put(&one);
    in.put(&two);
    EXPECT_EQ(queue.size(), 2);
    int got = 0;
    ASSERT_TRUE(out.get(got));
    EXPECT_EQ(got, 1);
    ASSERT_TRUE(out.get(got));
    EXPECT_EQ(got, 2);
    EXPECT_FALSE(out.get(got));
}

} // namespace
