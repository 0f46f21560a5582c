/*
 * Builds a template's location and edge records, appending each to a list whose elements keep
 * their addresses, so symbols and edges can point at them.
 */
#include "modellang/system_records.h"

#include "modellang/exceptions.h"

namespace ZELK {

LocationRecord* TemplateRecord::defineLocation(const std::string& name, ExprNode invariant) {
    // Tested before the new symbol enters the frame; on a repeat the location is still appended
    // and bound before the throw.
    bool duplicate = frame.indexOf(name) != -1;
    locations.emplace_back();
    LocationRecord* location = &locations.back();
    location->symbol = frame.addSymbol(name, BASE_LOCATION, location);
    location->number = static_cast<int>(locations.size()) - 1;
    location->invariant = std::move(invariant);
    if (duplicate)
        throw TypeException("Duplicate definition of %s", name.c_str());
    return location;
}

EdgeRecord* TemplateRecord::defineEdge(const SymbolRef& source, const SymbolRef& target) {
    // One more than the last edge's number, so the first edge gets 0 and a template with edges 0
    // and 1 gives the next edge 2.
    int number = edges.empty() ? 0 : edges.back().number + 1;
    edges.emplace_back();
    EdgeRecord* edge = &edges.back();
    edge->number = number;
    // The symbols' user data are taken to be location records, as defineLocation binds them.
    edge->src = static_cast<LocationRecord*>(source.getUserData());
    edge->dst = static_cast<LocationRecord*>(target.getUserData());
    return edge;
}

} // namespace ZELK
