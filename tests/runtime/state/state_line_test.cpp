/*
 * Checks the text a GlobalState writes for the protocol in its full and minimal forms, and the
 * line an Edge writes. Fixed golden strings pin one example state, with and without the hidden
 * "#tau" clock, and a state with no clocks or integers. A randomised test builds states from
 * delay, reset and constrain steps, then reads the zone section back and compares it entry by
 * entry. States come from a fixture network that is built after clocks and integers are declared
 * in the process-wide tables, and every test returns its states with giveBack.
 */
#include "runtime/model/edge.h"
#include "runtime/state/global_state.h"
#include "tests/support/model_network.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The declared clocks and integers live in process-wide tables, so they are reset both before and
// after each test; otherwise one test's declarations would change the dimension the next test
// sees.
class StateLineTest : public ::testing::Test {
  protected:
    void SetUp() override { fixture::resetTables(); }
    void TearDown() override { fixture::resetTables(); }
};

// The lines of the text joined by single spaces: one token per line, so a
// line holding two tokens would show up as a mismatch.
std::string lines(const std::string& text) {
    std::string joined;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!joined.empty()) {
            joined += ' ';
        }
        // An empty line becomes "<empty>" so it stays visible in the joined string, e.g.
        // "2\n\n.\n" joins to "2 <empty> .".
        joined += line.empty() ? "<empty>" : line;
    }
    // Every line must end in a newline, the last one included; getline on its own would accept a
    // missing final newline.
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line is ended";
    return joined;
}

std::string written(const GlobalState* state, bool minimal) {
    std::ostringstream out;
    state->writeProtocol(out, minimal);
    return lines(out.str());
}

// One process in location 2, one clock x with 1 <= x < 4, one integer 7;
// with tau, "#tau" at clock 2 with tau >= x.
GlobalState* exampleState(fixture::Network& network, bool tau) {
    GlobalState* s = network.system->newState();
    // Process 0 is put in its location with index 2, which is why each expected string starts with
    // "2".
    s->locations()[0] = network.location(0, 2);
    s->getIntegers()[0] = 7;
    // Starting from the universe means constrain only has to add the two or three records;
    // constrain returns false if the zone becomes empty, and that would void the golden strings.
    dbmInitUniverse(s->zone->matrix(), s->zone->dim);
    std::vector<Constraint> records = {{0, 1, makeRawBound(-1, false)},
                                       {1, 0, makeRawBound(4, true)}};
    if (tau) {
        // Record (1, 2) is x - tau <= 0, so the state holds tau >= x >= 1 even though the full
        // form never shows tau.
        records.push_back({1, 2, makeRawBound(0, false)});
    }
    EXPECT_TRUE(s->constrain(records.data(), static_cast<uint32_t>(records.size())));
    return s;
}

TEST_F(StateLineTest, GoldenLinesOfTheExample) {
    fixture::declareClocks(2);
    integerVariables.add("i", 0, 10, 0);
    fixture::Network network({3});
    network.finish();
    GlobalState* s = exampleState(network, false);
    // Full form: the location, ".", then records "i j value ." for all four entries of the 2x2
    // matrix, a "." ending the zone, the integer 7 and a closing ".". Each value is the raw bound
    // with its lowest bit flipped, so x >= 1 (raw -1) appears as -2, x < 4 (raw 8) as 9, and the
    // diagonal <= 0 (raw 1) as 0.
    EXPECT_EQ(written(s, false), "2 . 0 0 0 . 0 1 -2 . 1 0 9 . 1 1 0 . . 7 .");
    // The minimal form keeps only the records needed to rebuild the zone: the two clock bounds and
    // no diagonal entries.
    EXPECT_EQ(written(s, true), "2 . 0 1 -2 . 1 0 9 . . 7 .");
    s->giveBack();
}

TEST_F(StateLineTest, TauIsHiddenInFullFormAndFreedOnlyInTheMinimalGraph) {
    fixture::declareClocks(2);
    tauClockIndex = ClockInfo::addClock("#tau");
    integerVariables.add("i", 0, 10, 0);
    fixture::Network network({3});
    network.finish();
    GlobalState* s = exampleState(network, true);
    // The full form drops tau's row and column, so it matches the tau-free example exactly.
    EXPECT_EQ(written(s, false), "2 . 0 0 0 . 0 1 -2 . 1 0 9 . 1 1 0 . . 7 .");
    // The record (0, 2) carries the state's own bound (tau >= 1), not the
    // freed copy's tau >= 0; the implied lower bound is kept.
    EXPECT_EQ(written(s, true), "2 . 0 1 -2 . 0 2 -2 . 1 0 9 . . 7 .");
    s->giveBack();
}

TEST_F(StateLineTest, NoClocksAndNoIntegers) {
    fixture::declareClocks(1);
    fixture::Network network({1});
    network.finish();
    GlobalState* s = network.system->getInitialState();
    // With dimension 1 only the reference diagonal "0 0 0" is written, followed by an empty
    // integer section; the minimal form writes no record at all.
    EXPECT_EQ(written(s, false), "0 . 0 0 0 . . .");
    EXPECT_EQ(written(s, true), "0 . . .");
    s->giveBack();
}

