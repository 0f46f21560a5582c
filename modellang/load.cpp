#include "modellang/load.h"

#include "modellang/expression_builder.h"
#include "modellang/grammar/parser.h"
#include "modellang/system_builder.h"
#include "modellang/type_checker.h"
#include "modellang/xml/xml_reader.h"

#include <cassert>
#include <exception>
#include <new>

namespace ZELK {

namespace {

// Leaves the collector without a path on every exit: the reader's and the
// checker's paths end with the call.
class PathReset {
  public:
    explicit PathReset(ErrorCollector* collector) : collector(collector) {}
    ~PathReset() { collector->setPath(nullptr); }
    PathReset(const PathReset&) = delete;
    PathReset& operator=(const PathReset&) = delete;

  private:
    ErrorCollector* collector;
};

// An exception that reading or checking let through becomes an error, so
// that a faulty model cannot end the caller. An allocation failure is left
// to the caller, which has its own answer for it.
void enterException(ErrorCollector* collector, const std::exception& e) {
    collector->setPath(nullptr);
    collector->addError("%s", e.what());
}

} // namespace

bool loadWithReader(ErrorCollector* collector, TimedAutomataSystem* system,
                    const std::function<void(ParserBuilder&)>& read) {
    assert(collector != nullptr && system != nullptr);
    const PathReset reset(collector);
    try {
        SystemBuilder builder(system);
        // A structural failure or a failed parse has entered its errors.
        read(builder);
        if (!collector->hasErrors()) {
            TypeChecker checker(system, collector);
            system->accept(checker);
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        enterException(collector, e);
    }
    return !collector->hasErrors();
}

bool loadXmlModelText(const char* text, ErrorCollector* collector, TimedAutomataSystem* system,
                      bool newSyntax) {
    return loadWithReader(collector, system, [&](ParserBuilder& builder) {
        readXmlModelText(text, &builder, collector, newSyntax);
    });
}

bool loadXmlModelFile(const char* filename, ErrorCollector* collector, TimedAutomataSystem* system,
                      bool newSyntax) {
    return loadWithReader(collector, system, [&](ParserBuilder& builder) {
        readXmlModelFile(filename, &builder, collector, newSyntax);
    });
}

bool loadModelText(const char* text, ErrorCollector* collector, TimedAutomataSystem* system,
                   bool newSyntax) {
    return loadWithReader(collector, system, [&](ParserBuilder& builder) {
        parseModelText(text, &builder, collector, newSyntax, PART_MODEL);
    });
}

bool loadModelFile(std::FILE* file, ErrorCollector* collector, TimedAutomataSystem* system,
                   bool newSyntax) {
    return loadWithReader(collector, system, [&](ParserBuilder& builder) {
        parseModelFile(file, &builder, collector, newSyntax);
    });
}

ExprNode loadExpressionText(const char* text, ErrorCollector* collector,
                            TimedAutomataSystem* system, bool newSyntax) {
    assert(collector != nullptr && system != nullptr);
    const PathReset reset(collector);
    ExprNode result;
    try {
        ExpressionBuilder builder(system);
        parseModelText(text, &builder, collector, newSyntax, PART_EXPRESSION);
        if (!builder.getExpressions().empty())
            result = builder.getExpressions().back();
        if (!collector->hasErrors()) {
            TypeChecker checker(system, collector);
            checker.checkSingleExpression(result);
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        enterException(collector, e);
    }
    return result;
}

} // namespace ZELK
