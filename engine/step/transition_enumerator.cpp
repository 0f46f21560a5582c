/*
 * Lists the enabled transitions of one state in two passes. The first pass evaluates every current
 * edge's synchronisation: internal edges are emitted at once, and sync edges are filed per channel
 * into the Frame's sender and receiver lists. secondPass then filters those lists by data guard,
 * pairs each sender with a receiver from another process, and hands broadcasts to emitBroadcast.
 * Each enumeration takes the Frame of its nesting depth through FrameGuard. size must run before
 * the first enumerate.
 */
#include "engine/step/transition_enumerator.h"

#include "runtime/model/channel_info.h"
#include "runtime/model/control_state.h"
#include "runtime/model/diagnostics.h"
#include "runtime/model/edge.h"
#include "runtime/model/exceptions.h"
#include "runtime/model/process.h"
#include "runtime/state/global_state.h"
#include "runtime/state/system.h"

#include <algorithm>
#include <cassert>

// Scratch of one nesting depth.
struct TransitionEnumerator::Frame {
    // senders and receivers are flat, with one block of budget slots per channel. perProcess has
    // degree slots per process. tuple holds a broadcast sender, at most one receiver for each
    // other process and the null terminator, so it needs processes + 1 slots.
    Frame(int processes, int channels, int budget, int degree)
        : budget(budget), degree(degree),
          senders(static_cast<size_t>(channels) * static_cast<size_t>(budget)),
          receivers(static_cast<size_t>(channels) * static_cast<size_t>(budget)),
          senderCount(static_cast<size_t>(channels), 0),
          receiverCount(static_cast<size_t>(channels), 0),
          perProcess(static_cast<size_t>(processes) * static_cast<size_t>(degree)),
          perProcessCount(static_cast<size_t>(processes), 0),
          tuple(static_cast<size_t>(processes) + 1, nullptr) {
        // touched gets a channel only once per use, so it never exceeds the channel count and
        // push_back does not allocate.
        touched.reserve(static_cast<size_t>(channels));
        active.reserve(static_cast<size_t>(processes));
        choice.reserve(static_cast<size_t>(processes));
    }

    // Empties the channel lists left by the previous use (also after a failure).
    void clearChannels() {
        // Only channels in touched can have non-zero counts, so resetting these clears every list.
        // Running this at the start of enumerate also clears what an aborted run left behind.
        for (int c : touched) {
            senderCount[static_cast<size_t>(c)] = 0;
            receiverCount[static_cast<size_t>(c)] = 0;
        }
        touched.clear();
    }

    void add(std::vector<Edge*>& lists, std::vector<int>& counts, int channel, Edge* edge) {
        const size_t c = static_cast<size_t>(channel);
        // A channel is recorded the first time either of its lists gets an edge. A receiver and
        // then a sender on channel 3 push 3 once.
        if (senderCount[c] == 0 && receiverCount[c] == 0) {
            touched.push_back(channel);
        }
        assert(counts[c] < budget && "channel list beyond the edge budget");
        // List c starts at c * budget. With budget 4, channel 2 and count 1, the edge goes to
        // index 9. Every edge of one process comes from a single location, so no list can exceed
        // edgeBudget.
        lists[c * static_cast<size_t>(budget) + static_cast<size_t>(counts[c]++)] = edge;
    }

    Edge** sendersOf(int channel) {
        return &senders[static_cast<size_t>(channel) * static_cast<size_t>(budget)];
    }
    Edge** receiversOf(int channel) {
        return &receivers[static_cast<size_t>(channel) * static_cast<size_t>(budget)];
    }

    int budget;
    int degree;
    std::vector<Edge*> senders;
    std::vector<Edge*> receivers;
    std::vector<int> senderCount;
    std::vector<int> receiverCount;
    std::vector<int> touched;
    std::vector<Edge*> perProcess;
    std::vector<int> perProcessCount;
    std::vector<int> active;
    std::vector<int> choice;
    std::vector<Edge*> tuple;
};

class TransitionEnumerator::FrameGuard {
  public:
    // enter raises depth and the destructor lowers it, so depth is restored even when evaluation
    // or emit throws.
    explicit FrameGuard(TransitionEnumerator& owner) : owner(owner), frame(owner.enter()) {}
    ~FrameGuard() { --owner.depth; }
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;

    TransitionEnumerator& owner;
    Frame& frame;
};

TransitionEnumerator::TransitionEnumerator() = default;
TransitionEnumerator::~TransitionEnumerator() = default;

