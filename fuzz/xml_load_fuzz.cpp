// Loads arbitrary bytes as an XML model with the new syntax, as the server
// does for "newXMLSystem2", and checks what the load answers.
#include "foundation/run_with_stack.h"
#include "modellang/error_collector.h"
#include "modellang/load.h"
#include "modellang/nesting_limits.h"
#include "modellang/timed_automata_system.h"

#include <libxml/xmlerror.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void ignoreLibxmlMessage(void*, const char*, ...) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // libxml2's complaints about malformed input would flood the log.
    xmlSetGenericErrorFunc(nullptr, ignoreLibxmlMessage);
    return 0;
}

namespace {

int fuzzOne(const uint8_t* data, size_t size) {
    // The server hands over a NUL-terminated text: the input up to its
    // first NUL byte.
    const std::string text(reinterpret_cast<const char*>(data), size);
    ZELK::ErrorCollector collector;
    ZELK::TimedAutomataSystem system;
    const bool answer = ZELK::loadXmlModelText(text.c_str(), &collector, &system, true);
    // The answer is the collector's verdict, and the collector is left
    // without a path into objects that are gone.
    if (answer == collector.hasErrors() || collector.getPath() != nullptr)
        std::abort();
    for (const ZELK::ErrorEntry& entry : collector.errorList())
        if (entry.message.empty() || entry.message.size() > 255)
            std::abort();
    return 0;
}

} // namespace

// Deep input reaches walks that recurse once per tree level: each input runs
// on a stack sized for trees at their bounds, as in the server.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return base::runWithStack(ZELK::WALK_STACK_BYTES, [&] { return fuzzOne(data, size); });
}
