#ifndef MODELLANG_XML_PATH_H
#define MODELLANG_XML_PATH_H

#include "modellang/xml/element_tag.h"
#include "modellang/xpath.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ZELK {

// The XML reader's place in the element tree. Each level lists the tags of
// the elements started so far under the current parent at that depth, so the
// path text can number repeatable elements among their same-named siblings.
class Path : public XPath {
  public:
    Path() : levels(1) {}

    // An element starts: its tag joins the innermost level, and its children
    // get a new, empty level.
    void push(ElementTag tag);
    // An element ends: drops the innermost level and answers the tag of the
    // element being closed (TAG_UNKNOWN when nothing was open).
    ElementTag pop();

    // E.g. /nta/template[2]/location[3]/label[1].
    std::string pathText() override;

    // The 1-based position of the element just started among its same-named
    // siblings, as its path text shows it. Valid while the element's start
    // is the last thing pushed.
    int elementNumber() const;

    // The number of levels: 1 before the document element starts, 2 inside
    // it, and so on.
    std::size_t depth() const { return levels.size(); }

  private:
    std::vector<std::vector<ElementTag>> levels;
};

} // namespace ZELK

#endif
