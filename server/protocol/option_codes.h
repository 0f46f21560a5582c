#ifndef SERVER_PROTOCOL_OPTION_CODES_H
#define SERVER_PROTOCOL_OPTION_CODES_H

#include "engine/search/search_options.h"
#include "engine/step/reduction_mode.h"

#include <optional>

// The search options as the protocol gives them: integer codes. The
// conversions to the typed options are made here only.

// The bit of a representation code that adds the meta variable "#passed mode".
inline constexpr int PASSED_MODE_FLAG = 16;

// A representation code: the representation (none for a code outside 0..3,
// flag or not, which every check refuses) and whether the flag is set.
struct RepresentationCode {
    std::optional<Representation> representation;
    bool passedMode = false;
};
RepresentationCode representationFromCode(int code);

// The option of the code. A code outside the enumeration raises Bug
// "Order not supported", "Invalid reduction", "Invalid setting for trace
// option" respectively: the option table refuses those before.
SearchOrder searchOrderFromCode(int code);
ReductionMode reductionFromCode(int code);
TraceKind traceFromCode(int code);

// The code of an option value.
template <class Option>
constexpr int optionCode(Option value) {
    return static_cast<int>(value);
}

#endif
