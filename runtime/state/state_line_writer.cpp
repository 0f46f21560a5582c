#include "runtime/model/clock_info.h"
#include "runtime/model/control_state.h"
#include "runtime/state/global_state.h"

#include <ostream>
#include <vector>

// The state line format: every item a decimal number on its own line, each
// section closed by a line ".". A zone record is i, j, the wire bound (the raw
// bound with bit 0 inverted) and ".".

namespace {

void writeRecord(std::ostream& out, uint32_t i, uint32_t j, RawBound raw) {
    out << i << '\n' << j << '\n' << (raw ^ 1) << '\n' << ".\n";
}

// Every finite entry, the diagonal included, off row and column "#tau".
void writeFullZone(std::ostream& out, const region* zone, int tau) {
    const uint32_t dim = zone->dim;
    for (uint32_t i = 0; i < dim; ++i) {
        if (static_cast<int>(i) == tau) {
            continue;
        }
        for (uint32_t j = 0; j < dim; ++j) {
            const RawBound raw = zone->at(i, j);
            if (static_cast<int>(j) != tau && (raw >> 1) <= 0x3ffffffe) {
                writeRecord(out, i, j, raw);
            }
        }
    }
}

// The minimal constraints of the zone with "#tau" freed, written with the
// bounds of the zone itself. Implied lower bounds x >= 0 stay.
void writeMinimalZone(std::ostream& out, const region* zone, int tau) {
    const uint32_t dim = zone->dim;
    std::vector<RawBound> copy(zone->matrix(), zone->matrix() + static_cast<size_t>(dim) * dim);
    if (tau >= 0 && static_cast<uint32_t>(tau) < dim) {
        dbmFreeClock(copy.data(), dim, static_cast<uint32_t>(tau));
    }
    std::vector<uint32_t> bits(dbmMinimalGraphWords(dim), 0u);
    dbmComputeMinimalGraph(copy.data(), dim, bits.data());
    for (uint32_t i = 0; i < dim; ++i) {
        for (uint32_t j = 0; j < dim; ++j) {
            const size_t k = static_cast<size_t>(i) * dim + j;
            if ((bits[k / 32] >> (k % 32) & 1u) != 0) {
                writeRecord(out, i, j, zone->at(i, j));
            }
        }
    }
}

} // namespace

void GlobalState::writeProtocol(std::ostream& out, bool minimal) const {
    ControlState* const* current = locations();
    for (int p = 0; p < processCount; ++p) {
        out << current[p]->localIndex << '\n';
    }
    out << ".\n";
    if (minimal) {
        writeMinimalZone(out, zone, tauClockIndex);
    } else {
        writeFullZone(out, zone, tauClockIndex);
    }
    out << ".\n";
    const int32_t* values = integers->values();
    for (int32_t s = 0; s < integers->count; ++s) {
        out << values[s] << '\n';
    }
    out << ".\n";
}