TEST_F(StateLineTest, EdgeLines) {
    Edge edge;
    edge.process = 0;
    edge.index = 4;
    std::ostringstream out;
    edge.writeProtocol(out);
    edge.process = 2;
    edge.index = 0;
    edge.writeProtocol(out);
    // The process number is written as it is and the edge index one higher: index 4 becomes 5 and
    // index 0 becomes 1, one line per edge.
    EXPECT_EQ(out.str(), "0 5\n2 1\n");
}

// The zone section read back into the universe and closed.
std::vector<RawBound> readZone(const std::string& text, uint32_t dim) {
    std::istringstream in(text);
    std::string line;
    // Skips the location lines up to the first "."; the zone records follow them.
    while (std::getline(in, line) && line != ".") {
    }
    std::vector<RawBound> zone(static_cast<size_t>(dim) * dim);
    dbmInitUniverse(zone.data(), dim);
    // Each record takes four lines (i, j, value and "."), and the "." that closes the zone section
    // ends the loop.
    while (std::getline(in, line) && line != ".") {
        const uint32_t i = static_cast<uint32_t>(std::stoul(line));
        std::getline(in, line);
        const uint32_t j = static_cast<uint32_t>(std::stoul(line));
        std::getline(in, line);
        // Flipping the lowest bit undoes the writer's encoding: "-2" gives raw -1 (x >= 1) and "9"
        // gives raw 8 (x < 4).
        const RawBound raw = std::stoi(line) ^ 1;
        std::getline(in, line);
        EXPECT_EQ(line, ".");
        RawBound& entry = zone[static_cast<size_t>(i) * dim + j];
        // A smaller raw value is a tighter bound, so if an entry is written twice the tighter
        // bound wins; entries with no record keep their universe value.
        if (raw < entry) {
            entry = raw;
        }
    }
    // Closure restores the implied bounds that the minimal form leaves out, so both forms should
    // read back to the same matrix.
    EXPECT_TRUE(dbmComputeClosure(zone.data(), dim));
    return zone;
}

TEST_F(StateLineTest, BothFormsReadBackToTheZoneOffTau) {
    std::mt19937 random(13);
    int compared = 0;
    for (uint32_t dim = 1; dim <= 6; ++dim) {
        for (bool withTau : {false, true}) {
            // Tau needs a clock slot of its own, so dimension 1, which holds only the reference
            // clock, runs without it.
            if (withTau && dim < 2) {
                continue;
            }
            // Each combination of dimension and tau declares its own clocks, so the tables are
            // cleared here as well as by the fixture.
            fixture::resetTables();
            // With tau, one fewer ordinary clock is declared, so the dimension stays dim and tau
            // takes the last index, dim - 1.
            fixture::declareClocks(withTau ? dim - 1 : dim);
            if (withTau) {
                tauClockIndex = ClockInfo::addClock("#tau");
            }
            fixture::Network network({1});
            network.finish();
            for (int round = 0; round < 60; ++round) {
                GlobalState* s = network.system->getInitialState();
                for (int step = 0; step < 6; ++step) {
                    // x ranges over 1..dim-1, so the reference clock is never reset; y may be 0,
                    // which turns the record into a plain upper bound x - 0.
                    const uint32_t x = 1 + random() % (dim > 1 ? dim - 1 : 1);
                    const uint32_t y = random() % dim;
                    switch (random() % 3) {
                    case 0:
                        s->delay();
                        break;
                    case 1:
                        if (dim > 1) {
                            s->resetClock(x, static_cast<int32_t>(random() % 4));
                        }
                        break;
                    default: {
                        const Constraint c{static_cast<int32_t>(x), static_cast<int32_t>(y),
                                           makeRawBound(static_cast<int32_t>(random() % 9) - 2,
                                                        random() % 2 == 0)};
                        GlobalState* keep = s->clone();
                        // A failed constrain leaves an empty zone, so the clone taken just before
                        // is copied back; diagonal records (x == y) and dimension 1 are skipped.
                        if (dim > 1 && x != y && !s->constrain(&c, 1)) {
                            s->copy(keep);
                        }
                        keep->giveBack();
                    }
                    }
                }
                for (bool minimal : {false, true}) {
                    std::ostringstream out;
                    s->writeProtocol(out, minimal);
                    const std::vector<RawBound> back = readZone(out.str(), dim);
                    for (uint32_t i = 0; i < dim; ++i) {
                        for (uint32_t j = 0; j < dim; ++j) {
                            // Tau's row and column are not part of the full form, so they are left
                            // out of the comparison; every other entry must match the state's zone
                            // exactly.
                            if (static_cast<int>(i) == tauClockIndex ||
                                static_cast<int>(j) == tauClockIndex) {
                                continue;
                            }
                            ASSERT_EQ(back[static_cast<size_t>(i) * dim + j], s->zone->at(i, j))
                                << "dim " << dim << " minimal " << minimal << " entry " << i << ","
                                << j << "\n"
                                << out.str();
                            ++compared;
                        }
                    }
                }
                s->giveBack();
            }
        }
    }
    // The loops fix the count: (1+4+9+16+25+36 entries without tau plus 1+4+9+16+25 with tau) x 60
    // rounds x 2 forms = 17520. The threshold therefore catches loops that compare nothing.
    EXPECT_GT(compared, 10000);
}

} // namespace
