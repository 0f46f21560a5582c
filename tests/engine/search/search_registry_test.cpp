/*
 * Tests FilterConfiguration, the registry that maps stage names to factory functions returning new
 * pipeline::Connectable objects. The tests check the default names and the classes they build,
 * that names match by exact, case-sensitive content, that alias copies a factory at the time of
 * the call, that a miss adds no entry, and that createAs deletes a result of the wrong type.
 * Stage<Tag> types with a live-instance counter stand in for real stages, so leaks and the origin
 * of each object can be observed.
 */
#include "engine/normalisation/normalisation_filter.h"
#include "engine/normalisation/normalisation_local_filter.h"
#include "engine/search/filter_configuration.h"
#include "engine/search/progress_filter.h"
#include "engine/search/trace_store_filter.h"
#include "engine/step/delay_filter.h"
#include "engine/step/successor_filter.h"
#include "engine/step/transition_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Raised by each Stage constructor and lowered by its destructor; zero means every Stage made has
// been deleted.
int liveStages = 0;

// Each Tag gives a distinct type, so dynamic_cast can tell which factory made an object.
template <int Tag>
class Stage : public pipeline::Connectable {
  public:
    Stage() { ++liveStages; }
    ~Stage() override { --liveStages; }
};

pipeline::Connectable* makeA() {
    return new Stage<1>();
}
pipeline::Connectable* makeB() {
    return new Stage<2>();
}

template <class T>
bool makes(const FilterConfiguration& registry, const char* name) {
    // The unique_ptr deletes whatever was made; a null result makes the cast fail, so makes
    // answers false for an absent name.
    std::unique_ptr<pipeline::Connectable> made(registry.create(name));
    return dynamic_cast<T*>(made.get()) != nullptr;
}

TEST(FilterConfiguration, DefaultEntries) {
    FilterConfiguration registry;
    EXPECT_TRUE(makes<NormalisationFilter>(registry, "normalisation-filter"));
    EXPECT_TRUE(makes<NormalisationFilter>(registry, "difference-normalisation-filter"));
    EXPECT_TRUE(makes<LocalNormalisationFilter>(registry, "local-normalisation-filter"));
    EXPECT_TRUE(makes<LULocalNormalisationFilter>(registry, "lu-local-normalisation-filter"));
    EXPECT_TRUE(makes<DelayFilter>(registry, "delay-filter"));
    EXPECT_TRUE(makes<DeallocationSink>(registry, "deallocation-sink"));
    EXPECT_TRUE(makes<NewSuccessorFilter>(registry, "new-successor-filter"));
    EXPECT_TRUE(makes<NewTransitionFilter>(registry, "new-transition-filter"));
    EXPECT_TRUE(makes<TraceStoreFilter>(registry, "tracestore-filter"));
    EXPECT_TRUE(makes<NewProgress>(registry, "progress-filter"));
    for (const char* absent :
         {"clock-reduction-filter", "sorting-filter", "successor-filter", ""}) {
        EXPECT_EQ(registry.create(absent), nullptr) << absent;
    }
}

TEST(FilterConfiguration, NamesByContentAndCase) {
    FilterConfiguration registry;
    std::string copy = "delay-filter"; // another address, same text
    EXPECT_TRUE(makes<DelayFilter>(registry, copy.c_str()));
    EXPECT_EQ(registry.create("Delay-filter"), nullptr);
    EXPECT_EQ(registry.create("delay-filte"), nullptr);
    EXPECT_EQ(registry.create("delay-filterx"), nullptr);
    // Bytes above 127 order as unsigned: "\xe9" and "e" are distinct entries.
    registry.setFactory("\xe9", makeA);
    registry.setFactory("e", makeB);
    EXPECT_TRUE(makes<Stage<1>>(registry, "\xe9"));
    EXPECT_TRUE(makes<Stage<2>>(registry, "e"));
}

TEST(FilterConfiguration, AliasCopiesAtCallTime) {
    FilterConfiguration registry;
    // After the alias, replacing the target's factory leaves the alias building
    // LocalNormalisationFilter, so alias copied the factory rather than referring to the name.
    registry.alias("normalisation-filter", "local-normalisation-filter");
    EXPECT_TRUE(makes<LocalNormalisationFilter>(registry, "normalisation-filter"));
    registry.setFactory("local-normalisation-filter", makeA);
    EXPECT_TRUE(makes<LocalNormalisationFilter>(registry, "normalisation-filter"));
    EXPECT_TRUE(makes<Stage<1>>(registry, "local-normalisation-filter"));

    // Aliasing to an unknown name leaves the alias with no factory, and defining the target
    // afterwards does not fill it in.
    registry.alias("normalisation-filter", "no-such-filter");
    EXPECT_EQ(registry.create("normalisation-filter"), nullptr);
    EXPECT_EQ(registry.create("no-such-filter"), nullptr);
    registry.setFactory("no-such-filter", makeB);
    EXPECT_EQ(registry.create("normalisation-filter"), nullptr);
    // Setting a null factory makes a default name produce nothing.
    registry.setFactory("delay-filter", nullptr);
    EXPECT_EQ(registry.create("delay-filter"), nullptr);
}

TEST(FilterConfiguration, CreateMakesDistinctObjectsAndInsertsNothing) {
    FilterConfiguration registry;
    std::unique_ptr<pipeline::Connectable> a(registry.create("delay-filter"));
    std::unique_ptr<pipeline::Connectable> b(registry.create("delay-filter"));
    EXPECT_NE(a.get(), b.get());
    // The failed lookup must not leave an entry behind that would block or shadow the setFactory
    // below.
    EXPECT_EQ(registry.create("made-up"), nullptr);
    registry.setFactory("made-up", makeA);
    EXPECT_TRUE(makes<Stage<1>>(registry, "made-up"));
}

TEST(FilterConfiguration, ResultOfTheWrongKindIsDeleted) {
    FilterConfiguration registry;
    registry.setFactory("delay-filter", makeA);
    ASSERT_EQ(liveStages, 0);
    // A Stage<1> is made but is not a DelayFilter; createAs answers null and liveStages staying at
    // 0 shows the object was deleted.
    EXPECT_EQ(registry.createAs<DelayFilter>("delay-filter"), nullptr);
    EXPECT_EQ(liveStages, 0);
    Stage<1>* right = registry.createAs<Stage<1>>("delay-filter");
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(liveStages, 1);
    delete right;
    EXPECT_EQ(registry.createAs<DelayFilter>("absent"), nullptr);
}

} // namespace
