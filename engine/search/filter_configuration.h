#ifndef ENGINE_SEARCH_FILTER_CONFIGURATION_H
#define ENGINE_SEARCH_FILTER_CONFIGURATION_H

#include "foundation/connectable.h"
#include "foundation/object.h"

#include <map>

// The registry of exchangeable search stages: names mapped to factories. The
// search drivers ask it for a stage by name and leave a stage out of their
// chain when its name has no factory; the model checker adapts it to the
// options by replacing factories and by making one name stand for another.
//
// Names are compared by content, byte by byte as unsigned characters (case
// matters); the registry does not own the texts, which must outlive it.
class FilterConfiguration : public base::Object {
  public:
    // Makes a new stage owned by the caller.
    using Factory = pipeline::Connectable* (*)();

    // The default entries: the normalisation filters, delay filter,
    // deallocation sink, successor and transition filters, trace store filter
    // and progress filter.
    FilterConfiguration();

    // The entry of name gets factory (null allowed), created when missing.
    void setFactory(const char* name, Factory factory);
    // The entry of name gets the factory registered under other now; other
    // gets a null entry when it has none. Later changes of other do not follow.
    void alias(const char* name, const char* other);
    // A new stage from the factory of name; null when name has no entry or a
    // null factory. Inserts nothing.
    pipeline::Connectable* create(const char* name) const;

    // create(name) converted to Stage; a result of another kind is deleted
    // and counts as absent (null).
    template <class Stage>
    Stage* createAs(const char* name) const {
        pipeline::Connectable* made = create(name);
        auto* stage = dynamic_cast<Stage*>(made);
        if (stage == nullptr) {
            delete made;
        }
        return stage;
    }

  private:
    struct NameOrder {
        bool operator()(const char* a, const char* b) const;
    };

    std::map<const char*, Factory, NameOrder> factories;
};

#endif
