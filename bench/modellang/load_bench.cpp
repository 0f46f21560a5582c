// Loading and checking a generated XML model of about 1 MB, against a bare
// pass of libxml2's text reader over the same text.
#include "modellang/error_collector.h"
#include "modellang/load.h"
#include "modellang/timed_automata_system.h"

#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// One template: local declarations and a function, a ring of locations with
// invariants, and edges with guards, synchronisations and updates.
void appendTemplate(std::string& out, int t) {
    // Every id and name in the template carries the template number, so templates never clash.
    const std::string n = std::to_string(t);
    out += "  <template>\n    <name>P" + n + "</name>\n";
    out += "    <parameter>const int id, int &amp;shared</parameter>\n";
    out += "    <declaration>clock z; int[0,10] w" + n + " = 1; bool flag;\n";
    // The &lt; and &amp; are XML escapes; the model parser receives < and &. The function writes
    // the template's own bounded variable w<n>, keeping it in 0..9 with % 10.
    out += "int step(int v) { int r = v; for (r = 0; r &lt; 3; r++) { w" + n + " = (w" + n +
           " + 1) % 10; } return r; }\n</declaration>\n";
    // Invariants are z <= l + 5, so location 0 allows z <= 5 and location 23 allows z <= 28.
    const int locations = 24;
    for (int l = 0; l < locations; ++l) {
        out += "    <location id=\"t" + n + "l" + std::to_string(l) + "\" x=\"" +
               std::to_string(l * 40) + "\" y=\"0\"><name>s" + std::to_string(l) +
               "</name><label kind=\"invariant\">z &lt;= " + std::to_string(l + 5) +
               " &amp;&amp; x &lt;= 100</label>";
        // Locations 3, 10 and 17 are committed.
        if (l % 7 == 3)
            out += "<committed/>";
        out += "</location>\n";
    }
    out += "    <init ref=\"t" + n + "l0\"/>\n";
    for (int l = 0; l < locations; ++l) {
        const std::string source = "t" + n + "l" + std::to_string(l);
        // The target wraps with % locations, so location 23 leads back to location 0 and the edges
        // form a ring.
        const std::string target = "t" + n + "l" + std::to_string((l + 1) % locations);
        out += "    <transition><source ref=\"" + source + "\"/><target ref=\"" + target + "\"/>";
        // The guard index l % 8 stays within the global array g[8].
        out += "<label kind=\"guard\">z &gt;= " + std::to_string(l % 5) +
               " &amp;&amp; shared &lt; 7 &amp;&amp; g[" + std::to_string(l % 8) +
               "] != id</label>";
        // Even edges send on c and odd edges receive, so both directions appear in every template.
        out += std::string("<label kind=\"synchronisation\">") + (l % 2 == 0 ? "c!" : "c?") +
               "</label>";
        out += "<label kind=\"assignment\">z = 0, shared = (shared + id) % 5, g[" +
               std::to_string(l % 8) + "] = step(w" + n + ")</label>";
        out += "<nail x=\"1\" y=\"2\"/></transition>\n";
    }
    out += "  </template>\n";
}

// Templates are appended until the text reaches targetBytes, so the result is at least that long
// and overshoots by at most one template.
std::string generateModel(std::size_t targetBytes) {
    // The global declarations define x, c, shared and g, which every template refers to.
    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<nta>\n  <declaration>"
                      "clock x; chan c; int[0,7] shared; int g[8]; const int N = 8;\n"
                      "typedef struct { int a; bool b; } R; R r = { 1, true };\n"
                      "</declaration>\n";
    int templates = 0;
    std::string instantiation;
    std::string system = "system ";
    while (out.size() < targetBytes) {
        appendTemplate(out, templates);
        const std::string n = std::to_string(templates);
        // Each instance passes templates % 8 as its constant id and the global shared by
        // reference.
        instantiation +=
            "p" + n + " = P" + n + "(" + std::to_string(templates % 8) + ", shared);\n";
        // The first name is written without a comma, so the list reads "system p0, p1, ...".
        system += (templates == 0 ? "p" : ", p") + n;
        ++templates;
    }
    out += "  <instantiation>" + instantiation + "</instantiation>\n";
    out += "  <system>" + system + ";</system>\n</nta>\n";
    return out;
}

// Generated once on first call and shared by both benchmarks. The text is loaded a first time
// here, so a model that fails to load stops the run before any timing.
const std::string& model() {
    static const std::string text = [] {
        std::string generated = generateModel(1 << 20);
        ZELK::ErrorCollector collector;
        ZELK::TimedAutomataSystem system;
        if (!ZELK::loadXmlModelText(generated.c_str(), &collector, &system, true)) {
            // Only the first collected error is printed before aborting.
            const ZELK::ErrorEntry& e = collector.errorList().front();
            std::fprintf(stderr, "generated model does not load: %s at %s\n", e.message.c_str(),
                         e.path.c_str());
            std::abort();
        }
        // The loaded system is thrown away; only the text is kept.
        return generated;
    }();
    return text;
}

// libxml2's reader alone: every node read and its name and value looked at.
void BM_BareReaderPass(benchmark::State& state) {
    const std::string& text = model();
    for (auto _ : state) {
        // NOCDATA turns CDATA sections into text nodes and NONET forbids network access during
        // parsing.
        xmlTextReaderPtr reader = xmlReaderForMemory(text.c_str(), static_cast<int>(text.size()),
                                                     "", "", XML_PARSE_NOCDATA | XML_PARSE_NONET);
        std::size_t nodes = 0;
        // xmlTextReaderRead returns 1 while it has read a node, and 0 at the end or -1 on error,
        // so either ends the loop.
        while (xmlTextReaderRead(reader) == 1) {
            benchmark::DoNotOptimize(xmlTextReaderConstLocalName(reader));
            benchmark::DoNotOptimize(xmlTextReaderConstValue(reader));
            ++nodes;
        }
        xmlFreeTextReader(reader);
        benchmark::DoNotOptimize(nodes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_BareReaderPass)->Unit(benchmark::kMillisecond);

// The whole load: reading, parsing every text, building and type checking.
void BM_LoadAndCheckXmlModel(benchmark::State& state) {
    const std::string& text = model();
    for (auto _ : state) {
        // A fresh collector and system per iteration keep each load independent of the ones
        // before.
        ZELK::ErrorCollector collector;
        ZELK::TimedAutomataSystem system;
        // The result is not checked here; the same text already loaded in model().
        const bool loaded = ZELK::loadXmlModelText(text.c_str(), &collector, &system, true);
        benchmark::DoNotOptimize(loaded);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    // Reports the generated size, which is not fixed by the generator.
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LoadAndCheckXmlModel)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