void TransitionEnumerator::size(System& target) {
    // Clearing frames here would destroy scratch that an outer enumerate is still using.
    if (depth != 0) {
        throw Bug("Transition filter resized during an enumeration");
    }
    system = &target;
    processCount = target.getProcessCount();
    channelCount = static_cast<int>(ChannelInfo::size());
    edgeBudget = 0;
    maxOutDegree = 0;
    for (int p = 0; p < processCount; ++p) {
        const Process* process = target.getProcess(p);
        // outgoing needs one edge list per location, because enumerate indexes it by the
        // location's localIndex.
        if (process == nullptr ||
            process->outgoing.size() != static_cast<size_t>(process->getLocationCount())) {
            throw Bug("Transition filter sized before the processes were analysed");
        }
        int largest = 0;
        for (const std::vector<EdgeHandle>& out : process->outgoing) {
            largest = std::max(largest, static_cast<int>(out.size()));
        }
        // With two processes whose largest out-degrees are 3 and 2, edgeBudget becomes 5 and
        // maxOutDegree 3.
        edgeBudget += largest;
        maxOutDegree = std::max(maxOutDegree, largest);
    }
    broadcast.assign(static_cast<size_t>(channelCount), false);
    for (int c = 0; c < channelCount; ++c) {
        broadcast[static_cast<size_t>(c)] = ChannelInfo::at(static_cast<uint32_t>(c)).broadcast;
    }
    // Frames built for earlier sizes have the wrong dimensions, so they are dropped and enter
    // rebuilds them lazily.
    frames.clear();
}

TransitionEnumerator::Frame& TransitionEnumerator::enter() {
    assert(system != nullptr && "transition enumeration before activate");
    // A new Frame is made only on the first visit of a depth. Frames sit behind unique_ptr, so
    // references held by outer depths survive the vector growing.
    if (depth == frames.size()) {
        frames.push_back(
            std::make_unique<Frame>(processCount, channelCount, edgeBudget, maxOutDegree));
    }
    return *frames[depth++];
}

namespace {

// Drops the edges whose data guard fails, moving the last edge into the
// place of a failing one and examining that place again.
void keepEnabled(Edge** edges, int& count, GlobalState* state) {
    // The order is not kept. From A, B, C with A failing, the result is C, B.
    int k = 0;
    while (k < count) {
        if (edges[k]->evaluateDataGuard(state)) {
            ++k;
        } else {
            edges[k] = edges[--count];
        }
    }
}

bool isCommitted(GlobalState* state, int process) {
    return state->getLocation(process)->committed;
}

} // namespace

void TransitionEnumerator::enumerate(GlobalState* state, TransitionReceiver& receiver) {
    FrameGuard guard(*this);
    Frame& frame = guard.frame;
    frame.clearChannels();
    // If any process is in a committed location, every emitted transition must involve a committed
    // process.
    bool committedMode = false;
    for (int p = 0; p < processCount && !committedMode; ++p) {
        committedMode = isCommitted(state, p);
    }
    for (int p = 0; p < processCount; ++p) {
        ControlState* location = state->getLocation(p);
        const std::vector<EdgeHandle>& out =
            system->getProcess(p)->outgoing[static_cast<size_t>(location->localIndex)];
        for (const EdgeHandle& handle : out) {
            Edge* edge = handle.get();
            try {
                // A negative value receives on channel -v-1, a positive one sends on v-1, and zero
                // means internal; v = -3 and v = 3 both name channel 2. Data guards of sync edges
                // are evaluated later, and only for channels that have both sides.
                const int32_t v = edge->sync->evaluate(state);
                if (v < -channelCount || v > channelCount) {
                    throw Bug("Synchronisation on channel %d outside the channel table", v);
                }
                if (v < 0) {
                    frame.add(frame.receivers, frame.receiverCount, -v - 1, edge);
                } else if (v > 0) {
                    frame.add(frame.senders, frame.senderCount, v - 1, edge);
                } else if ((!committedMode || location->committed) &&
                           edge->evaluateDataGuard(state)) {
                    frame.tuple[0] = edge;
                    frame.tuple[1] = nullptr;
                    receiver.emit(state, frame.tuple.data());
                }
            } catch (const CannotEvaluateExpression& failure) {
                reportEvaluationFailure("Cannot evaluate synchronisation: ", failure);
            }
        }
    }
    secondPass(frame, state, committedMode, receiver);
}

