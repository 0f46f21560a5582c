#include "engine/search/progress_filter.h"
#include "engine/stores/passed_waiting_list.h"
#include "foundation/pure_stages.h"
#include "foundation/settings_keys.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

// The injected wall clock: the test sets the time the filter reads next.
NewProgress::Instant now{0, 0};
int clockReads = 0;
NewProgress::Instant testClock() {
    ++clockReads;
    return now;
}

class CountingSink : public pipeline::PureSink<std::pair<GlobalState*, ConstEdgeArray>> {
  public:
    bool put(std::pair<GlobalState*, ConstEdgeArray>* /*item*/) override {
        ++count;
        return answer;
    }
    int count = 0;
    bool answer = true;
};

// Puts n pairs; answers what the filter wrote to standard error meanwhile.
std::string putMany(NewProgress& progress, int n) {
    std::pair<GlobalState*, ConstEdgeArray> item(nullptr, ConstEdgeArray());
    testing::internal::CaptureStderr();
    for (int k = 0; k < n; ++k) {
        progress.put(&item);
    }
    return testing::internal::GetCapturedStderr();
}

std::string line(int rate, int load) {
    return "Throughput: " + std::to_string(rate) + " states/sec, Load: " + std::to_string(load) +
           " states" + std::string(20, ' ') + "\r";
}

TEST(NewProgress, FirstLineAtTheThousandAndFirstTransition) {
    now = {1700000000, 250000};
    clockReads = 0;
    NewProgress progress(testClock);
    CountingSink sink;
    progress.setSink(&sink);
    EXPECT_EQ(clockReads, 1); // the interval starts at construction
    EXPECT_EQ(putMany(progress, 1000), "");
    EXPECT_EQ(clockReads, 1);
    now = {1700000000, 750000}; // half a second later: 2000 per second
    EXPECT_EQ(putMany(progress, 1), line(2000, 0));
    EXPECT_EQ(sink.count, 1001);
    // The next line comes after as many transitions as the rate.
    now = {1700000001, 750000};
    EXPECT_EQ(putMany(progress, 1999), ""); // the reporting transition counts
    EXPECT_EQ(putMany(progress, 1), line(2000, 0));
    EXPECT_EQ(clockReads, 3);
}

TEST(NewProgress, MicrosecondsSurviveLargeAbsoluteTimes) {
    // Absolute seconds near 2^31 in single precision would lose the 0.1 s.
    now = {2147483000, 900000};
    NewProgress progress(testClock);
    CountingSink sink;
    progress.setSink(&sink);
    putMany(progress, 1000);
    now = {2147483001, 0};
    EXPECT_EQ(putMany(progress, 1), line(10000, 0));
}

TEST(NewProgress, SlowRateEndsReportsAndCounting) {
    now = {100, 0};
    NewProgress progress(testClock);
    CountingSink sink;
    progress.setSink(&sink);
    putMany(progress, 1000);
    now = {2100, 0}; // 1000 transitions in 2000 s: rate 0
    EXPECT_EQ(putMany(progress, 1), line(0, 0));
    int reads = clockReads;
    now = {2200, 0};
    EXPECT_EQ(putMany(progress, 100000), "");
    EXPECT_EQ(clockReads, reads);
    EXPECT_EQ(sink.count, 101001);
}

TEST(NewProgress, NoTimeElapsedWritesNothingAndStartsAgain) {
    now = {5, 5};
    NewProgress progress(testClock);
    CountingSink sink;
    progress.setSink(&sink);
    EXPECT_EQ(putMany(progress, 1001), ""); // measured, but no time passed
    now = {5, 6};
    EXPECT_EQ(putMany(progress, 999), "");
    EXPECT_EQ(putMany(progress, 1), line(1000000000, 0));
}

// A list of a fixed size, for the load figure.
class SizedList : public PassedWaitingList {
  public:
    int size() override { return 37; }
    pipeline::PureSource<GlobalStateReference*>* enumeratePassed() override { return nullptr; }
    bool tryAdd(GlobalState* /*state*/) override { return false; }
    void clear() override {}
    void getState(GlobalState* /*state*/) override {}
    void finish(bool /*dontStore*/) override {}
    bool put(GlobalState* /*state*/) override { return false; }
    bool get(GlobalStateReference*& /*out*/) override { return false; }
};

TEST(NewProgress, LoadIsTheSizeOfTheAnnouncedList) {
    now = {10, 0};
    NewProgress progress(testClock);
    CountingSink sink;
    progress.setSink(&sink);
    SizedList list;
    progress.setProperty("old-kestrion:PWLIST", &list); // same text, other key: ignored
    settings::send(progress, settings::PWLIST, &list);
    putMany(progress, 1000);
    now = {11, 0};
    EXPECT_EQ(putMany(progress, 1), line(1000, 37));
}

TEST(NewProgress, AnswersTheNextStage) {
    NewProgress progress(testClock);
    CountingSink sink;
    progress.setSink(&sink);
    std::pair<GlobalState*, ConstEdgeArray> item(nullptr, ConstEdgeArray());
    sink.answer = false;
    EXPECT_FALSE(progress.put(&item));
    sink.answer = true;
    EXPECT_TRUE(progress.put(&item));
}

} // namespace
