/*
 * Records which channels something can receive and send on as two packed bit arrays, one bit per
 * channel in 32-bit words, so that complements can find a matching send and receive pair a word at
 * a time.
 */
#include "runtime/model/sync_mask.h"

#include <cstddef>

// Both arrays are rounded up to whole words, so 33 channels take 2 words each.
SyncMask::SyncMask(uint32_t channelCount)
    : inputs((channelCount + 31) / 32, 0u), outputs((channelCount + 31) / 32, 0u) {}

void SyncMask::addInput(uint32_t channel) {
    // The channel must lie inside the constructed range; channel 37, for example, sets bit 5 of
    // word 1.
    inputs[channel / 32] |= 1u << (channel % 32);
}

void SyncMask::addOutput(uint32_t channel) {
    outputs[channel / 32] |= 1u << (channel % 32);
}

bool SyncMask::hasInput(uint32_t channel) const {
    // A channel past the last word answers false rather than reading out of range.
    return channel / 32 < inputs.size() && (inputs[channel / 32] >> (channel % 32) & 1u) != 0;
}

bool SyncMask::hasOutput(uint32_t channel) const {
    return channel / 32 < outputs.size() && (outputs[channel / 32] >> (channel % 32) & 1u) != 0;
}

bool SyncMask::complements(const SyncMask& other) const {
    const size_t n = inputs.size() < other.outputs.size() ? inputs.size() : other.outputs.size();
    for (size_t w = 0; w < n; ++w) {
        // A match is a bit set in this input and the other's output, or in this output and the
        // other's input.
        if ((inputs[w] & other.outputs[w]) != 0 || (outputs[w] & other.inputs[w]) != 0) {
            return true;
        }
    }
    return false;
}

bool SyncMask::any() const {
    for (size_t w = 0; w < inputs.size(); ++w) {
        if ((inputs[w] | outputs[w]) != 0) {
            return true;
        }
    }
    return false;
}
