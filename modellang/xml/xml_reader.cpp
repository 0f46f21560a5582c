#include "modellang/xml/xml_reader.h"

#include "modellang/exceptions.h"
#include "modellang/grammar/keyword_table.h"
#include "modellang/grammar/parser.h"
#include "modellang/source_position.h"
#include "modellang/system_builder.h"
#include "modellang/system_records.h"
#include "modellang/xml/libxml_guards.h"

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include <cassert>
#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace ZELK {

namespace {

// Entities are never substituted (no XML_PARSE_NOENT) and no DTD is loaded.
constexpr int MEMORY_OPTIONS = XML_PARSE_NOCDATA | XML_PARSE_NONET;
constexpr int FILE_OPTIONS = XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA | XML_PARSE_NONET;
// Lifts libxml2's limits on text nodes, attribute values and names, and with
// them its guard against entity expansion: given only to documents without a
// document type declaration, which declare no entity to expand.
constexpr int HUGE_OPTION = XML_PARSE_HUGE;

constexpr const char* NOT_WELL_FORMED = "The XML model is not well-formed";
constexpr const char* ENTITY_DECLARATIONS = "Entity declarations are not supported";

// Old-syntax and query keywords may not name templates or locations.
constexpr int RESERVED_NAME_BITS = SYNTAX_OLD | SYNTAX_PROPERTY;

struct LabelKind {
    const char* kind;
    int part;
};

constexpr LabelKind LABEL_KINDS[] = {
    {"invariant", PART_INVARIANT},
    {"guard", PART_GUARD},
    {"synchronisation", PART_SYNC},
    {"assignment", PART_UPDATE},
};

constexpr unsigned partBit(int part) {
    return 1u << static_cast<unsigned>(part);
}

constexpr unsigned LOCATION_LABELS = partBit(PART_INVARIANT);
constexpr unsigned TRANSITION_LABELS =
    partBit(PART_GUARD) | partBit(PART_SYNC) | partBit(PART_UPDATE);

// The grammar part of a label kind; -1 for a kind the format does not know.
int labelPart(const std::string& kind) {
    for (const LabelKind& entry : LABEL_KINDS)
        if (kind == entry.kind)
            return entry.part;
    return -1;
}

bool isSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool isIdentifierStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool isIdentifierPart(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#';
}

// An entry about the document as a whole: no path and no position.
void reportDocumentError(ErrorCollector* collector, const char* message) {
    collector->setPath(nullptr);
    collector->addError("%s", message);
}

// The records that the system builder makes learn their elements, so that
// the type checker's paths select them; other builders keep no records.
SystemBuilder* recordBuilder(ParserBuilder* builder) {
    return dynamic_cast<SystemBuilder*>(builder);
}

TemplateRecord* currentTemplate(ParserBuilder* builder) {
    SystemBuilder* records = recordBuilder(builder);
    return records == nullptr ? nullptr : records->getCurrentTemplate();
}

void ignoreError(void* /*context*/, xmlErrorPtr /*error*/) {}

// What a document declares before its first element: whether it has a
// document type declaration, and whether that declares entities.
struct Prolog {
    bool documentType = false;
    bool entities = false;
};

// Reads a document up to its first element with libxml2's default limits
// (its guard against entity expansion included) and looks at its internal
// subset. A document that fails before is taken as having one, so that it is
// then read with the limits in place.
Prolog readProlog(XMLReader::ReaderHandle reader) {
    Prolog prolog;
    if (reader == nullptr) {
        return prolog;
    }
    xmlTextReaderSetStructuredErrorHandler(reader.get(), &ignoreError, nullptr);
    int result = xmlTextReaderRead(reader.get());
    while (result == 1 && xmlTextReaderNodeType(reader.get()) != XML_READER_TYPE_ELEMENT) {
        result = xmlTextReaderRead(reader.get());
    }
    // The document is then ours to free, after the reader.
    xmlDocPtr document = xmlTextReaderCurrentDoc(reader.get());
    reader.reset();
    prolog.documentType = result != 1 || (document != nullptr && document->intSubset != nullptr);
    if (document != nullptr && document->intSubset != nullptr) {
        for (xmlNodePtr node = document->intSubset->children; node != nullptr; node = node->next) {
            prolog.entities = prolog.entities || node->type == XML_ENTITY_DECL;
        }
    }
    xmlFreeDoc(document);
    return prolog;
}

// Opens a reader over the document with the given options, null when it
// cannot.
using ReaderFactory = std::function<XMLReader::ReaderHandle(int options)>;

int runReader(const ReaderFactory& open, int options, ParserBuilder* builder,
              ErrorCollector* collector, bool newSyntax) {
    const Prolog prolog = readProlog(open(options));
    if (prolog.entities) {
        reportDocumentError(collector, ENTITY_DECLARATIONS);
        return -1;
    }
    XMLReader::ReaderHandle reader = open(prolog.documentType ? options : options | HUGE_OPTION);
    if (reader == nullptr) {
        reportDocumentError(collector, "Cannot read the XML model");
        return -1;
    }
    try {
        XMLReader xml(std::move(reader), builder, collector, newSyntax);
        xml.readDocument();
        return 0;
    } catch (const XMLReader::ReadFailure& failure) {
        return failure.value;
    }
}

} // namespace

