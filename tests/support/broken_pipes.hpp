#pragma once

// SIGPIPE and the session in tests of the programs the launcher starts: the launcher ignores SIGPIPE for
// its whole life, and an ignored signal is inherited through exec, so each start must put it back at its
// default; and each program gets a session of its own, out of reach of the launcher's terminal.

#include <signal.h>

#include <optional>
#include <string>
#include <string_view>

namespace halvenport::test {

// Ignores SIGPIPE in this process for one scope, as the launcher does.
class IgnoredBrokenPipes {
public:
    IgnoredBrokenPipes() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &m_previous);
    }
    ~IgnoredBrokenPipes() { sigaction(SIGPIPE, &m_previous, nullptr); }
    IgnoredBrokenPipes(const IgnoredBrokenPipes&) = delete;
    IgnoredBrokenPipes& operator=(const IgnoredBrokenPipes&) = delete;

private:
    struct sigaction m_previous {};
};

// A shell command that writes the shell's own /proc status (its "SigIgn:" and "NSsid:" lines among it)
// to `path`.
inline std::string record_process_status(const std::string& path) {
    return "cat /proc/$$/status > '" + path + "'";
}

// Whether the "SigIgn:" mask of a /proc/<pid>/status text holds SIGPIPE; nothing without that line.
inline std::optional<bool> ignores_sigpipe(std::string_view status) {
    const auto at = status.find("SigIgn:");
    if (at == std::string_view::npos) return std::nullopt;
    const auto mask = std::stoull(std::string(status.substr(at + 7)), nullptr, 16);
    return ((mask >> (SIGPIPE - 1)) & 1U) != 0;
}

// The session id in a /proc/<pid>/status text; nothing without its "NSsid:" line.
inline std::optional<long> session_id(std::string_view status) {
    const auto at = status.find("NSsid:");
    if (at == std::string_view::npos) return std::nullopt;
    return std::stol(std::string(status.substr(at + 6)));
}

}  // namespace halvenport::test
