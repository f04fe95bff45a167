#include "core/content/runner.hpp"

#include "base/atomic_file.hpp"
#include "base/logging.hpp"
#include "base/paths.hpp"
#include "base/process.hpp"
#include "base/text.hpp"
#include "core/content/safe_paths.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <optional>
#include <utility>

extern char** environ;

namespace halvenport::core::content::runner {

namespace fs = std::filesystem;

namespace {

const base::Logger& runner_log() {
    static const base::Logger logger("halvenport::core::runner");
    return logger;
}

const base::Logger& terminal_log() {
    static const base::Logger logger("halvenport::core::runner::terminal");
    return logger;
}

std::error_code last_error() {
    return {errno, std::generic_category()};
}

RunnerError system_error(std::error_code code) {
    return {code.message(), code};
}

// The launcher's environment with `overrides` set on top, later entries winning.
std::vector<std::string> game_environment(const GameLaunchRequest& request) {
    std::map<std::string, std::string, std::less<>> values;
    std::vector<std::string> order;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string_view text(*entry);
        const auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        std::string name(text.substr(0, equals));
        if (values.emplace(name, text.substr(equals + 1)).second) order.push_back(std::move(name));
    }
    auto set = [&](const std::pair<std::string, std::string>& variable) {
        if (values.insert_or_assign(variable.first, variable.second).second) order.push_back(variable.first);
    };
    for (const auto& variable : request.launch_options.env) set(variable);
    for (const auto& variable : request.env) set(variable);

    std::vector<std::string> environment;
    environment.reserve(order.size());
    for (const auto& name : order) environment.push_back(name + "=" + values.find(name)->second);
    return environment;
}

std::vector<char*> c_strings(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

class Fd {
public:
    explicit Fd(int fd) : m_fd(fd) {}
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (m_fd >= 0) ::close(m_fd);
    }
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Where the game's output goes: the write end of a pipe whose reader, the log's writer, keeps the log
// under its bound. Without a writer the game writes its log itself, unbounded, rather than not start.
struct GameOutput {
    Fd fd;
    pid_t writer = -1;
};

std::expected<GameOutput, std::error_code> game_output(int log_fd) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(last_error());
    const Fd read_end(ends[0]);
    Fd write_end(ends[1]);
    const std::vector<std::string> argv{"sh",
                                        "-c",
                                        std::string(kGameLogWriterScript),
                                        "sh",
                                        std::to_string(kGameLogLimit),
                                        std::string(kGameLogCutText)};
    auto writer = base::spawn_detached_with_streams(argv, read_end.get(), log_fd);
    if (!writer) {
        runner_log().warn("The game's log has no bound: its writer did not start: {}", writer.error().message());
        const int copy = ::fcntl(log_fd, F_DUPFD_CLOEXEC, 3);
        if (copy < 0) return std::unexpected(last_error());
        return GameOutput{.fd = Fd(copy)};
    }
    return GameOutput{.fd = std::move(write_end), .writer = *writer};
}

}  // namespace

const std::vector<KnownTerminal>& known_terminals() {
    static const std::vector<KnownTerminal> terminals = {
        {"ptyxis", {"--new-window", "--"}},
        {"kgx", {"--"}},
        {"gnome-terminal", {"--wait", "--"}},
        {"konsole", {"-e"}},
        {"xfce4-terminal", {"-x"}},
        {"mate-terminal", {"-x"}},
        {"tilix", {"-e"}},
        {"alacritty", {"-e"}},
        {"kitty", {"--"}},
        {"wezterm", {"start", "--"}},
        {"foot", {}},
        {"xterm", {"-e"}},
        {"x-terminal-emulator", {"-e"}},
    };
    return terminals;
}

fs::path previous_log_path(const fs::path& log_path) {
    fs::path previous = log_path;
    previous.replace_extension("previous.log");
    return previous;
}

std::vector<std::string> game_command_line(const GameLaunchRequest& request, const fs::path& executable) {
    std::vector<std::string> argv(request.launch_options.wrapper.begin(), request.launch_options.wrapper.end());
    argv.push_back(executable.string());
    argv.insert(argv.end(), request.args.begin(), request.args.end());
    argv.insert(argv.end(), request.launch_options.args.begin(), request.launch_options.args.end());
    return argv;
}

