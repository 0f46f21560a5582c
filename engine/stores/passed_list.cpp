/*
 * Makes the three kinds of passed list, each a new object owned by the caller, and lets a
 * bit-state list take its bit count from a setting.
 */
#include "engine/stores/passed_list.h"

#include "engine/stores/bit_state_passed_list.h"
#include "engine/stores/simple_passed_list.h"
#include "foundation/settings_keys.h"

void BitStatePassedList::setProperty(const char* key, void* value) {
    // Only PASSEDSIZE is read: it sets the number of bits. Every other key is ignored.
    if (key == settings::PASSEDSIZE) {
        bits.setCount(settings::PASSEDSIZE.read(value));
    }
}

PassedList* makeStoragePassedList() {
    // The set stays in a unique_ptr until SimplePassedList's constructor moves it in, so a failing
    // new frees it.
    std::unique_ptr<StateSet<StateKey>> set(makeStorageStateSet());
    return new SimplePassedList(set);
}

PassedList* makeConvexHullPassedList() {
    std::unique_ptr<StateSet<StateKey>> set(makeConvexHullStateSet());
    return new SimplePassedList(set);
}

PassedList* makeBitStatePassedList() {
    return new BitStatePassedList();
}
