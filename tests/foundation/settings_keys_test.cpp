/*
 * Checks the project's settings keys. A stage knows a key by its address, and the search and base
 * key tables list each key once, in a fixed order and with a fixed text. SystemReceiver stands for
 * a stage that reads only the system key.
 */
#include "foundation/connectable.h"
#include "foundation/settings_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// A stage that reacts to the system key only, recognised by identity.
class SystemReceiver : public pipeline::Connectable {
  public:
    void setProperty(const char* key, void* value) override {
        // This compares addresses, so only a pointer to the key's own text matches.
        if (key == settings::SYSTEM) {
            received = value;
        }
    }
    void* received = nullptr;
};

TEST(SettingsKeys, RecognisedByIdentityNotText) {
    SystemReceiver receiver;
    int system = 0;
    char sameText[sizeof settings::names::SYSTEM];
    std::memcpy(sameText, settings::names::SYSTEM, sizeof sameText);
    // The same characters at another address are ignored.
    receiver.setProperty(sameText, &system);
    EXPECT_EQ(receiver.received, nullptr);
    receiver.setProperty(settings::SYSTEM.name, &system);
    EXPECT_EQ(receiver.received, &system);
}

TEST(SettingsKeys, TablesHoldEachTextOnceInOrder) {
    // The tables are initialised in the library's own translation unit, so
    // equal addresses here show that every unit sees the same key.
    const char* const search[] = {settings::SYSTEM.name,     settings::PASSEDLISTFACTORY.name,
                                  settings::PASSEDLIST.name, settings::PWLISTFACTORY.name,
                                  settings::PWLIST.name,     settings::EXPRESSION_INFO.name,
                                  settings::TRACESTORE.name, settings::STOP,
                                  settings::SILENT.name,     settings::REUSE.name,
                                  settings::EXPRESSION.name, settings::MINCOST.name,
                                  settings::JOB.name,        settings::INFCOST.name,
                                  settings::SUPCOST.name,    settings::PRUNING.name,
                                  settings::REMAINING,       settings::SORT,
                                  settings::REDUCE.name,     settings::PASSEDSIZE.name,
                                  settings::RANDOMISE.name,  settings::PRIORITYFUNCTION.name};
    const char* const texts[] = {
        "SYSTEM",          "PASSEDLISTFACTORY", "PASSEDLIST", "PWLISTFACTORY", "PWLIST",
        "EXPRESSION_INFO", "TRACESTORE",        "STOP",       "SILENT",        "REUSE",
        "EXPRESSION",      "MINCOST",           "JOB",        "INFCOST",       "SUPCOST",
        "PRUNING",         "REMAINING",         "SORT",       "REDUCE",        "PASSEDSIZE",
        "RANDOMISE",       "PRIORITYFUNCTION"};
    // The local list must be exactly as long as the table, or the loop would read past the end of
    // one of them.
    static_assert(std::size(search) == settings::searchKeyCount);
    std::set<std::string> seen;
    for (int i = 0; i < settings::searchKeyCount; ++i) {
        // At each index the address must be the same, not merely the text.
        EXPECT_EQ(settings::searchKeys[i], search[i]) << i;
        // Every search key text is the shared prefix followed by the key's name.
        EXPECT_EQ(std::string(search[i]), std::string("old-kestrion:") + texts[i]);
        seen.insert(search[i]);
    }
    // FLAG and SIZE, like STOP, REMAINING and SORT above, are used as they are, without .name.
    const char* const base[] = {settings::EXACT_RELATION.name, settings::FLAG, settings::SIZE};
    const char* const baseTexts[] = {"base:EXACT_RELATION", "base:FLAG", "base:SIZE"};
    for (int i = 0; i < settings::baseKeyCount; ++i) {
        EXPECT_EQ(settings::baseKeys[i], base[i]) << i;
        EXPECT_STREQ(base[i], baseTexts[i]);
        seen.insert(base[i]);
    }
    // 22 search keys and 3 base keys give 25 distinct addresses, so no two keys share one.
    EXPECT_EQ(seen.size(), 25u);
}

// Keys are usable in constant expressions, hence in static initialisers.
constexpr const char* staticKey = settings::PWLIST.name;
// Reading a character of the name compiles as a constant expression.
static_assert(staticKey[0] == 'o');

} // namespace
