/*
 * Runs a real turnserver process on loopback for one test. Starting it makes a temporary folder,
 * picks a block of free UDP ports, spawns the process with its output in a log file there, and
 * polls it with STUN requests until it answers. Folder, port and process id are stored in the
 * object as soon as each is known, so the destructor can clean up after a failure at any step. The
 * process id is positive only while there is a child left to stop and reap.
 */
#include "turn_relay.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace halvenport::testing {

namespace {

using namespace std::chrono_literals;

// Tests the port by binding it on loopback. The socket is closed again before returning, so the
// answer holds for that moment only and reserves nothing.
bool udp_port_free(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool free = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return free;
}

// Asks `port` for a STUN binding until the answer comes or `limit` runs out, on one socket all along, so
// a late answer still counts. A request sent before the relay has bound is lost, so it goes out again
// every 200 ms, as a STUN client does. Reaps the relay when it ends first.
enum class Readiness { answered, ended, silent };
// After `ended` the child has been reaped and its pid must not be used again. After `silent`,
// which also covers a failed socket call, the child still needs stopping.
Readiness await_stun_answer(std::uint16_t port, std::chrono::steady_clock::time_point limit, pid_t pid) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return Readiness::silent;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // The last 16 bytes must come back unchanged in the reply; the check below compares them.
    const unsigned char request[20] = {0x00, 0x01, 0x00, 0x00, 0x21, 0x12, 0xA4, 0x42, 1,  2,
                                       3,    4,    5,    6,    7,    8,    9,    10,   11, 12};
    bool answered = false;
    bool ended = false;
    while (!answered && !ended && std::chrono::steady_clock::now() < limit) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the relay runs and its pid once it has ended.
        ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (ended) break;
        ::sendto(fd, request, sizeof request, 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // Capped at `limit`, so with 50 ms left the last wait takes 50 ms and not 200.
        const auto resend = std::min(limit, std::chrono::steady_clock::now() + 200ms);
        while (!answered) {
            // The cast rounds down, so less than a millisecond left counts as 0 and ends this
            // wait.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(resend - std::chrono::steady_clock::now());
            pollfd ready{fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1) break;
            unsigned char reply[512];
            const ssize_t n = ::recv(fd, reply, sizeof reply, 0);
            // The length test comes first, so a failed recv (-1) or a short datagram never gets
            // its bytes read. A datagram that does not match leaves the loop waiting for the rest
            // of the interval.
            answered =
                n >= 20 && reply[0] == 0x01 && reply[1] == 0x01 && std::equal(request + 4, request + 20, reply + 4);
        }
    }
    ::close(fd);
    return answered ? Readiness::answered : ended ? Readiness::ended : Readiness::silent;
}

}  // namespace

bool TurnRelay::installed() {
    const char* path = std::getenv("PATH");
    // An unset PATH becomes an empty list, and the answer is then false.
    std::stringstream folders(path != nullptr ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((std::filesystem::path(folder) / "turnserver").c_str(), X_OK) == 0) return true;
    return false;
}

