/*
 * Starts a session bus as a child process in a temporary folder and talks to it through two pipes
 * and libdbus. The constructor spawns the session script under dbus-run-session, then waits for
 * the bus address on the child's stdout; if that fails, the address stays empty and m_failure says
 * why. The write end of the child's stdin is held until destruction, since closing it is the
 * signal to stop. The provider is reached separately, through the pid file in the folder, and a
 * deliberate kill is remembered so that the destructor does not report it as a crash.
 */
#include "secret_service_bus.hpp"
#include "build_paths.hpp"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace halvenport::test {

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStartLimit = 20s;
constexpr auto kStopLimit = 10s;
// What the session script says when the provider ended by itself before the session did.
constexpr std::string_view kProviderEnded = "gnome-keyring-daemon ended with status";

// The environment of the session: ours, minus anything that could lead to a real desktop.
std::vector<std::string> session_environment(const fs::path& dir) {
    // Entries are matched as prefixes of "NAME=value". "HOME=" includes the sign, so
    // HOMEBREW_PREFIX survives, while "XDG_" has none and drops the whole family.
    static constexpr std::string_view dropped[] = {
        "DISPLAY=",       "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=", "HOME=", "XDG_", "GNOME_KEYRING",
        "SSH_AUTH_SOCK=", "HALVENPORT_",
    };
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view text(*entry);
        bool keep = true;
        for (auto prefix : dropped) keep = keep && !text.starts_with(prefix);
        if (keep) env.emplace_back(text);
    }
    // Added after the filter has removed the inherited values, so these names occur once in the
    // result.
    env.push_back("HOME=" + (dir / "home").string());
    env.push_back("XDG_RUNTIME_DIR=" + (dir / "run").string());
    env.push_back("XDG_DATA_HOME=" + (dir / "home/.local/share").string());
    env.push_back("XDG_CONFIG_HOME=" + (dir / "home/.config").string());
    env.push_back("XDG_CACHE_HOME=" + (dir / "home/.cache").string());
    return env;
}

// A file that cannot be opened gives an empty string, not an error.
std::string read_file(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// libdbus requires a private connection to be closed before its last reference is dropped.
struct ConnectionCloser {
    void operator()(DBusConnection* bus) const {
        dbus_connection_close(bus);
        dbus_connection_unref(bus);
    }
};

struct MessageUnref {
    void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};

}  // namespace

PrivateSecretService::PrivateSecretService(Provider provider) {
    // mkdtemp overwrites the six X's in place, so the path has to be in a writable string;
    // afterwards it names the created folder.
    std::string pattern = (fs::temp_directory_path() / "hp-bus-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        m_failure = "mkdtemp failed";
        return;
    }
    m_dir = pattern;
    fs::create_directories(m_dir / "home");
    fs::create_directories(m_dir / "run");
    fs::permissions(m_dir / "run", fs::perms::owner_all);

    // The child reads `control` as stdin and writes `output` as stdout. O_CLOEXEC keeps the child
    // from inheriting our write end of `control`, which would stop it from ever seeing EOF; the
    // copies made by dup2 do not carry the flag.
    int control[2];
    int output[2];
    if (pipe2(control, O_CLOEXEC) != 0) {
        m_failure = "pipe failed";
        return;
    }
    if (pipe2(output, O_CLOEXEC) != 0) {
        close(control[0]);
        close(control[1]);
        m_failure = "pipe failed";
        return;
    }

    const std::string support = std::string(build::source_dir) + "/tests/support";
    const std::string log = (m_dir / "session.log").string();
    std::vector<std::string> args = {
        "dbus-run-session",
        "--config-file=" + support + "/private-session-bus.conf",
        "--",
        support + "/secret-service-session.sh",
        provider == Provider::none ? "bare" : "provider",
    };
    // These pointers borrow the strings' buffers, so `args` and `env_text` must stay unchanged
    // until the spawn returns.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    auto env_text = session_environment(m_dir);
    std::vector<char*> envp;
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, control[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, m_dir.c_str());
    const int spawned = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies now. If our copy of output[1] stayed open, a session that died
    // early would not show up as EOF in the read loop below.
    close(control[0]);
    close(output[1]);
    // Stored before the spawn result is checked, so the destructor closes it on the failure path
    // too.
    m_control = control[1];
    if (spawned != 0) {
        // The pid is unspecified after a failed spawn; -1 makes the destructor skip the wait.
        m_pid = -1;
        close(output[0]);
        m_failure = "cannot start dbus-run-session";
        return;
    }

    // The first line the session prints is the bus address.
    std::string line;
    // One deadline covers the whole line, so output arriving in small pieces does not extend the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (line.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd ready{output[0], POLLIN, 0};
        // A timeout or an interrupted poll goes back to the top, where the time left is worked out
        // again.
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
        char buffer[512];
        const ssize_t n = read(output[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<std::size_t>(n));
    }
    close(output[0]);
    // An empty first line counts as failure. Text read after the newline is dropped:
    // "unix:path=/x\nmore" gives "unix:path=/x".
    if (const auto end = line.find('\n'); end != std::string::npos && end > 0) {
        m_address = line.substr(0, end);
    } else {
        m_failure = "the private bus did not come up: " + read_file(log);
    }
}

