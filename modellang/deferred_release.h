#ifndef MODELLANG_DEFERRED_RELEASE_H
#define MODELLANG_DEFERRED_RELEASE_H

namespace ZELK {

// Deletes counted tree blocks one after another instead of recursively. A
// block whose last handle goes while a deletion is running on this thread
// waits in a list (linked through its nextReleased field) that the running
// deletion empties, so freeing a deep tree takes a constant amount of stack
// and no allocation. Block must have a member `Block* nextReleased`.
template <class Block>
class DeferredRelease {
  public:
    static void release(Block* block) {
        State& pending = state;
        if (pending.running) {
            block->nextReleased = pending.first;
            pending.first = block;
            return;
        }
        pending.running = true;
        delete block;
        while (pending.first != nullptr) {
            Block* next = pending.first;
            pending.first = next->nextReleased;
            delete next;
        }
        pending.running = false;
    }

  private:
    struct State {
        Block* first = nullptr;
        bool running = false;
    };
    static thread_local State state;
};

template <class Block>
thread_local typename DeferredRelease<Block>::State DeferredRelease<Block>::state;

} // namespace ZELK

#endif