int readXmlModelText(const char* text, ParserBuilder* builder, ErrorCollector* collector,
                     bool newSyntax) {
    assert(text != nullptr && builder != nullptr && collector != nullptr);
    const std::size_t length = std::strlen(text);
    if (length > static_cast<std::size_t>(INT_MAX)) {
        reportDocumentError(collector, "The XML model is too large");
        return -1;
    }
    // libxml2 reads the caller's text in place; it outlives the readers.
    auto open = [text, length](int options) {
        return XMLReader::ReaderHandle(
            xmlReaderForMemory(text, static_cast<int>(length), "", "", options));
    };
    return runReader(open, MEMORY_OPTIONS, builder, collector, newSyntax);
}

int readXmlModelFile(const char* filename, ParserBuilder* builder, ErrorCollector* collector,
                     bool newSyntax) {
    assert(filename != nullptr && builder != nullptr && collector != nullptr);
    auto open = [filename](int options) {
        return XMLReader::ReaderHandle(xmlReaderForFile(filename, "", options));
    };
    return runReader(open, FILE_OPTIONS, builder, collector, newSyntax);
}

void XMLReader::ReaderDeleter::operator()(_xmlTextReader* reader) const {
    xmlFreeTextReader(reader);
}

XMLReader::PathBinding::PathBinding(ErrorCollector* collector, Path* path)
    : collector(collector), path(path) {
    collector->setPath(path);
}

XMLReader::PathBinding::~PathBinding() {
    // Entries keep copies of their paths; later entries must not reach a
    // path that no longer exists.
    if (collector->getPath() == path)
        collector->setPath(nullptr);
}

XMLReader::XMLReader(ReaderHandle reader, ParserBuilder* builder, ErrorCollector* collector,
                     bool newSyntax)
    : reader(std::move(reader)), builder(builder), collector(collector), newSyntax(newSyntax),
      binding(collector, &path) {
    assert(this->reader != nullptr);
    xmlTextReaderSetStructuredErrorHandler(this->reader.get(), &XMLReader::keepParseError, this);
    advance();
}

void XMLReader::keepParseError(void* context, xmlErrorPtr error) {
    auto* self = static_cast<XMLReader*>(context);
    if (error == nullptr || error->level < XML_ERR_ERROR || error->message == nullptr ||
        !self->parseError.empty()) {
        return;
    }
    std::string message = error->message;
    while (!message.empty() && isSpace(message.back())) {
        message.pop_back();
    }
    self->parseError = message + " at line " + std::to_string(error->line);
}

void XMLReader::failNotWellFormed() {
    if (parseError.empty()) {
        fail("%s", NOT_WELL_FORMED);
    }
    fail("%s: %s", NOT_WELL_FORMED, parseError.c_str());
}

XMLReader::~XMLReader() = default;

// --- Navigation -------------------------------------------------------------

int XMLReader::nodeType() const {
    return xmlTextReaderNodeType(reader.get());
}

