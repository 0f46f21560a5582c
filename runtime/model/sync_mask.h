#ifndef RUNTIME_MODEL_SYNC_MASK_H
#define RUNTIME_MODEL_SYNC_MASK_H

#include <cstdint>
#include <vector>

// Two bit vectors over channel indices (id - 1): the channels a location can
// receive on (inputs) and send on (outputs).
class SyncMask {
  public:
    SyncMask() = default;
    explicit SyncMask(uint32_t channelCount);

    void addInput(uint32_t channel);
    void addOutput(uint32_t channel);
    // Some channel is offered in opposite directions by this and other.
    bool complements(const SyncMask& other) const;
    // Some bit is set.
    bool any() const;

    bool hasInput(uint32_t channel) const;
    bool hasOutput(uint32_t channel) const;

  private:
    std::vector<uint32_t> inputs;
    std::vector<uint32_t> outputs;
};

#endif
