#ifndef MODELLANG_SOURCE_POSITION_H
#define MODELLANG_SOURCE_POSITION_H

namespace ZELK {

// A span in a model text: lines and columns from 1, lastColumn one past the
// last character. All four at -1 means no position.
struct SourcePosition {
    int firstLine = -1;
    int firstColumn = -1;
    int lastLine = -1;
    int lastColumn = -1;

    bool operator==(const SourcePosition&) const = default;
};

inline constexpr SourcePosition NO_POSITION{-1, -1, -1, -1};

} // namespace ZELK

#endif
