#ifndef TESTS_SUPPORT_XML_MODEL_H
#define TESTS_SUPPORT_XML_MODEL_H

// A model document loaded for a test or a benchmark that expects it to load:
// a document with errors raises std::runtime_error naming the first one.

#include "modellang/error_collector.h"
#include "modellang/load.h"
#include "modellang/timed_automata_system.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace xml_model {

inline std::unique_ptr<ZELK::TimedAutomataSystem> load(const std::string& xml) {
    auto model = std::make_unique<ZELK::TimedAutomataSystem>();
    ZELK::ErrorCollector errors;
    ZELK::loadXmlModelText(xml.c_str(), &errors, model.get(), true);
    if (errors.hasErrors()) {
        throw std::runtime_error("model does not load: " + errors.errorList().front().message);
    }
    return model;
}

} // namespace xml_model

#endif