PrivateSecretService::~PrivateSecretService() {
    if (m_control >= 0) close(m_control);  // the session script stops the provider on EOF
    if (m_pid > 0) {
        const auto deadline = std::chrono::steady_clock::now() + kStopLimit;
        int status = 0;
        // With WNOHANG, 0 means the child is still running. Past the deadline it is killed, and
        // the blocking waitpid then reaps it so that no zombie remains.
        while (waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
    }
    if (!m_dir.empty()) {
        // The folder goes next, so a provider that died in use has its last words shown now.
        if (const auto log = read_file(m_dir / "session.log");
            !m_provider_killed && log.find(kProviderEnded) != std::string::npos) {
            std::cerr << "The private Secret Service's provider died while in use; its session log:\n" << log;
        }
        // The error_code overload keeps a file that cannot be removed from throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
}

bool PrivateSecretService::kill_provider() {
    if (m_dir.empty()) return false;
    std::ifstream file(m_dir / "provider.pid");
    pid_t provider = -1;
    // A pid file that is missing or holds no positive number means there is nothing to kill.
    if (!(file >> provider) || provider <= 0) return false;
    // The provider is the session script's child, so it is waited for through a pidfd.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, provider, 0u));
    if (pidfd < 0) return false;
    bool gone = false;
    if (::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0u) == 0) {
        // A pidfd becomes readable when its process ends, so a result of 1 means it is gone; 0
        // means the 10000 ms ran out.
        pollfd ended{pidfd, POLLIN, 0};
        gone = poll(&ended, 1, static_cast<int>(std::chrono::milliseconds(kStopLimit).count())) == 1;
    }
    close(pidfd);
    m_provider_killed = gone;
    return gone;
}

core::state::secrets::ServiceOptions PrivateSecretService::options(std::chrono::milliseconds prompt_timeout) const {
    core::state::secrets::ServiceOptions options;
    options.bus_address = m_address;
    options.call_timeout = 10s;
    options.prompt_timeout = prompt_timeout;
    return options;
}

bool PrivateSecretService::lock_default_collection() {
    DBusError error;
    dbus_error_init(&error);
    std::unique_ptr<DBusConnection, ConnectionCloser> bus(dbus_connection_open_private(m_address.c_str(), &error));
    if (!bus || !dbus_bus_register(bus.get(), &error)) {
        dbus_error_free(&error);
        return false;
    }
    // Otherwise libdbus could end the whole test program when this connection is lost.
    dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);
    const char* alias_path = "/org/freedesktop/secrets/aliases/default";
    std::unique_ptr<DBusMessage, MessageUnref> request(dbus_message_new_method_call(
        "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock"));
    DBusMessageIter it;
    DBusMessageIter array;
    dbus_message_iter_init_append(request.get(), &it);
    // Lock takes an array of object paths, here with one element. The container must be closed
    // before the message is sent.
    dbus_message_iter_open_container(&it, DBUS_TYPE_ARRAY, DBUS_TYPE_OBJECT_PATH_AS_STRING, &array);
    dbus_message_iter_append_basic(&array, DBUS_TYPE_OBJECT_PATH, &alias_path);
    dbus_message_iter_close_container(&it, &array);
    std::unique_ptr<DBusMessage, MessageUnref> reply(
        dbus_connection_send_with_reply_and_block(bus.get(), request.get(), 10'000, &error));
    dbus_error_free(&error);
    // No reply means an error answer or a timeout after 10 seconds.
    if (!reply) return false;

    // Confirm through the property, whatever the reply's locked list says about aliases.
    std::unique_ptr<DBusMessage, MessageUnref> get(
        dbus_message_new_method_call("org.freedesktop.secrets", alias_path, "org.freedesktop.DBus.Properties", "Get"));
    const char* interface = "org.freedesktop.Secret.Collection";
    const char* property = "Locked";
    dbus_message_append_args(get.get(), DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property, DBUS_TYPE_INVALID);
    dbus_error_init(&error);
    std::unique_ptr<DBusMessage, MessageUnref> value(
        dbus_connection_send_with_reply_and_block(bus.get(), get.get(), 10'000, &error));
    dbus_error_free(&error);
    if (!value) return false;
    DBusMessageIter args;
    DBusMessageIter variant;
    // Properties.Get wraps its value in a variant, so the outer type is checked first and the
    // inner one before it is read.
    if (!dbus_message_iter_init(value.get(), &args) || dbus_message_iter_get_arg_type(&args) != DBUS_TYPE_VARIANT) {
        return false;
    }
    dbus_message_iter_recurse(&args, &variant);
    // dbus_message_iter_get_basic writes a four-byte dbus_bool_t, which a C++ bool could not hold.
    dbus_bool_t locked = FALSE;
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN) return false;
    dbus_message_iter_get_basic(&variant, &locked);
    return locked != FALSE;
}

}  // namespace halvenport::test
