/*
 * Reads a setOptions request. Each known line is converted against the value the earlier lines
 * left, or else the stored one, and staged in line order. Only after the "." line are the staged
 * changes written to the target, so a line that throws leaves the target untouched.
 */
#include "server/commands/option_lines.h"

#include "server/protocol/request_reader.h"

#include <istream>
#include <utility>
#include <vector>

namespace {

// The values the lines read so far give, over the target's stored ones.
class StagedOptions {
  public:
    explicit StagedOptions(const OptionTarget& target) : target(target) {}

    int value(OptionCode code) const {
        // The search runs from the back, so the latest staged value wins: lines "order 1" and then
        // "order 2" yield 2.
        for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
            if (it->first == code) {
                return it->second;
            }
        }
        return target.storedValue(code);
    }
    void stage(OptionCode code, int value) { changes.emplace_back(code, value); }
    // Hands the changes on in line order, each only where it still differs.
    void applyTo(OptionTarget& destination) const {
        for (const auto& [code, value] : changes) {
            // Compared with the target's value at this point, which the earlier changes in the
            // list have already updated.
            if (destination.storedValue(code) != value) {
                destination.changeValue(code, value);
            }
        }
    }

  private:
    const OptionTarget& target;
    std::vector<std::pair<OptionCode, int>> changes;
};

} // namespace

void applyOptionLines(std::istream& in, OptionTarget& target) {
    StagedOptions staged(target);
    for (;;) {
        std::string line = readRequestLine(in);
        if (isEndLine(line)) {
            break;
        }
        OptionLine option = splitOptionLine(line);
        std::optional<OptionCode> code = lookupOption(option.name);
        if (!code) {
            // Unknown names are skipped before their value is read, so a malformed value there
            // raises nothing.
            continue;
        }
        int stored = staged.value(*code);
        // Passing the staged value lets the checks that only reject changed values compare against
        // it.
        int value = convertOptionValue(*code, option.value, stored);
        if (value != stored) {
            staged.stage(*code, value);
        }
    }
    staged.applyTo(target);
}
