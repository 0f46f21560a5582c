/*
 * Keeps the stack of sibling lists behind Path and turns it into path text. There is one more
 * level than there are open elements, and the innermost level is empty right after a push. The
 * path text and element numbers come from counting a tag among the siblings recorded in its level.
 */
#include "modellang/xml/path.h"

#include <algorithm>
#include <cassert>

namespace ZELK {

namespace {

// Only these tags get an index in the path text.
bool isRepeatable(ElementTag tag) {
    return tag == TAG_TEMPLATE || tag == TAG_LOCATION || tag == TAG_TRANSITION ||
           tag == TAG_LABEL || tag == TAG_NAIL;
}

} // namespace

void Path::push(ElementTag tag) {
    assert(!levels.empty());
    assert(tag != TAG_UNKNOWN);
    levels.back().push_back(tag);
    levels.emplace_back();
}

ElementTag Path::pop() {
    // The outermost level is never dropped, so an end with nothing open answers TAG_UNKNOWN.
    if (levels.size() < 2)
        return TAG_UNKNOWN;
    levels.pop_back();
    assert(!levels.back().empty());
    return levels.back().back();
}

int Path::elementNumber() const {
    assert(levels.size() >= 2 && !levels[levels.size() - 2].empty());
    const std::vector<ElementTag>& siblings = levels[levels.size() - 2];
    // E.g. the third location started under a template gives 3.
    return static_cast<int>(std::count(siblings.begin(), siblings.end(), siblings.back()));
}

std::string Path::pathText() {
    std::string text;
    for (const std::vector<ElementTag>& level : levels) {
        // The first empty level, the children of the innermost open element, ends the path.
        if (level.empty())
            break;
        const ElementTag tag = level.back();
        text += '/';
        text += elementName(tag);
        if (isRepeatable(tag)) {
            // The last tag of the level is counted among its siblings, so two earlier templates
            // give template[3].
            const auto index = std::count(level.begin(), level.end(), tag);
            text += '[';
            text += std::to_string(index);
            text += ']';
        }
    }
    return text;
}

} // namespace ZELK