const char* XMLReader::localName() const {
    const char* name = asChars(xmlTextReaderConstLocalName(reader.get()));
    return name == nullptr ? "" : name;
}

ElementTag XMLReader::currentTag() const {
    const char* name = localName();
    return lookupElementTag(name, std::strlen(name));
}

bool XMLReader::isEmptyElement() const {
    return xmlTextReaderIsEmptyElement(reader.get()) == 1;
}

bool XMLReader::atEndOfDocumentElement() const {
    return nodeType() == XML_READER_TYPE_END_ELEMENT && path.depth() == 2 &&
           currentTag() == TAG_NTA;
}

std::optional<std::string> XMLReader::attribute(const char* name) const {
    const XmlString value(
        xmlTextReaderGetAttribute(reader.get(), reinterpret_cast<const xmlChar*>(name)));
    if (value == nullptr)
        return std::nullopt;
    return std::string(asChars(value.get()));
}

const char* XMLReader::currentText() const {
    const char* text = asChars(xmlTextReaderConstValue(reader.get()));
    return text == nullptr ? "" : text;
}

void XMLReader::advance() {
    const int type = nodeType();
    if (type == XML_READER_TYPE_END_ELEMENT ||
        (type == XML_READER_TYPE_ELEMENT && isEmptyElement())) {
        if (path.pop() != currentTag())
            fail("%s", NOT_WELL_FORMED);
    }
    const int result = xmlTextReaderRead(reader.get());
    if (result < 0)
        failNotWellFormed();
    if (result == 0)
        fail("Unexpected end of the XML model");
    // Entities are not substituted: text that names one would be lost.
    if (nodeType() == XML_READER_TYPE_ENTITY_REFERENCE)
        fail("Entity references are not supported (\"&%s;\")", localName());
    if (nodeType() == XML_READER_TYPE_ELEMENT) {
        const ElementTag tag = currentTag();
        if (tag == TAG_UNKNOWN)
            fail("Unknown element \"%s\"", localName());
        path.push(tag);
    }
}

// Passes over text, comments and end tags up to the next element start and
// answers whether it is the sought element (which stays current). An element
// of another tag is never passed over, nor is the end of the document element.
bool XMLReader::seekElement(ElementTag tag, bool skipEmpty) {
    for (;;) {
        if (nodeType() == XML_READER_TYPE_ELEMENT) {
            if (currentTag() != tag)
                return false;
            if (!skipEmpty || !isEmptyElement())
                return true;
        } else if (atEndOfDocumentElement()) {
            return false;
        }
        advance();
    }
}

// Passes over the current element with its content, to the node after it.
void XMLReader::skipElement() {
    assert(nodeType() == XML_READER_TYPE_ELEMENT);
    if (!isEmptyElement()) {
        const std::size_t depth = path.depth();
        do {
            advance();
        } while (nodeType() != XML_READER_TYPE_END_ELEMENT || path.depth() != depth);
    }
    advance();
}

// --- Element rules ----------------------------------------------------------

void XMLReader::readDocument() {
    if (!seekElement(TAG_NTA, false) || isEmptyElement())
        fail("The document element must be a non-empty \"nta\"");
    advance();
    declarationRule();
    markDeclaredTemplates();
    while (templateRule()) {
    }
    textRule(TAG_INSTANTIATION, PART_INSTANTIATIONS);
    const bool hasSystem = textRule(TAG_SYSTEM, PART_SYSTEM);
    ownCall().finishModel();
    if (!hasSystem && atEndOfDocumentElement()) {
        collector->setPath(nullptr);
        reportError("Missing \"system\" element");
        collector->setPath(&path);
    }
    checkEndOfDocumentElement();
}

// Everything up to the end of "nta" must have been read: an element left
// over stood where the format does not allow it.
void XMLReader::checkEndOfDocumentElement() {
    for (;;) {
        if (nodeType() == XML_READER_TYPE_ELEMENT)
            fail("Element \"%s\" is out of place", localName());
        if (atEndOfDocumentElement())
            return;
        advance();
    }
}

