#ifndef MODELLANG_XML_ELEMENT_TAG_H
#define MODELLANG_XML_ELEMENT_TAG_H

#include <cstddef>

namespace ZELK {

// The elements of the XML model format. Any other element name is unknown.
enum ElementTag : int {
    TAG_NTA = 0,
    TAG_IMPORTS = 1,
    TAG_DECLARATION = 2,
    TAG_TEMPLATE = 3,
    TAG_INSTANTIATION = 4,
    TAG_SYSTEM = 5,
    TAG_NAME = 6,
    TAG_PARAMETER = 7,
    TAG_LOCATION = 8,
    TAG_INIT = 9,
    TAG_TRANSITION = 10,
    TAG_URGENT = 11,
    TAG_COMMITTED = 12,
    TAG_SOURCE = 13,
    TAG_TARGET = 14,
    TAG_LABEL = 15,
    TAG_NAIL = 16,
    TAG_UNKNOWN = -1,
};

inline constexpr int ELEMENT_TAG_COUNT = 17;

// The tag of an element name of the given length (exact, case-sensitive);
// TAG_UNKNOWN for any other name.
ElementTag lookupElementTag(const char* name, std::size_t length);

// The element name of a tag.
const char* elementName(ElementTag tag);

} // namespace ZELK

#endif
