#ifndef MODELLANG_XML_LIBXML_GUARDS_H
#define MODELLANG_XML_LIBXML_GUARDS_H

#include <libxml/xmlmemory.h>
#include <libxml/xmlstring.h>

#include <memory>

namespace ZELK {

struct XmlStringDeleter {
    void operator()(xmlChar* text) const { xmlFree(text); }
};

// Owns a string copy handed out by libxml2 (attribute values, node values).
using XmlString = std::unique_ptr<xmlChar, XmlStringDeleter>;

inline const char* asChars(const xmlChar* text) {
    return reinterpret_cast<const char*>(text);
}

} // namespace ZELK

#endif
