#ifndef TESTS_SERVER_COMMANDS_SERVER_CLIENT_H
#define TESTS_SERVER_COMMANDS_SERVER_CLIENT_H

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Runs the server program as a child process over two pipes, as a client
// would: sends request text, reads reply lines with a timeout, and collects
// the exit status. Standard error is left to the test's own.
class ServerClient {
  public:
    // Starts the program; throws std::runtime_error when it cannot.
    explicit ServerClient(const std::string& program) {
        // A server that ended must fail a send, not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        int in[2];
        int out[2];
        if (pipe(in) != 0 || pipe(out) != 0) {
            throw std::runtime_error("pipe failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        for (int fd : {in[0], in[1], out[0], out[1]}) {
            posix_spawn_file_actions_addclose(&actions, fd);
        }
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        toServer = in[1];
        fromServer = out[0];
        if (failed != 0) {
            pid = -1;
            throw std::runtime_error("cannot start " + program + ": " + std::strerror(failed));
        }
    }
    ~ServerClient() {
        closeInput();
        if (fromServer >= 0) {
            close(fromServer);
        }
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    ServerClient(const ServerClient&) = delete;
    ServerClient& operator=(const ServerClient&) = delete;

    // Writes the text to the server's input; false when the server no longer
    // reads.
    bool send(const std::string& text) {
        std::size_t done = 0;
        while (done < text.size()) {
            ssize_t n = write(toServer, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The next reply line without its line feed; false on timeout or at the
    // end of the server's output (line then holds what came without a line
    // feed).
    bool readLine(std::string& line, int timeoutMs = 20000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            std::size_t end = pending.find('\n');
            if (end != std::string::npos) {
                line = pending.substr(0, end);
                pending.erase(0, end + 1);
                return true;
            }
            if (!fill(deadline)) {
                line = pending;
                pending.clear();
                return false;
            }
        }
    }

    // Closes the server's input, reads all it writes until it ends, and
    // waits for it: the exit status, 128 + signal number, or -1 when it did
    // not end in time (it is then killed).
    int finish(std::string& rest, int timeoutMs = 20000) {
        closeInput();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (fill(deadline)) {
        }
        rest = pending;
        pending.clear();
        int status = 0;
        while (std::chrono::steady_clock::now() < deadline) {
            pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                pid = -1;
                if (WIFEXITED(status)) {
                    return WEXITSTATUS(status);
                }
                return 128 + WTERMSIG(status);
            }
            usleep(2000);
        }
        return -1;
    }

    // Ends the server's input.
    void closeInput() {
        if (toServer >= 0) {
            close(toServer);
            toServer = -1;
        }
    }

  private:
    // Reads what is available before the deadline into pending; false at
    // the end of the output or on timeout.
    bool fill(std::chrono::steady_clock::time_point deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            return false;
        }
        pollfd p{fromServer, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) {
            return true;
        }
        if (ready <= 0) {
            return false;
        }
        char buffer[4096];
        ssize_t n = read(fromServer, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            return true;
        }
        if (n <= 0) {
            return false;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid = -1;
    int toServer = -1;
    int fromServer = -1;
    std::string pending;
};

// The server program of the build tree the running test belongs to: the
// tests live in <build>/tests/server, the program in <build>/server.
inline std::string serverProgram() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        return "zelk-server";
    }
    std::string path(self, static_cast<std::size_t>(n));
    for (int up = 0; up < 3; ++up) {
        path.erase(path.rfind('/'));
    }
    return path + "/server/zelk-server";
}

#endif
