#ifndef RUNTIME_MODEL_CONTROL_STATE_H
#define RUNTIME_MODEL_CONTROL_STATE_H

#include "runtime/expressions/tctl_expression.h"
#include "runtime/model/model_element.h"
#include "runtime/model/sync_mask.h"

#include <list>
#include <string>

class Edge;

// One location of one process. Lives in its System's LocationTable; states
// refer to it by pointer.
class ControlState : public ModelElement {
  public:
    // Empty masks and lists, no invariant.
    ControlState(int id, int process, int localIndex, const std::string& name, bool committed,
                 bool urgent);

    void accept(ModelVisitor& visitor) override;
    // A cleared urgent mask sized to the current channel count.
    void resizeSyncMasks();
    void setInvariant(TCTLExpressionHandle invariant, const std::string& text);

    // Fields.
    int process;
    // Position in the LocationTable, below 65536.
    int id;
    // Index within the process: the number the state line carries.
    int localIndex;
    bool committed;
    bool urgent;
    std::string name;
    // The urgent, non-broadcast channels that edges leaving here use.
    SyncMask urgentMask;
    // Leaving edges that can synchronise on an urgent channel and on no
    // broadcast channel.
    std::list<Edge*> urgentBinaryEdges;
    // Leaving edges that can synchronise on an urgent channel and on a
    // broadcast one, and only send.
    std::list<Edge*> urgentBroadcastSends;
    TCTLExpressionHandle invariant;
    std::string invariantText;
};

#endif
