#ifndef TESTS_SUPPORT_BOUNDED_RUN_H
#define TESTS_SUPPORT_BOUNDED_RUN_H

// Runs a piece of work in a child process with a time bound, so that a search
// that never ends, or one that overflows the stack, fails one check instead
// of stalling or ending the whole test program. The work answers a text
// (verdicts, counts); the parent gets it back through a pipe. The work may
// be given a small stack of its own, so that a walk whose call depth grows
// with its input overflows on inputs of a test's size.

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>

namespace bounded_run {

struct Outcome {
    // The work answered within the bound; text is its answer.
    bool finished = false;
    // Otherwise why not: "timed out after N ms", "ended by signal N", ...
    std::string text;
};

namespace detail {

inline void writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        done += static_cast<size_t>(n);
    }
}

// Reads until end of file or the deadline; false at the deadline.
inline bool readUntil(int fd, std::string& text, std::chrono::steady_clock::time_point deadline) {
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return true;
        }
        text.append(buffer, static_cast<size_t>(n));
    }
}

// The work's answer, "+" and its text, or "-" and why it has none.
inline std::string answerOf(const std::function<std::string()>& work) {
    try {
        return "+" + work();
    } catch (const std::exception& e) {
        return std::string("-exception: ") + e.what();
    } catch (...) {
        return "-exception";
    }
}

struct ThreadWork {
    const std::function<std::string()>* work;
    std::string answer;
};

inline void* runThreadWork(void* argument) {
    auto* threadWork = static_cast<ThreadWork*>(argument);
    threadWork->answer = answerOf(*threadWork->work);
    return nullptr;
}

// The answer of work run on a thread with a stack of stackBytes.
inline std::string answerOnStack(const std::function<std::string()>& work, size_t stackBytes) {
    ThreadWork threadWork{&work, "-no thread"};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, &runThreadWork, &threadWork) == 0) {
        pthread_join(thread, nullptr);
    }
    pthread_attr_destroy(&attributes);
    return threadWork.answer;
}

} // namespace detail

// Runs work in a forked child; the child's answer comes back when it ends
// within limitMs. With stackBytes above 0 the work runs on a thread with a
// stack of that size. A child that throws answers "exception: " and the
// message as an unfinished outcome.
inline Outcome run(const std::function<std::string()>& work, int limitMs, size_t stackBytes = 0) {
    std::fflush(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) {
        return {false, "no pipe"};
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return {false, "no fork"};
    }
    if (child == 0) {
        ::close(fds[0]);
        const std::string answer =
            stackBytes > 0 ? detail::answerOnStack(work, stackBytes) : detail::answerOf(work);
        detail::writeAll(fds[1], answer);
        ::close(fds[1]);
        // No exit handlers: the parent's test state stays the parent's.
        ::_exit(answer[0] == '+' ? 0 : 1);
    }
    ::close(fds[1]);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    const bool ended = detail::readUntil(fds[0], text, deadline);
    ::close(fds[0]);
    if (!ended) {
        ::kill(child, SIGKILL);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended) {
        return {false, "timed out after " + std::to_string(limitMs) + " ms"};
    }
    if (WIFSIGNALED(status)) {
        return {false, "ended by signal " + std::to_string(WTERMSIG(status))};
    }
    if (text.empty() || text[0] != '+') {
        return {false, text.empty() ? "no answer" : text.substr(1)};
    }
    return {true, text.substr(1)};
}

} // namespace bounded_run

#endif
