#ifndef RUNTIME_STATE_REGION_RECORDER_H
#define RUNTIME_STATE_REGION_RECORDER_H

#include "runtime/expressions/public_state.h"

#include <cstdint>
#include <vector>

// Stands for a GlobalState while guards and updates are evaluated: values
// are copies, constraints and clock resets are recorded instead of applied.
class RegionRecorder : public PublicState {
  public:
    struct Reset {
        uint32_t clock;
        int32_t value;
    };

    explicit RegionRecorder(GlobalState* state);
    ~RegionRecorder() override = default;

    int32_t* getIntegers() override { return integers.data(); }
    int32_t* getMetaVariables() override { return metas.data(); }
    // Records the constraints; true.
    bool constrain(const Constraint* constraints, uint32_t n) override;
    // Records the reset.
    void resetClock(uint32_t clock, int32_t value) override;
    ControlState* getLocation(int process) override;
    GlobalState* getGlobalState() override { return nullptr; }

    const std::vector<Constraint>& getConstraints() const { return constraints; }
    const std::vector<Reset>& getResets() const { return resets; }

  private:
    std::vector<int32_t> integers;
    std::vector<int32_t> metas;
    std::vector<Constraint> constraints;
    std::vector<Reset> resets;
    GlobalState* state;
};

#endif
