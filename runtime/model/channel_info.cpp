/*
 * Keeps the channel table in one heap object that is created on first use and never deleted. Ids
 * start at 1 so that 0 can mean no synchronisation, and +id and -id mark the two sides of a
 * channel.
 */
#include "runtime/model/channel_info.h"

namespace {

struct ChannelTable {
    std::vector<ChannelEntry> entries;
    int urgentCount = 0;
};

ChannelTable& channelTable() {
    static auto* table = new ChannelTable();
    return *table;
}

} // namespace

int ChannelInfo::addChannel(bool urgent, bool broadcast, const std::string& name, int priority) {
    ChannelTable& table = channelTable();
    // Example: the first channel gets id 1 at position 0, and byId(1) reads position 0.
    const int id = static_cast<int>(table.entries.size()) + 1;
    table.entries.push_back(ChannelEntry{id, urgent, broadcast, name, priority});
    if (urgent) {
        ++table.urgentCount;
    }
    return id;
}

void ChannelInfo::clear() {
    channelTable().entries.clear();
    // The urgent count is reset together with the entries, so it matches the urgent flags of the
    // entries in the table.
    channelTable().urgentCount = 0;
}

uint32_t ChannelInfo::size() {
    return static_cast<uint32_t>(channelTable().entries.size());
}

const ChannelEntry& ChannelInfo::byId(int id) {
    return channelTable().entries[static_cast<size_t>(id - 1)];
}

const ChannelEntry& ChannelInfo::at(uint32_t index) {
    return channelTable().entries[index];
}

const std::vector<ChannelEntry>& ChannelInfo::entries() {
    return channelTable().entries;
}

int ChannelInfo::urgentChannelCount() {
    return channelTable().urgentCount;
}
