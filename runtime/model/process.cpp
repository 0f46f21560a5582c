/*
 * Holds one process's locations and edges, filled by setters and later numbered, and walks them
 * for a visitor. The constructor sizes every per-location vector to the location count, so each
 * local index passed afterwards must lie below it.
 */
#include "runtime/model/process.h"

#include "runtime/model/control_state.h"
#include "runtime/model/model_visitor.h"

Process::Process(int locationCount, const std::string& name)
    : locations(static_cast<size_t>(locationCount), nullptr),
      outgoing(static_cast<size_t>(locationCount)), incoming(static_cast<size_t>(locationCount)),
      storeLocations(static_cast<size_t>(locationCount), false), name(name) {}

Process::~Process() = default;

void Process::accept(ModelVisitor& visitor) {
    // Slots never given a location stay null and are skipped.
    for (ControlState* location : locations) {
        if (location != nullptr) {
            location->accept(visitor);
        }
    }
    for (EdgeHandle& edge : edges) {
        edge->accept(visitor);
    }
    visitor.visitProcess(*this);
}

void Process::setLocation(int localIndex, ControlState* location) {
    // Unchecked indexing: localIndex must be below the constructor's count.
    locations[static_cast<size_t>(localIndex)] = location;
}

void Process::setEdges(const std::vector<EdgeHandle>& newEdges) {
    // Copies the handles and drops any earlier list; numberEdges must run afterwards so that
    // indices match positions.
    edges = newEdges;
}

void Process::addOutgoingEdge(int localIndex, Edge* edge) {
    outgoing[static_cast<size_t>(localIndex)].push_back(edge);
}

void Process::addIncomingEdge(int localIndex, Edge* edge) {
    incoming[static_cast<size_t>(localIndex)].push_back(edge);
}

void Process::numberEdges(int processIndex) {
    index = processIndex;
    for (size_t k = 0; k < edges.size(); ++k) {
        // Example: the third edge gets index 2, so its edge line carries 3.
        edges[k]->index = static_cast<int>(k);
        edges[k]->process = processIndex;
    }
}
