#ifndef FOUNDATION_FUNCTION_TO_SINK_ADAPTER_H
#define FOUNDATION_FUNCTION_TO_SINK_ADAPTER_H

#include "foundation/pure_stages.h"

namespace pipeline {

// Calls one member function (taking T* and answering bool) on one bound
// object; a virtual member function is dispatched through the object.
template <class C, class T>
class MemberFunctionCall {
  public:
    using Member = bool (C::*)(T*);
    MemberFunctionCall(C* object, Member member) : object(object), member(member) {}
    bool operator()(T* item) const { return (object->*member)(item); }

  private:
    C* object;
    Member member;
};

// A sink whose put calls a function object with the item and answers its result.
template <class F, class T>
class FunctionToSinkAdapter : public PureSink<T> {
  public:
    explicit FunctionToSinkAdapter(F function) : function(function) {}
    bool put(T* item) override { return function(item); }

  private:
    F function;
};

// A sink that forwards every item to object->member(item).
template <class C, class T>
FunctionToSinkAdapter<MemberFunctionCall<C, T>, T>* newMemberSink(C* object,
                                                                  bool (C::*member)(T*)) {
    return new FunctionToSinkAdapter<MemberFunctionCall<C, T>, T>(
        MemberFunctionCall<C, T>(object, member));
}

} // namespace pipeline

#endif