void TransitionEnumerator::secondPass(Frame& frame, GlobalState* state, bool committedMode,
                                      TransitionReceiver& receiver) {
    // Sorting makes channels come out ascending, whatever order the processes touched them in.
    std::sort(frame.touched.begin(), frame.touched.end());
    for (int c : frame.touched) {
        int& senderCount = frame.senderCount[static_cast<size_t>(c)];
        int& receiverCount = frame.receiverCount[static_cast<size_t>(c)];
        // Without senders the channel yields nothing, so its receivers' guards are never
        // evaluated.
        if (senderCount == 0) {
            continue;
        }
        Edge** receivers = frame.receiversOf(c);
        keepEnabled(receivers, receiverCount, state);
        const bool isBroadcast = broadcast[static_cast<size_t>(c)];
        // A binary sync needs an enabled receiver, but a broadcast sender fires even with none.
        if (!isBroadcast && receiverCount == 0) {
            continue;
        }
        Edge** senders = frame.sendersOf(c);
        keepEnabled(senders, senderCount, state);
        for (int s = 0; s < senderCount; ++s) {
            Edge* sender = senders[s];
            if (isBroadcast) {
                emitBroadcast(frame, state, sender, receivers, receiverCount, committedMode,
                              receiver);
                continue;
            }
            for (int r = 0; r < receiverCount; ++r) {
                Edge* partner = receivers[r];
                // An edge cannot synchronise with another edge of its own process.
                if (partner->process == sender->process) {
                    continue;
                }
                // In committed mode, a binary pair needs at least one committed participant.
                if (committedMode && !isCommitted(state, sender->process) &&
                    !isCommitted(state, partner->process)) {
                    continue;
                }
                frame.tuple[0] = sender;
                frame.tuple[1] = partner;
                frame.tuple[2] = nullptr;
                receiver.emit(state, frame.tuple.data());
            }
        }
    }
}

void TransitionEnumerator::emitBroadcast(Frame& frame, GlobalState* state, Edge* sender,
                                         Edge* const* receivers, int receiverCount,
                                         bool committedMode, TransitionReceiver& receiver) {
    // Groups the enabled receivers by process, leaving out the sender's own process. Each process
    // with a receiver contributes exactly one receiver to every tuple. If process 1 has receivers
    // a and b and process 2 has c, the tuples are (s,a,c) and (s,b,c). With no receivers, only (s)
    // is emitted.
    const size_t degree = static_cast<size_t>(frame.degree);
    std::fill(frame.perProcessCount.begin(), frame.perProcessCount.end(), 0);
    for (int r = 0; r < receiverCount; ++r) {
        const int p = receivers[r]->process;
        if (p == sender->process) {
            continue;
        }
        int& count = frame.perProcessCount[static_cast<size_t>(p)];
        // All of a process's receivers come from its current location's outgoing list, so there
        // are at most degree of them.
        assert(static_cast<size_t>(count) < degree && "receivers beyond the out-degree");
        frame.perProcess[static_cast<size_t>(p) * degree + static_cast<size_t>(count++)] =
            receivers[r];
    }
    frame.active.clear();
    for (int p = 0; p < processCount; ++p) {
        if (frame.perProcessCount[static_cast<size_t>(p)] > 0) {
            frame.active.push_back(p);
        }
    }
    frame.choice.assign(frame.active.size(), 0);
    const bool senderCommitted = isCommitted(state, sender->process);
    for (;;) {
        bool anyCommitted = senderCommitted;
        frame.tuple[0] = sender;
        for (size_t k = 0; k < frame.active.size(); ++k) {
            const size_t p = static_cast<size_t>(frame.active[k]);
            frame.tuple[k + 1] =
                frame.perProcess[p * degree + static_cast<size_t>(frame.choice[k])];
            anyCommitted = anyCommitted || isCommitted(state, static_cast<int>(p));
        }
        frame.tuple[frame.active.size() + 1] = nullptr;
        // A broadcast tuple passes committed mode if the sender or any chosen receiver is
        // committed.
        if (!committedMode || anyCommitted) {
            receiver.emit(state, frame.tuple.data());
        }
        // Advance the odometer, the lowest process first.
        size_t k = 0;
        // With counts 2 and 1, choice goes [0,0] then [1,0]. The next advance wraps both
        // positions, k reaches 2 and the loop returns. If active is empty, k is 0 at once, so
        // exactly one tuple is emitted.
        while (k < frame.active.size()) {
            const int count = frame.perProcessCount[static_cast<size_t>(frame.active[k])];
            if (++frame.choice[k] < count) {
                break;
            }
            frame.choice[k] = 0;
            ++k;
        }
        if (k == frame.active.size()) {
            return;
        }
    }
}
