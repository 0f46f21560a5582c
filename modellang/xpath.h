#ifndef MODELLANG_XPATH_H
#define MODELLANG_XPATH_H

#include <string>

namespace ZELK {

// The XML path of the place in the model that is being read or checked.
class XPath {
  public:
    virtual ~XPath() = default;
    virtual std::string pathText() = 0;
};

} // namespace ZELK

#endif
