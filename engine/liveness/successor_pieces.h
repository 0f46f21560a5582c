#ifndef ENGINE_LIVENESS_SUCCESSOR_PIECES_H
#define ENGINE_LIVENESS_SUCCESSOR_PIECES_H

#include "foundation/filter.h"
#include "foundation/pure_stages.h"
#include "runtime/model/const_edge_array.h"

#include <cstddef>
#include <utility>
#include <vector>

class DFSStack;
class GlobalState;
class WaitingStack;

// The liveness chain's delay entry. It hands a successor to the property-
// bounded delay (and the normalisation behind it), collects every piece that
// comes out, then keeps the path a path: pieces 2..k go on the waiting stack,
// tagged with the path state the successor came from (null for the start
// state), so that they come off only once piece 1's subtree is done and the
// path is back at that state; piece 1 goes on to the new-state stages at once.
// Answers whether anything of the successor lives on (so that a trace record
// shared by the pieces is kept).
class SuccessorPieces : public pipeline::AbstractFilter<std::pair<GlobalState*, ConstEdgeArray>,
                                                        std::pair<GlobalState*, ConstEdgeArray>> {
  public:
    using Pair = std::pair<GlobalState*, ConstEdgeArray>;

    SuccessorPieces(WaitingStack* waiting, DFSStack* path);
    ~SuccessorPieces() override;
    SuccessorPieces(const SuccessorPieces&) = delete;
    SuccessorPieces& operator=(const SuccessorPieces&) = delete;

    // The stage that splits a successor into pieces (the chosen delay filter).
    void setEntry(pipeline::Sink<Pair>* stage) { entry = stage; }
    // The sink that the last splitting stage hands its pieces to.
    pipeline::Sink<Pair>* collector() { return &collectorSink; }
    // next (setSink) receives piece 1.
    bool put(Pair* pair) override;

  private:
    class Collector : public pipeline::PureSink<Pair> {
      public:
        explicit Collector(std::vector<Pair>* pieces) : pieces(pieces) {}
        bool put(Pair* pair) override;

      private:
        std::vector<Pair>* pieces;
    };

    void giveBackPieces(size_t from, size_t to);

    WaitingStack* waiting;
    DFSStack* path;
    pipeline::Sink<Pair>* entry = nullptr;
    std::vector<Pair> pieces;
    Collector collectorSink;
};

#endif
