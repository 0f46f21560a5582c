#ifndef RUNTIME_MODEL_PROCESS_H
#define RUNTIME_MODEL_PROCESS_H

#include "foundation/object.h"
#include "runtime/model/edge.h"
#include "runtime/model/model_element.h"

#include <string>
#include <vector>

class ControlState;

// The locations and edges of one process, the edges leaving and entering each
// location and the store locations, a set of locations that cuts every cycle.
class Process : public base::Object, public ModelElement {
  public:
    // n null location pointers, n empty edge lists, n cleared store bits.
    Process(int locationCount, const std::string& name);
    ~Process() override;

    // Every location in local-index order, every edge in edge order, then
    // visitProcess.
    void accept(ModelVisitor& visitor) override;

    void setLocation(int localIndex, ControlState* location);
    void setEdges(const std::vector<EdgeHandle>& edges);
    const std::vector<EdgeHandle>& getEdges() const { return edges; }
    void addOutgoingEdge(int localIndex, Edge* edge);
    void addIncomingEdge(int localIndex, Edge* edge);
    // Gives every edge its index (0, 1, ...) and the process index.
    void numberEdges(int processIndex);

    // Once the network is complete: sizes the urgent masks, enters every edge
    // in the outgoing and incoming lists, fills the urgent masks and lists and
    // computes the store locations from the initial location.
    void analyse();

    int getLocationCount() const { return static_cast<int>(locations.size()); }
    bool isStoreLocation(int localIndex) const {
        return storeLocations[static_cast<size_t>(localIndex)];
    }

    // Fields.
    ControlState* initial = nullptr;
    // By local index.
    std::vector<ControlState*> locations;
    // Per local index, the edges leaving and entering the location.
    std::vector<std::vector<EdgeHandle>> outgoing;
    std::vector<std::vector<EdgeHandle>> incoming;
    // In edge-index order.
    std::vector<EdgeHandle> edges;
    // The process's index in the System.
    int index = -1;
    // By local index.
    std::vector<bool> storeLocations;
    std::string name;
    int priority = 0;
};

using ProcessHandle = ObjectHandle<Process>;

#endif