std::expected<std::unique_ptr<TurnRelay>, std::string> TurnRelay::start() {
    // Owned from the start, so each early return below runs the destructor. The constructor is
    // private, which rules out std::make_unique.
    std::unique_ptr<TurnRelay> relay(new TurnRelay());
    std::string pattern = (std::filesystem::temp_directory_path() / "hp-turn-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return std::unexpected("no temporary folder for the relay");
    relay->m_dir = pattern;

    // A random block of ports per run: the listening port and a small relay range right after it. The
    // blocks lie below the kernel's ephemeral range (32768 up), where the other tests' sockets bound to
    // port 0 and their outgoing connections would take a port between the check and the relay's bind.
    std::mt19937 random(std::random_device{}() ^ static_cast<unsigned>(::getpid()));
    // The highest block starts at 20000 + 766 * 16 = 32256 and ends at 32271, still below 32768.
    // Steps of 16 keep two different blocks from overlapping.
    std::uniform_int_distribution<int> block(0, 766);
    std::uint16_t base = 0;
    // A `base` of 0 means no block found yet; one busy port rejects the whole candidate.
    for (int attempt = 0; attempt < 50 && base == 0; ++attempt) {
        const auto candidate = static_cast<std::uint16_t>(20000 + block(random) * 16);
        bool all_free = true;
        for (std::uint16_t p = candidate; p < candidate + 16 && all_free; ++p) all_free = udp_port_free(p);
        if (all_free) base = candidate;
    }
    if (base == 0) return std::unexpected("no free block of UDP ports for the relay");
    relay->m_port = base;

    const std::string dir = relay->m_dir.string();
    // For a base of 20016 the relay listens on 20016 and hands out 20017 to 20031, which together
    // are the 16 ports just checked.
    std::vector<std::string> args = {"turnserver",
                                     "-n",
                                     "--listening-ip=127.0.0.1",
                                     "--relay-ip=127.0.0.1",
                                     "--listening-port=" + std::to_string(base),
                                     "--min-port=" + std::to_string(base + 1),
                                     "--max-port=" + std::to_string(base + 15),
                                     "--lt-cred-mech",
                                     "--user=" + relay->m_username + ":" + relay->m_password,
                                     "--realm=halvenport.test",
                                     "--no-cli",
                                     "--no-tls",
                                     "--no-dtls",
                                     "--allow-loopback-peers",
                                     "--relay-threads=1",
                                     "--userdb=" + dir + "/turn.db",
                                     "--pidfile=" + dir + "/turn.pid",
                                     "--log-file=stdout",
                                     "--simple-log"};
    // These pointers lead into the strings of `args`, which must stay unchanged until the spawn
    // call returns.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string log_path = dir + "/turn.log";
    posix_spawn_file_actions_addopen(&actions, 1, log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The actions run in order: stdout is already the log file here, so stderr joins it. The other
    // way round, stderr would keep the test's own stdout.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, "turnserver", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number itself, so strerror gets that and not errno.
    if (spawned != 0) return std::unexpected(std::string("turnserver did not start: ") + std::strerror(spawned));
    relay->m_pid = pid;

    // A loaded machine can take many seconds to start it; the bound is only there so a relay that
    // never comes up fails the test instead of hanging it.
    const Readiness readiness = await_stun_answer(base, std::chrono::steady_clock::now() + 60s, pid);
    if (readiness != Readiness::answered) {
        const bool ended = readiness == Readiness::ended;
        // The wait has already reaped this child. Clearing the pid stops the destructor from
        // signalling a process that may since have been given the same number.
        if (ended) relay->m_pid = -1;
        // The message copies the log now, because returning destroys `relay` and its folder with
        // it.
        return std::unexpected(std::string(ended ? "turnserver ended" : "turnserver did not answer STUN within 60 s") +
                               " on port " + std::to_string(base) + "; its log:\n" + relay->log());
    }
    return relay;
}

// Stops the process before removing the folder it writes to. It gets five seconds after SIGTERM,
// then SIGKILL and a blocking wait, so no zombie stays behind.
TurnRelay::~TurnRelay() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        const auto give_up = std::chrono::steady_clock::now() + 5s;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > give_up) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
    }
    std::error_code ignored;
    if (!m_dir.empty()) std::filesystem::remove_all(m_dir, ignored);
}

std::string TurnRelay::url() const {
    return "turn:127.0.0.1:" + std::to_string(m_port) + "?transport=udp";
}

// The values go in without JSON escaping, so the user name and password must hold no quotes or
// backslashes; the fixed ones do not.
std::string TurnRelay::ice_servers_json() const {
    return R"({"ice_servers":[{"urls":[")" + url() + R"("],"username":")" + m_username + R"(","credential":")" +
           m_password + R"("}]})";
}

// Gives an empty string while there is no log file.
std::string TurnRelay::log() const {
    std::ifstream in(m_dir / "turn.log");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace halvenport::testing
