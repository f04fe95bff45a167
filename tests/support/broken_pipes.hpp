#pragma once

// SIGPIPE in tests of the programs the launcher starts: the launcher ignores it for its whole life, and
// an ignored signal is inherited through exec, so each start must put it back at its default.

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

// A shell command that writes the shell's own "SigIgn:" status line to `path`.
inline std::string record_ignored_signals(const std::string& path) {
    return "grep SigIgn /proc/$$/status > '" + path + "'";
}

// Whether the "SigIgn:" mask of a /proc/<pid>/status text holds SIGPIPE; nothing without that line.
inline std::optional<bool> ignores_sigpipe(std::string_view status) {
    const auto at = status.find("SigIgn:");
    if (at == std::string_view::npos) return std::nullopt;
    const auto mask = std::stoull(std::string(status.substr(at + 7)), nullptr, 16);
    return ((mask >> (SIGPIPE - 1)) & 1U) != 0;
}

}  // namespace halvenport::test
