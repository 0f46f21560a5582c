#include "diagrams/cdd.h"
#include "engine/deadlock/deadlock_helper.h"
#include "tests/engine/step/stage_network.h"
#include "tests/support/zone_oracle.h"

#include <gtest/gtest.h>

#include <list>
#include <vector>

namespace {

using namespace stagetest;

// Every test leaves the diagram package shut down.
class DeadlockExtraction : public testing::Test {
  protected:
    void TearDown() override { cdd::cddShutdownPackage(); }
};

// Diagrams with parts outside the state's zone (an exclusive or of zone
// diagrams has parts where no clock bound holds): the pieces cover exactly the
// diagram within the zone, and the extraction ends.
TEST_F(DeadlockExtraction, PiecesCoverTheDiagramWithinTheZone) {
    oracle::Random random(17);
    int covered = 0;
    for (int clocks = 1; clocks <= 3; ++clocks) {
        std::vector<std::string> names;
        for (int k = 0; k < clocks; ++k) {
            names.push_back("x" + std::to_string(k));
        }
        Network net(names, {}, 0);
        net.addProcess(1);
        net.build();
        cdd::cddShutdownPackage();
        cdd::cddInitPackage(64, 10000, 10000);
        cdd::cddAddClocks(static_cast<int>(ClockInfo::size()));
        const uint32_t dim = static_cast<uint32_t>(clocks) + 1;
        for (int round = 0; round < 60; ++round) {
            std::vector<oracle::Matrix> parts;
            cdd::CddHandle diagram(cdd::cddFalse);
            for (int k = 0; k < 4; ++k) {
                parts.push_back(oracle::randomZone(random, dim, 4));
                const cdd::CddHandle part(parts.back().data(), static_cast<int>(dim));
                diagram = cdd::cddXor(diagram.ref(), part.ref());
            }
            const oracle::Matrix zone = oracle::randomZone(random, dim, 4);
            GlobalState* s = net.state({0});
            std::copy(zone.begin(), zone.end(), s->zone->matrix());
            std::list<GlobalState*> states{s};
            replaceByDiagram(states, states.begin(), diagram);
            // Every grid point of the zone (steps of 1/2) lies in some piece
            // exactly when an odd number of the parts holds it.
            std::vector<int64_t> point(dim, 0);
            for (;;) {
                if (oracle::contains(zone, dim, point.data(), 2)) {
                    int holding = 0;
                    for (const oracle::Matrix& part : parts) {
                        holding += oracle::contains(part, dim, point.data(), 2) ? 1 : 0;
                    }
                    bool inPiece = false;
                    for (GlobalState* piece : states) {
                        const oracle::Matrix m(piece->zone->matrix(),
                                               piece->zone->matrix() + dim * dim);
                        inPiece = inPiece || oracle::contains(m, dim, point.data(), 2);
                    }
                    ASSERT_EQ(inPiece, holding % 2 == 1) << "round " << round;
                    covered += inPiece ? 1 : 0;
                }
                uint32_t k = 1;
                while (k < dim && ++point[k] > 12) {
                    point[k++] = 0;
                }
                if (k == dim) {
                    break;
                }
            }
            for (GlobalState* piece : states) {
                EXPECT_TRUE(oracle::zoneInside(
                    oracle::Matrix(piece->zone->matrix(), piece->zone->matrix() + dim * dim), zone,
                    dim));
                piece->giveBack();
            }
            ASSERT_EQ(net.statesOut(), 0u);
        }
    }
    EXPECT_GT(covered, 1000);
}

} // namespace
