#ifndef RUNTIME_MODEL_CLOCK_INFO_H
#define RUNTIME_MODEL_CLOCK_INFO_H

#include <cstdint>
#include <string>
#include <vector>

struct ClockEntry {
    int index;
    std::string name;
};

// The process-wide clock table of the active model: entry i names clock i, the
// row and column i of every zone. Entry 0 is the reference clock "t(0)", the
// model's clocks follow, the internal clock "#tau" (when present) comes last.
class ClockInfo {
  public:
    // Appends {size, name} and answers its index. Names are not checked.
    // Raises RuntimeError "Cannot handle systems with more than 255 clocks"
    // (table unchanged) when the table already holds 255 clocks.
    static int addClock(const std::string& name);
    // Not supported: raises Bug "NI: static void ClockInfo::removeClock(int)".
    static void removeClock(int index);
    static void clear();

    // The number of clocks: the dimension of a zone block made now.
    static uint32_t size() { return static_cast<uint32_t>(table.size()); }
    // Entry index (index < size()).
    static const ClockEntry& at(uint32_t index) { return table[index]; }
    static const std::vector<ClockEntry>& entries() { return table; }

  private:
    // Constant-initialised, so usable from any static initialiser.
    static std::vector<ClockEntry> table;
};

// The ClockInfo index of "#tau", or -1 when there is none.
extern int tauClockIndex;

#endif
