#ifndef ENGINE_STORES_LIST_FACTORY_H
#define ENGINE_STORES_LIST_FACTORY_H

#include <functional>

class PassedList;
class PassedWaitingList;

// What the searches make their lists with: "PWLISTFACTORY" and
// "PASSEDLISTFACTORY" carry the address of one of these. A factory answers
// a new list owned by the caller, or null.
using PassedWaitingListFactory = std::function<PassedWaitingList*()>;
using PassedListFactory = std::function<PassedList*()>;

#endif
