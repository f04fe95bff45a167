/*
 * Makes chosen system calls fail, hang or kill the process on a test's demand. The process's calls
 * to copy_file_range, unlinkat, accept4 and getaddrinfo land in the definitions at the end, which
 * look at the fault state set by the functions above them and otherwise forward to the next
 * definition. Simple faults live in atomics, while those with several fields sit behind a mutex,
 * because the code under test calls from its own threads. Faults last until they are switched off,
 * so a test has to undo what it set.
 */
#include "syscall_faults.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <mutex>
#include <sstream>

namespace halvenport::test {
namespace {

// -1 means that no listener is failing.
std::atomic<int> g_failing_fd{-1};
std::atomic<int> g_failing_error{0};
// Never reset, so a test that follows another in the same process should compare with an earlier
// reading.
std::atomic<std::size_t> g_failed_accepts{0};
std::atomic<pid_t> g_failed_thread{0};
std::atomic<int> g_kernel_copy_error{0};

struct Stall {
    std::mutex mutex;
    std::condition_variable released;
    std::string host;
    bool stalling = false;
    std::size_t stalled = 0;
};

// Two independent faults, one that refuses removals and one that ends the process; each is off
// while its folder is empty.
struct RemovalFault {
    std::mutex mutex;
    std::string dir;  // canonical; empty: no fault
    int error = 0;
    std::string dying_dir;  // canonical; empty: no kill
    std::size_t removals_left = 0;
};

// The added slash keeps neighbours apart: /tmp/ab is not inside /tmp/a, but /tmp/a itself and
// /tmp/a/b are.
bool inside(const std::string& path, const std::string& dir) {
    return !dir.empty() && (path == dir || path.starts_with(dir + "/"));
}

RemovalFault& removal_fault() {
    static auto* state = new RemovalFault();
    return *state;
}

// The path a descriptor-relative name stands for, through the descriptor's /proc link.
std::string path_at(int dir_fd, const char* name) {
    if (name[0] == '/') return name;
    std::string base;
    if (dir_fd == AT_FDCWD) {
        base = std::filesystem::current_path().string();
    } else {
        std::error_code error;
        base = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(dir_fd), error).string();
    }
    return base + "/" + name;
}

Stall& stall() {
    static auto* state = new Stall();  // lookups may still be in flight at exit
    return *state;
}

template <class F>
F* next_definition(const char* name) {
    return reinterpret_cast<F*>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The error is stored before the descriptor, so a thread that sees its descriptor match also finds
// the right error.
void fail_accepts_on(int listen_fd, int error) {
    g_failing_error = error;
    g_failing_fd = listen_fd;
}

void stop_failing_accepts() {
    g_failing_fd = -1;
}

std::size_t failed_accepts() {
    return g_failed_accepts.load();
}

pid_t failed_accept_thread() {
    return g_failed_thread.load();
}

// True only for state S, an interruptible sleep. A thread that has ended has no stat file, so the
// text is empty and the answer is false.
bool thread_is_asleep(pid_t thread) {
    std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // "tid (name) S ...": the name may hold spaces and parentheses, so the state follows the last ')'.
    const auto close = text.rfind(')');
    // The state stands two places after the parenthesis: in "7 (a) b) S 1" the last one is at
    // index 7 and the S at index 9.
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'S';
}

void stall_lookups_of(std::string host) {
    std::lock_guard lock(stall().mutex);
    stall().host = std::move(host);
    stall().stalling = true;
}

// The host name is kept, so later lookups of it no longer wait but still fail.
void release_lookups() {
    std::lock_guard lock(stall().mutex);
    stall().stalling = false;
    stall().released.notify_all();
}

std::size_t stalled_lookups() {
    std::lock_guard lock(stall().mutex);
    return stall().stalled;
}

void fail_removals_in(const std::filesystem::path& dir, int error) {
    std::lock_guard lock(removal_fault().mutex);
    // Descriptor links show resolved paths, so the folder is resolved too before they are
    // compared. canonical throws if the folder doesn't exist.
    removal_fault().dir = std::filesystem::canonical(dir).string();
    removal_fault().error = error;
}

void stop_failing_removals() {
    std::lock_guard lock(removal_fault().mutex);
    removal_fault().dir.clear();
}

// removals is the number let through first: with 2, the third removal in the folder kills the
// process before it takes place.
void die_at_removal_in(const std::filesystem::path& dir, std::size_t removals) {
    std::lock_guard lock(removal_fault().mutex);
    removal_fault().dying_dir = std::filesystem::canonical(dir).string();
    removal_fault().removals_left = removals;
}

void refuse_kernel_copies(int error) {
    g_kernel_copy_error = error;
}

void allow_kernel_copies() {
    g_kernel_copy_error = 0;
}

}  // namespace halvenport::test

extern "C" ssize_t copy_file_range(int in_fd, off64_t* in_offset, int out_fd, off64_t* out_offset, size_t length,
                                   unsigned int flags) {
    using namespace halvenport::test;
    // Fails before anything is copied, with errno set as a real refusal would leave it.
    if (const int error = g_kernel_copy_error.load(); error != 0) {
        errno = error;
        return -1;
    }
    static auto* real = next_definition<ssize_t(int, off64_t*, int, off64_t*, size_t, unsigned int)>("copy_file_range");
    return real(in_fd, in_offset, out_fd, out_offset, length, flags);
}

extern "C" int unlinkat(int dir_fd, const char* name, int flags) {
    using namespace halvenport::test;
    {
        std::lock_guard lock(removal_fault().mutex);
        RemovalFault& fault = removal_fault();
        // With no fault set the path isn't looked up at all.
        if (!fault.dir.empty() || !fault.dying_dir.empty()) {
            const std::string path = path_at(dir_fd, name);
            // The count goes down only for paths inside the folder. SIGKILL can't be caught, so no
            // destructor or exit handler tidies up and the files stay as a crash would leave them.
            if (inside(path, fault.dying_dir) && fault.removals_left-- == 0) ::raise(SIGKILL);
            if (inside(path, fault.dir)) {
                errno = fault.error;
                return -1;
            }
        }
    }
    static auto* real = next_definition<int(int, const char*, int)>("unlinkat");
    return real(dir_fd, name, flags);
}

extern "C" int accept4(int fd, sockaddr* address, socklen_t* length, int flags) {
    using namespace halvenport::test;
    // The test for a negative descriptor keeps an accept on -1 from matching the "no fault" value.
    if (fd >= 0 && fd == g_failing_fd.load()) {
        // Stored before the count goes up, so a test that has seen the count change can read the
        // thread.
        g_failed_thread = static_cast<pid_t>(gettid());
        ++g_failed_accepts;
        errno = g_failing_error.load();
        return -1;
    }
    static auto* real = next_definition<int(int, sockaddr*, socklen_t*, int)>("accept4");
    return real(fd, address, length, flags);
}

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result) {
    using namespace halvenport::test;
    if (node != nullptr) {
        std::unique_lock lock(stall().mutex);
        if (!stall().host.empty() && stall().host == node) {
            if (stall().stalling) ++stall().stalled;
            // The wait gives up the mutex, so other lookups and the test's own calls go on
            // meanwhile. Once released it returns at once.
            stall().released.wait(lock, [] { return !stall().stalling; });
            // The chosen host never reaches the real resolver, so the outcome doesn't depend on
            // the network.
            return EAI_NONAME;
        }
    }
    static auto* real = next_definition<int(const char*, const char*, const addrinfo*, addrinfo**)>("getaddrinfo");
    return real(node, service, hints, result);
}
