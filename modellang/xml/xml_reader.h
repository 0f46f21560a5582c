#ifndef MODELLANG_XML_XML_READER_H
#define MODELLANG_XML_XML_READER_H

#include "modellang/error_collector.h"
#include "modellang/parser_builder.h"
#include "modellang/xml/element_tag.h"
#include "modellang/xml/path.h"

#include <cstdarg>
#include <map>
#include <memory>
#include <optional>
#include <string>

struct _xmlTextReader;
struct _xmlError;

namespace ZELK {

// Reads an XML model document from memory into the builder: the structure
// (templates, locations, the initial location, transitions) through the
// builder's template operations, every declaration, parameter list, label,
// instantiation and system text through the grammar. Faults go to the
// collector. Answers 0, or -1 when the document could not be read to the end
// of its "nta" element; the reason is then in the collector as an error (a
// document libxml2 cannot read with libxml2's reason and line). Entities are
// never substituted or loaded: a document type declaration that declares
// entities is refused, and so is a reference to one. A document without a
// document type declaration may hold text nodes and attribute values beyond
// libxml2's usual 10 MB limit.
int readXmlModelText(const char* text, ParserBuilder* builder, ErrorCollector* collector,
                     bool newSyntax);

// The same over a file.
int readXmlModelFile(const char* filename, ParserBuilder* builder, ErrorCollector* collector,
                     bool newSyntax);

// One read of one document, in a single forward pass over libxml2's text
// reader. Each element is looked for only at its place in the format; an
// element found elsewhere ends the read.
class XMLReader {
  public:
    struct ReaderDeleter {
        void operator()(_xmlTextReader* reader) const;
    };
    using ReaderHandle = std::unique_ptr<_xmlTextReader, ReaderDeleter>;

    // Takes the reader over, makes the collector report the reader's path
    // and moves to the first node of the document.
    XMLReader(ReaderHandle reader, ParserBuilder* builder, ErrorCollector* collector,
              bool newSyntax);
    virtual ~XMLReader();
    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    // Reads the whole document. Throws ReadFailure when it gives up.
    void readDocument();

    // Ends the read; the reason has been entered in the collector.
    struct ReadFailure {
        int value = -1;
    };

  private:
    // Points the collector at the path while the reader lives, also when
    // construction fails half-way.
    class PathBinding {
      public:
        PathBinding(ErrorCollector* collector, Path* path);
        ~PathBinding();
        PathBinding(const PathBinding&) = delete;
        PathBinding& operator=(const PathBinding&) = delete;

      private:
        ErrorCollector* collector;
        Path* path;
    };

    // Labels that an element takes, and the kinds seen on it so far.
    struct LabelSet {
        unsigned allowedParts; // bit per grammar part
        unsigned seenParts = 0;
        bool hasInvariant = false;
    };

    // Navigation.
    int nodeType() const;
    const char* localName() const;
    ElementTag currentTag() const;
    bool isEmptyElement() const;
    bool atEndOfDocumentElement() const;
    std::optional<std::string> attribute(const char* name) const;
    const char* currentText() const;
    void advance();
    bool seekElement(ElementTag tag, bool skipEmpty);
    void skipElement();

    // Element rules.
    void declarationRule();
    std::optional<std::string> nameRule();
    int parameterRule();
    bool templateRule();
    void templateBody(int element);
    bool locationRule();
    void locationBody(const std::string& id);
    bool labelRule(LabelSet& labels);
    bool flagRule(ElementTag tag);
    void initRule();
    bool transitionRule();
    void transitionBody(int element);
    std::string endpointRule(ElementTag tag, const char* missingMessage);
    bool textRule(ElementTag tag, int part);
    void checkEndOfDocumentElement();
    void markDeclaredTemplates();

    // Reporting: the reader's own entries carry no position.
    void reportError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void reportErrorV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));
    [[noreturn]] void fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Fails with libxml2's first error, when it gave one, after the message.
    [[noreturn]] void failNotWellFormed();
    // libxml2's error handler: keeps the first error's message and line, so
    // that nothing goes to standard error.
    static void keepParseError(void* context, _xmlError* error);
    void parse(const char* text, int part);
    ParserBuilder& ownCall();

    std::string parseError; // libxml2's first error, "" when none
    ReaderHandle reader;
    std::map<std::string, std::string> locations; // id -> location name
    ParserBuilder* builder;
    ErrorCollector* collector;
    bool newSyntax;
    Path path;
    PathBinding binding;
};

} // namespace ZELK

#endif
