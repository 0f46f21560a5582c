#ifndef RUNTIME_MODEL_CHANNEL_INFO_H
#define RUNTIME_MODEL_CHANNEL_INFO_H

#include <cstdint>
#include <string>
#include <vector>

// One channel; its id is its position + 1. A synchronisation yields +id for a
// send, -id for a receive, 0 for none.
struct ChannelEntry {
    int id;
    bool urgent;
    bool broadcast;
    std::string name;
    int priority;
};

// The process-wide channel table of the active model.
class ChannelInfo {
  public:
    // Appends {size + 1, urgent, broadcast, name, priority}; answers the id.
    static int addChannel(bool urgent, bool broadcast, const std::string& name, int priority);
    // Removes every entry and sets urgentChannelCount to 0.
    static void clear();

    static uint32_t size();
    // The channel with the given id (1 <= id <= size()).
    static const ChannelEntry& byId(int id);
    // The channel at position index (0 <= index < size()), that is id - 1.
    static const ChannelEntry& at(uint32_t index);
    static const std::vector<ChannelEntry>& entries();
    // The number of urgent channels.
    static int urgentChannelCount();
};

#endif