std::expected<GameProcess, RunnerError> spawn_game_process(const GameLaunchRequest& request) {
    const fs::path executable = request.install_dir / request.exec;
    auto not_found = [&] { return RunnerError{"Executável não encontrado em: " + executable.string(), {}}; };
    // The executable comes from a manifest or marker: it must stay inside the install directory.
    if (!is_safe_relative_path(request.exec)) return std::unexpected(not_found());

    struct stat info {};
    if (::stat(executable.c_str(), &info) != 0) return std::unexpected(not_found());
    if (::stat(executable.c_str(), &info) == 0 && (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
        (void)::chmod(executable.c_str(), 0755);

    std::vector<std::string> argv = game_command_line(request, executable);
    std::vector<std::string> environment = game_environment(request);

    const fs::path log_path = base::game_log_path(request.game_id);
    if (log_path.has_filename() && log_path.has_parent_path()) {
        std::error_code error;
        fs::create_directories(log_path.parent_path(), error);
        if (error) return std::unexpected(system_error(error));
    }
    std::error_code ignored;
    if (fs::exists(fs::symlink_status(log_path, ignored))) fs::rename(log_path, previous_log_path(log_path), ignored);

    // Made anew, never through a link left under the log's name.
    auto created = base::create_exclusively(log_path, 0666);
    if (!created)
        return std::unexpected(
            RunnerError{"não foi possível criar o log do jogo " + log_path.string(), created.error()});
    const Fd log_fd(created->release());
    auto output = game_output(log_fd.get());
    if (!output) return std::unexpected(system_error(output.error()));
    const Fd out_fd(output->fd.release());

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out_fd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_fd.get(), STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, request.install_dir.c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    auto args = c_strings(argv);
    auto env = c_strings(environment);
    const base::ChildSpawnAttributes attributes;
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, args[0], &actions, attributes.get(), args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return std::unexpected(RunnerError{"Falha ao iniciar o jogo: " + argv.front(), {rc, std::generic_category()}});

    if (request.show_console) {
        if (auto console = open_game_console(log_path, static_cast<std::uint32_t>(pid), request.game_id); !console)
            runner_log().warn("Could not open a terminal for the game console: {}", console.error().text);
    }
    return GameProcess{.pid = pid, .log_path = log_path, .log_writer = output->writer};
}

std::optional<fs::path> find_terminal_program(std::string_view name) {
    auto regular = [](const fs::path& path) {
        std::error_code error;
        return fs::is_regular_file(path, error);
    };
    if (name.find('/') != std::string_view::npos) {
        if (regular(fs::path(name))) return fs::path(name);
        return std::nullopt;
    }
    const char* path_variable = std::getenv("PATH");
    if (path_variable == nullptr) return std::nullopt;
    std::string_view entries(path_variable);
    for (;;) {
        const auto colon = entries.find(':');
        const std::string_view entry = entries.substr(0, colon);
        const fs::path candidate = (entry.empty() ? fs::path(".") : fs::path(entry)) / name;
        if (regular(candidate)) return candidate;
        if (colon == std::string_view::npos) return std::nullopt;
        entries.remove_prefix(colon + 1);
    }
}

std::expected<void, RunnerError> open_game_console(const fs::path& log_path, std::uint32_t pid,
                                                   const std::string& title) {
    const std::string pid_text = std::to_string(pid);
    const std::string log_text = base::decode_lossy_utf8(log_path.native());

    std::vector<KnownTerminal> candidates;
    const std::optional<std::string> chosen = base::env_text("TERMINAL");
    if (chosen && !base::trim(*chosen).empty()) candidates.push_back({*chosen, {"-e"}});
    candidates.insert(candidates.end(), known_terminals().begin(), known_terminals().end());

    for (const auto& candidate : candidates) {
        const auto program = find_terminal_program(candidate.program);
        if (!program) continue;
        std::vector<std::string> argv{program->string()};
        argv.insert(argv.end(), candidate.args.begin(), candidate.args.end());
        argv.insert(argv.end(), {"sh", "-c", std::string(kConsoleScript), "sh", pid_text, log_text, title});
        if (auto started = base::spawn_detached(argv, base::ChildStreams::null_device); !started) {
            terminal_log().debug({{"terminal", std::string(candidate.program)}}, "terminal failed to start: {}",
                                 started.error().message());
            continue;
        }
        terminal_log().info({{"terminal", std::string(candidate.program)}}, "Game console opened in a terminal");
        return {};
    }
    return std::unexpected(RunnerError{"nenhum emulador de terminal encontrado (defina a variável TERMINAL)", {}});
}

}  // namespace halvenport::core::content::runner
