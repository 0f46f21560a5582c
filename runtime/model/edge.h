#ifndef RUNTIME_MODEL_EDGE_H
#define RUNTIME_MODEL_EDGE_H

#include "foundation/object.h"
#include "runtime/expressions/expression.h"
#include "runtime/expressions/tctl_expression.h"
#include "runtime/model/model_element.h"

#include <iosfwd>
#include <set>
#include <string>

class ControlState;
class Process;
class PublicState;

// One edge of one process: source and target, compiled synchronisation,
// guards and update. The builder always sets sync, clockGuard and dataGuard.
class Edge : public base::Object, public ModelElement {
  public:
    // Empty texts, null locations and expressions, process -1, empty sets.
    Edge();
    ~Edge() override;

    void accept(ModelVisitor& visitor) override;

    void setProcess(Process* process);
    void setSynchronisation(ExpressionHandle sync, const std::set<int>& channelIds,
                            const std::string& text);
    void setGuard(ExpressionHandle dataGuard, TCTLExpressionHandle clockGuard,
                  const std::string& text);
    void setUpdate(ExpressionHandle update, const std::string& text);
    void addAssignedClocks(const std::set<int>& clocks);

    // The data guard is not 0. A CannotEvaluateExpression makes it false
    // ("Cannot evaluate guard: " when diagnostics are enabled).
    bool evaluateDataGuard(PublicState* state) const;
    // Evaluates the clock guard on the state (narrowing its zone); failures as
    // for the data guard.
    bool applyClockGuard(PublicState* state) const;
    // Evaluates the update when there is one; failures pass through.
    void applyUpdate(PublicState* state) const;
    // "<process> <index + 1>\n".
    void writeProtocol(std::ostream& out) const;

    // Fields.
    std::string guardText;
    std::string syncText;
    std::string updateText;
    ControlState* source = nullptr;
    ControlState* target = nullptr;
    // The index of the edge's process in the System; -1 until numbered.
    int process = -1;
    Process* owner = nullptr;
    // The position in the process's edge vector; the edge line carries index + 1.
    int index = 0;
    // Signed channel id of the synchronisation, 0 for none.
    ExpressionHandle sync;
    TCTLExpressionHandle clockGuard;
    ExpressionHandle dataGuard;
    ExpressionHandle update;
    // Every signed channel id the synchronisation can yield.
    std::set<int> channelIds;
    // The clocks the update assigns.
    std::set<int> assignedClocks;
};

using EdgeHandle = ObjectHandle<Edge>;

#endif
