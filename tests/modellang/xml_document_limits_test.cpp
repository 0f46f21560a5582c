// Documents at libxml2's edges: text beyond its 10 MB limit, entity
// declarations and references, and the reason libxml2 gives for a document
// it cannot read.
#include "modellang/error_collector.h"
#include "modellang/load.h"
#include "modellang/timed_automata_system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using ZELK::ErrorCollector;
using ZELK::TimedAutomataSystem;

struct Loaded {
    bool answer;
    std::vector<std::string> errors;
};

Loaded load(const std::string& text) {
    TimedAutomataSystem system;
    ErrorCollector collector;
    Loaded loaded{ZELK::loadXmlModelText(text.c_str(), &collector, &system, true), {}};
    for (const ZELK::ErrorEntry& entry : collector.errorList()) {
        loaded.errors.push_back(entry.message);
    }
    return loaded;
}

// A model whose declaration and location id are given.
std::string document(const std::string& prolog, const std::string& declaration,
                     const std::string& id = "a") {
    return prolog + "<nta><declaration>" + declaration +
           "</declaration><template><name>P</name><location id=\"" + id + "\"/><init ref=\"" + id +
           "\"/></template><system>system P;</system></nta>";
}

const std::string BEYOND_LIMIT(11 << 20, ' '); // libxml2's limit is 10 MB
const std::string NOT_WELL_FORMED = "The XML model is not well-formed: ";
const std::string ENTITIES_REFUSED = "Entity declarations are not supported";

// Attribute values are freed of the limit alike, but libxml2's reader takes
// time quadratic in the length of a start tag, so they are left out here.
TEST(XmlDocumentLimits, TextBeyondTenMegabytesLoads) {
    Loaded text = load(document("", "int i;" + BEYOND_LIMIT + "clock x;"));
    EXPECT_TRUE(text.answer);
    EXPECT_EQ(text.errors, std::vector<std::string>{});
    Loaded comment = load(document("", "int i; /*" + BEYOND_LIMIT + "*/ clock x;"));
    EXPECT_TRUE(comment.answer);
    EXPECT_EQ(comment.errors, std::vector<std::string>{});
}

// With a document type declaration, libxml2's limits (and its guard against
// entity expansion) stay; the report then gives libxml2's reason.
TEST(XmlDocumentLimits, WithADocumentTypeTheLimitStaysAndItsReasonIsReported) {
    Loaded loaded = load(document("<!DOCTYPE nta>", "int i;" + BEYOND_LIMIT));
    EXPECT_FALSE(loaded.answer);
    ASSERT_EQ(loaded.errors.size(), 1u);
    EXPECT_EQ(loaded.errors[0].rfind(NOT_WELL_FORMED, 0), 0u) << loaded.errors[0];
    EXPECT_NE(loaded.errors[0].find("huge text node"), std::string::npos) << loaded.errors[0];

    Loaded plain = load(document("<!DOCTYPE nta>", "int i;"));
    EXPECT_TRUE(plain.answer);
    EXPECT_EQ(plain.errors, std::vector<std::string>{});
}

TEST(XmlDocumentLimits, EntityDeclarationsAreRefused) {
    const std::string laughs = "<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">"
                               "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;\">"
                               "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;\">"
                               "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;\">"
                               "<!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;\">";
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        // "&e;" was read as nothing: the model loaded without i.
        {"Internal", document("<!DOCTYPE nta [<!ENTITY e \"int i;\">]>", "&e;")},
        {"Unused", document("<!DOCTYPE nta [<!ENTITY e \"int i;\">]>", "int i;")},
        {"Parameter", document("<!DOCTYPE nta [<!ENTITY % p \"\">]>", "int i;")},
        {"External", document("<!DOCTYPE nta [<!ENTITY e SYSTEM \"/etc/hostname\">]>", "&e;")},
        {"Network",
         document("<!DOCTYPE nta [<!ENTITY e SYSTEM \"http://127.0.0.1:9/x\">]>", "&e;")},
        {"Expanding", "<!DOCTYPE nta [" + laughs + "]><nta x=\"&g;&g;&g;&g;\"></nta>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = std::chrono::steady_clock::now();
        Loaded loaded = load(c.text);
        EXPECT_FALSE(loaded.answer);
        EXPECT_EQ(loaded.errors, std::vector<std::string>{ENTITIES_REFUSED});
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

TEST(XmlDocumentLimits, EntityReferencesAreNeverReadAsNothing) {
    // Undeclared, with an external subset that is never loaded: libxml2 only
    // warns.
    Loaded external = load(document("<!DOCTYPE nta SYSTEM \"model.dtd\">", "int i;&e;"));
    EXPECT_FALSE(external.answer);
    EXPECT_EQ(external.errors,
              std::vector<std::string>{"Entity references are not supported (\"&e;\")"});
    // Without a document type declaration an undeclared entity is not
    // well-formed, with libxml2's reason.
    Loaded undeclared = load(document("", "&e;"));
    EXPECT_FALSE(undeclared.answer);
    ASSERT_EQ(undeclared.errors.size(), 1u);
    EXPECT_EQ(undeclared.errors[0].rfind(NOT_WELL_FORMED, 0), 0u) << undeclared.errors[0];
    EXPECT_NE(undeclared.errors[0].find("'e'"), std::string::npos) << undeclared.errors[0];
    // The predefined entities and character references are plain text.
    Loaded predefined = load(document("", "int i = 1 &lt; 2 &amp;&amp; 3 &#62; 2;"));
    EXPECT_TRUE(predefined.answer);
    EXPECT_EQ(predefined.errors, std::vector<std::string>{});
}

} // namespace
