/*
 * Converts the integer option codes of requests into typed search options, checking the range
 * before each cast so that no enumeration holds a value outside 0..N.
 */
#include "server/protocol/option_codes.h"

#include "runtime/model/exceptions.h"

RepresentationCode representationFromCode(int code) {
    RepresentationCode result;
    // The flag is tested on the whole code and so is the range check below: 17 gives passedMode
    // with no representation, 2 gives representation 2 without the flag.
    result.passedMode = (code & PASSED_MODE_FLAG) != 0;
    if (code >= 0 && code <= 3) {
        result.representation = static_cast<Representation>(code);
    }
    return result;
}

SearchOrder searchOrderFromCode(int code) {
    if (code < 0 || code > 2) {
        throw Bug("Order not supported");
    }
    return static_cast<SearchOrder>(code);
}

ReductionMode reductionFromCode(int code) {
    if (code < 0 || code > 2) {
        throw Bug("Invalid reduction");
    }
    return static_cast<ReductionMode>(code);
}

TraceKind traceFromCode(int code) {
    if (code < 0 || code > 3) {
        throw Bug("Invalid setting for trace option");
    }
    return static_cast<TraceKind>(code);
}
