#ifndef TESTS_SUPPORT_XML_ESCAPE_H
#define TESTS_SUPPORT_XML_ESCAPE_H

// Text placed inside an element of a generated model document: <, > and &
// written as the predefined entities, everything else as it is.

#include <string>

namespace xml_escape {

inline std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace xml_escape

#endif
