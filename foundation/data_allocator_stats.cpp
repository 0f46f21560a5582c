/*
 * Reports a DataAllocator's memory use: the total of its pools, the part in use, the unused rest
 * of the current pool and the bytes held in free lists, then the free bytes for each block size.
 * The in-use figure is not counted directly; it is the total minus the other two.
 */
#include "foundation/data_allocator.h"
#include "foundation/printers.h"

#include <ostream>

namespace {

constexpr uint64_t poolBytes = 16777216;

// One figure of the report: the bytes, and in binary units when above 1 kB.
void printStatsLine(std::ostream& out, const char* label, uint64_t bytes) {
    out << label << ": " << bytes << "B";
    if (bytes > 1024) {
        printMemorySize(out << "\t= ", bytes);
    }
    out << "\n";
}

} // namespace

void DataAllocator::printStats(std::ostream& out) const {
    // Bytes of the free blocks of n words.
    auto freeBytes = [this](uint32_t n) {
        uint64_t bytes = 0;
        // Follows the chain of free n-word blocks through nextFree; two free blocks of 3 words
        // give 2 * 4 * 3 = 24 bytes.
        for (const uint32_t* block = freeLists[n]; block != nullptr; block = nextFree(block)) {
            bytes += sizeof(uint32_t) * n;
        }
        return bytes;
    };
    const uint32_t pools = poolCount();
    uint64_t freedBytes = 0;
    for (uint32_t n = 1; n < freeListCount; ++n) {
        freedBytes += freeBytes(n);
    }
    // poolBytes is 64 bits wide, so pools is widened before the multiply and the product does not
    // wrap at 32 bits.
    const uint64_t totalBytes = pools * poolBytes;
    const uint64_t poolRestBytes = sizeof(uint32_t) * static_cast<uint64_t>(end - top);
    out << "DataAllocator stats: " << pools << " pools allocated\n";
    printStatsLine(out, "Total memory             ", totalBytes);
    printStatsLine(out, "Memory allocated         ", totalBytes - poolRestBytes - freedBytes);
    printStatsLine(out, "Available in current pool", poolRestBytes);
    printStatsLine(out, "Deallocated available    ", freedBytes);
    out << "Details of deallocated memory:";
    for (uint32_t n = 1; n < freeListCount; ++n) {
        const uint64_t bytes = freeBytes(n);
        if (bytes > 0) {
            printMemorySize(out << " [" << n << "]=", bytes);
        }
    }
    out << "\n";
}