// Templates written as text in the global declarations have no element of
// their own; they are all defined before the first "template" element.
void XMLReader::markDeclaredTemplates() {
    SystemBuilder* records = recordBuilder(builder);
    if (records == nullptr)
        return;
    ScopeFrame globals = records->getScope();
    while (globals.hasParent())
        globals = globals.getParent();
    for (int i = 0; i < globals.symbolCount(); ++i) {
        const SymbolRef symbol = globals.symbolAt(i);
        if (symbol.getType().hasBase(BASE_TEMPLATE) && symbol.getUserData() != nullptr)
            static_cast<TemplateRecord*>(symbol.getUserData())->element = ELEMENT_IN_DECLARATION;
    }
}

void XMLReader::declarationRule() {
    if (!seekElement(TAG_DECLARATION, true))
        return;
    advance();
    if (nodeType() == XML_READER_TYPE_TEXT)
        parse(currentText(), PART_DECLARATIONS);
}

// Instantiations and the system line: an element without text parses as the
// empty text.
bool XMLReader::textRule(ElementTag tag, int part) {
    if (!seekElement(tag, false))
        return false;
    advance();
    parse(nodeType() == XML_READER_TYPE_TEXT ? currentText() : "", part);
    return true;
}

std::optional<std::string> XMLReader::nameRule() {
    if (!seekElement(TAG_NAME, true))
        return std::nullopt;
    advance();
    if (nodeType() != XML_READER_TYPE_TEXT)
        return std::nullopt;
    const XmlString value(xmlTextReaderValue(reader.get()));
    const char* p = value == nullptr ? "" : asChars(value.get());
    while (isSpace(*p))
        ++p;
    if (*p == '\0') {
        reportError("Identifier expected");
        return std::nullopt;
    }
    const char* start = p;
    if (!isIdentifierStart(*p)) {
        reportError("Invalid identifier");
        return std::nullopt;
    }
    while (isIdentifierPart(*p))
        ++p;
    const char* end = p;
    while (isSpace(*p))
        ++p;
    if (*p != '\0') {
        reportError("Invalid identifier");
        return std::nullopt;
    }
    std::string name(start, end);
    if (isKeyword(name.c_str(), RESERVED_NAME_BITS)) {
        reportError("Keywords are not allowed here");
        return std::nullopt;
    }
    return name;
}

int XMLReader::parameterRule() {
    if (!seekElement(TAG_PARAMETER, true))
        return 0;
    advance();
    if (nodeType() != XML_READER_TYPE_TEXT)
        return 0;
    return parseModelText(currentText(), builder, collector, newSyntax, PART_PARAMETERS);
}

bool XMLReader::templateRule() {
    if (!seekElement(TAG_TEMPLATE, true))
        return false;
    const int element = path.elementNumber();
    advance();
    try {
        templateBody(element);
    } catch (const TypeException& e) {
        reportError("%s", e.what());
    }
    return true;
}

void XMLReader::templateBody(int element) {
    const std::optional<std::string> name = nameRule();
    const int count = parameterRule();
    // A failed parameter list answers -1, which goes to the builder as it is.
    ownCall().beginTemplate(name ? name->c_str() : nullptr, static_cast<uint32_t>(count));
    if (TemplateRecord* templ = currentTemplate(builder))
        templ->element = element;
    declarationRule();
    while (locationRule()) {
    }
    initRule();
    while (transitionRule()) {
    }
    ownCall().endTemplate();
}

bool XMLReader::locationRule() {
    if (!seekElement(TAG_LOCATION, false))
        return false;
    const std::optional<std::string> id = attribute("id");
    if (!id) {
        // Without an id the location cannot be named or referred to.
        reportError("Location without \"id\" attribute");
        skipElement();
        return true;
    }
    try {
        advance();
        locationBody(*id);
    } catch (const TypeException& e) {
        reportError("%s", e.what());
    }
    return true;
}

void XMLReader::locationBody(const std::string& id) {
    const std::optional<std::string> name = nameRule();
    LabelSet labels{LOCATION_LABELS};
    while (labelRule(labels)) {
    }
    const bool urgent = flagRule(TAG_URGENT);
    const bool committed = flagRule(TAG_COMMITTED);
    const std::string& locationName = locations[id] = name ? *name : "_" + id;
    ownCall().addLocation(locationName.c_str(), labels.hasInvariant);
    if (committed)
        ownCall().markCommitted(locationName.c_str());
    if (urgent)
        ownCall().markUrgent(locationName.c_str());
}

// A label of a kind that its element takes is parsed once; a second one of
// the same kind is reported. Other labels are passed over.
bool XMLReader::labelRule(LabelSet& labels) {
    if (!seekElement(TAG_LABEL, true))
        return false;
    const std::optional<std::string> kind = attribute("kind");
    advance();
    if (!kind || nodeType() != XML_READER_TYPE_TEXT)
        return true;
    const int part = labelPart(*kind);
    if (part < 0 || (labels.allowedParts & partBit(part)) == 0)
        return true;
    if ((labels.seenParts & partBit(part)) != 0) {
        reportError("Duplicate \"%s\" label", kind->c_str());
        return true;
    }
    labels.seenParts |= partBit(part);
    parse(currentText(), part);
    if (part == PART_INVARIANT)
        labels.hasInvariant = true;
    return true;
}

bool XMLReader::flagRule(ElementTag tag) {
    if (!seekElement(tag, false))
        return false;
    advance();
    return true;
}

void XMLReader::initRule() {
    if (!seekElement(TAG_INIT, false)) {
        reportError("Missing initial state");
        return;
    }
    const std::optional<std::string> ref = attribute("ref");
    if (!ref) {
        reportError("Missing initial state");
    } else {
        const auto entry = locations.find(*ref);
        if (entry == locations.end())
            fail("No location with id \"%s\"", ref->c_str());
        try {
            ownCall().setInitialLocation(entry->second.c_str());
        } catch (const TypeException& e) {
            reportError("%s", e.what());
        }
    }
    advance();
}

bool XMLReader::transitionRule() {
    if (!seekElement(TAG_TRANSITION, true))
        return false;
    const int element = path.elementNumber();
    try {
        advance();
        transitionBody(element);
    } catch (const TypeException& e) {
        reportError("%s", e.what());
    }
    return true;
}

void XMLReader::transitionBody(int element) {
    const std::string source = endpointRule(TAG_SOURCE, "Transition without \"source\"");
    const std::string target = endpointRule(TAG_TARGET, "Transition without \"target\"");
    LabelSet labels{TRANSITION_LABELS};
    while (labelRule(labels)) {
    }
    while (seekElement(TAG_NAIL, false))
        skipElement();
    TemplateRecord* templ = currentTemplate(builder);
    const std::size_t edgeCount = templ == nullptr ? 0 : templ->edges.size();
    ownCall().addEdge(source.c_str(), target.c_str());
    if (templ != nullptr && templ->edges.size() > edgeCount)
        templ->edges.back().element = element;
}

// "source" or "target": the name of the location its "ref" names.
std::string XMLReader::endpointRule(ElementTag tag, const char* missingMessage) {
    if (!seekElement(tag, false))
        fail("%s", missingMessage);
    const std::optional<std::string> ref = attribute("ref");
    if (!ref)
        fail("Missing \"ref\" attribute");
    const auto entry = locations.find(*ref);
    if (entry == locations.end())
        fail("No location with id \"%s\"", ref->c_str());
    std::string name = entry->second;
    advance();
    return name;
}

// --- Reporting and parsing --------------------------------------------------

void XMLReader::reportErrorV(const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    collector->setPosition(NO_POSITION);
    collector->addError("%s", text);
}

void XMLReader::reportError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    reportErrorV(format, args);
    va_end(args);
}

void XMLReader::fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    reportErrorV(format, args);
    va_end(args);
    throw ReadFailure{};
}

// The reader's own builder calls are made at no position, so that what the
// builder reports about them does not carry the span of the last text parsed.
ParserBuilder& XMLReader::ownCall() {
    collector->setPosition(NO_POSITION);
    builder->setPosition(NO_POSITION);
    return *builder;
}

void XMLReader::parse(const char* text, int part) {
    parseModelText(text, builder, collector, newSyntax, part);
}

} // namespace ZELK
