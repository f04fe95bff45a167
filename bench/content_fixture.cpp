/*
 * Builds test games, publishes and installs them, and times common tools on the same data for
 * comparison. A benchmark writes files into a scratch folder, publishes them in a child process,
 * serves the store from a BackendProcess and passes its address to install_game. The timing
 * helpers prepare their inputs before starting the clock and clean up after stopping it. Most
 * failures are thrown as runtime_error, so a broken step ends the run instead of yielding a
 * number.
 */
#include "content_fixture.hpp"

#include "api/client_factory.hpp"
#include "core/content/installer.hpp"
#include "dev_signing_key.hpp"
#include "fake_backend.hpp"
#include "run_task.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace halvenport::bench {

// The path depends on the name alone, so benchmarks that may run at the same time need different
// names. Whatever an earlier run left there is deleted.
fs::path scratch_dir(std::string_view name) {
    auto dir = fs::temp_directory_path() / ("halvenport-bench-" + std::string(name));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Publishing in a forked child keeps its memory out of this process's figures, which memory_use
// reads. The child leaves through _exit, so it neither runs the parent's exit handlers nor writes
// out its buffered output a second time. An exception can't cross the process boundary and becomes
// exit code 1.
test::Publication publish_in_child(const fs::path& source, const fs::path& store, const test::PublishOptions& options) {
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        try {
            test::publish_directory(source, store, options);
            ::_exit(0);
        } catch (...) {
            ::_exit(1);
        }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The exit code has a meaning only if the child exited by itself, so that is tested first; a
    // child killed by a signal counts as a failure too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("publishing failed");
    // The manifest is small: read it back as the publisher wrote it.
    test::Publication publication;
    // Paths are relative to the store: game "g" in version "1.0" gives "g/1.0/manifest.json", with
    // its signature beside it as "g/1.0/manifest.json.sig".
    publication.manifest_object = options.game_id + "/" + options.version + "/manifest.json";
    publication.signature_object = publication.manifest_object + ".sig";
    publication.manifest_bytes = test::read_file_bytes(store / publication.manifest_object);
    publication.signature = test::read_file_bytes(store / publication.signature_object);
    // The parsed manifest is taken from the same acceptance step install_game uses, so a
    // publication that step would reject fails here, before anything is measured.
    auto accepted = core::content::accept_manifest(options.game_id, "", publication.manifest_bytes,
                                                   publication.signature, test::dev_public_key(), "0.3.19");
    if (!accepted) throw std::runtime_error("published manifest rejected: " + accepted.error().detail);
    publication.manifest = accepted->manifest;
    return publication;
}

// Runs the backend in a process of its own, so its memory and threads don't count as the
// installer's. The child builds and sets up the backend, then sends its port through the pipe; the
// constructor returns once the port is read, when the setup is done.
BackendProcess::BackendProcess(const testing::FakeBackend::Options& options, const Setup& setup) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    m_pid = ::fork();
    if (m_pid < 0) throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        ::close(fds[0]);
        // Created after the fork, because threads started before it would not exist in the child.
        testing::FakeBackend backend(options);
        setup(backend);
        std::uint16_t port = backend.port();
        (void)::write(fds[1], &port, sizeof port);
        ::close(fds[1]);
        // The child never leaves this constructor; it sleeps here while the backend serves, until
        // the destructor's signal ends it.
        for (;;) ::pause();
    }
    ::close(fds[1]);
    // The parent has closed its own write end, so if the child dies early the read ends with 0
    // bytes instead of blocking. The port's two bytes are written at once and arrive together.
    if (::read(fds[0], &m_port, sizeof m_port) != sizeof m_port) throw std::runtime_error("backend did not start");
    ::close(fds[0]);
}

BackendProcess::BackendProcess(const fs::path& store, std::chrono::milliseconds reply_delay)
    // A content server answers many requests at once; one serving thread would pace the small files.
    : BackendProcess(testing::FakeBackend::Options{.threads = 4, .reply_delay = reply_delay},
                     [&store](testing::FakeBackend& backend) { test::serve_store(backend, store, "/cdn/"); }) {}

BackendProcess::~BackendProcess() {
    // The test matters because kill with 0 or -1 would signal a whole group of processes. The wait
    // afterwards collects the child, so no zombie is left.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

// Holds no path: the store is served below /cdn/, and install_game adds that part itself.
std::string BackendProcess::base_url() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

MemoryUse memory_use() {
    std::ifstream status("/proc/self/status");
    MemoryUse use;
    std::string line;
    while (std::getline(status, line)) {
        std::istringstream fields(line);
        std::string key;
        std::uint64_t kib = 0;
        // A line such as "VmRSS:  1234 kB" gives the key "VmRSS:" and 1234, stored as 1234 x 1024
        // = 1,263,616 bytes. Lines without a number leave `kib` at 0, and their keys are not
        // looked at.
        fields >> key >> kib;
        if (key == "VmRSS:") use.rss = kib * 1024;
        if (key == "VmHWM:") use.peak = kib * 1024;
    }
    return use;
}

// On Linux, writing 5 to clear_refs sets the peak (VmHWM) back to the current resident size.
// Called before a measured step, it makes the next peak from memory_use belong to what came after.
void reset_peak_memory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Follows the installer's path: accept the signed manifest, compare it with what is on the disk,
// then install what is pending. It serves a first install and an update alike, depending on what
// `library` already holds.
core::content::InstallOutcome install_game(base::Runtime& runtime, const test::Publication& publication,
                                           const fs::path& library, const std::string& base_url) {
    auto accepted = core::content::accept_manifest(publication.manifest.game_id, "", publication.manifest_bytes,
                                                   publication.signature, test::dev_public_key(), "0.3.19");
    if (!accepted) throw std::runtime_error("manifest rejected");
    auto layout = *core::content::InstallLayout::make(library, publication.manifest.game_id);
    auto marker = core::content::read_installed_marker(layout.game_dir());
    // Without a marker no installed version is passed on. The quick check only finds what needs
    // work; its pending list becomes the job below.
    auto check = core::content::check_local_files(accepted->manifest, layout,
                                                  marker ? std::optional(marker->version) : std::nullopt,
                                                  core::content::CheckDepth::Quick, nullptr, nullptr, 4);
    if (!check) throw std::runtime_error("check failed");
    core::content::InstallContext context{&runtime,
                                          api::new_downloader(),
                                          api::new_patcher_http_client(),
                                          std::make_shared<core::content::PlainObjectLocator>(base_url + "/cdn"),
                                          {},
                                          4};
    // `accepted` is moved from here, so the check, which reads its manifest, has to come before.
    core::content::InstallJob job{layout, std::move(*accepted), check->pending, std::nullopt};
    return testing::run_task(runtime, core::content::run_install(std::move(job), std::move(context)));
}

double sha256sum_seconds(const std::vector<fs::path>& files) {
    // One sha256sum process over every file, as a user would run it; arguments go through a file list.
    auto list = fs::temp_directory_path() / "halvenport-bench-sha256sum.list";
    {
        std::ofstream out(list, std::ios::binary);
        // A zero byte ends each name, matching xargs -0, so spaces, quotes and line breaks in
        // paths do no harm. The block closes the stream, which puts the list on the disk before
        // xargs opens it.
        for (const auto& file : files) out << file.string() << '\0';
    }
    auto start = std::chrono::steady_clock::now();
    std::string command = "xargs -0 -a '" + list.string() + "' sha256sum > /dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("sha256sum failed");
    double seconds = seconds_since(start);
    fs::remove(list);
    return seconds;
}

double tar_extract_seconds(const fs::path& tarball, const fs::path& target) {
    // Reading the whole tarball first brings it into the page cache, so the timed part measures
    // extraction more than reading the disk.
    if (std::system(("cat '" + tarball.string() + "' > /dev/null").c_str()) != 0)
        throw std::runtime_error("cannot read " + tarball.string());
    fs::remove_all(target);
    fs::create_directories(target);
    auto start = std::chrono::steady_clock::now();
    std::string command = "tar -x -f '" + tarball.string() + "' -C '" + target.string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("tar -x failed");
    double seconds = seconds_since(start);
    fs::remove_all(target);
    return seconds;
}

double zstd_decompress_seconds(const std::vector<fs::path>& objects) {
    auto list = fs::temp_directory_path() / "halvenport-bench-zstd.list";
    {
        std::ofstream out(list, std::ios::binary);
        for (const auto& object : objects) out << object.string() << '\0';
    }
    auto start = std::chrono::steady_clock::now();
    // The output goes to /dev/null, so the time covers reading and decompressing but no file
    // writes; zstd_write_flush_seconds includes those.
    std::string command = "xargs -0 -a '" + list.string() + "' zstd -d -q -c > /dev/null";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("zstd -d failed");
    double seconds = seconds_since(start);
    fs::remove(list);
    return seconds;
}

// A plain copy in one thread, one file after another in blocks of 1 MiB. Nothing is flushed, so
// the time ends when the kernel has taken the data, not when it is on the disk.
double write_copies_seconds(const std::vector<fs::path>& files, const fs::path& target) {
    fs::remove_all(target);
    fs::create_directories(target);
    std::vector<char> buffer(1 << 20);
    auto start = std::chrono::steady_clock::now();
    std::size_t n = 0;
    for (const auto& file : files) {
        int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        // Numbered names keep files apart that share a name in different folders, since all copies
        // land in one. O_EXCL can then insist on new files in the freshly emptied folder.
        auto name = target / ("copy" + std::to_string(n++));
        int out = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (in < 0 || out < 0) throw std::runtime_error("cannot copy " + file.string());
        for (;;) {
            ssize_t got = ::read(in, buffer.data(), buffer.size());
            if (got < 0) throw std::runtime_error("cannot read " + file.string());
            if (got == 0) break;
            // A short write counts as a failure as well, so a full disk can't pass for a fast
            // copy.
            if (::write(out, buffer.data(), static_cast<std::size_t>(got)) != got)
                throw std::runtime_error("cannot write " + name.string());
        }
        ::close(in);
        ::close(out);
    }
    double seconds = seconds_since(start);
    fs::remove_all(target);
    return seconds;
}

double zstd_write_flush_seconds(const std::vector<fs::path>& objects, const fs::path& target) {
    // zstd takes only names it knows as compressed: each object is named through a link ending in .zst.
    const fs::path links = target / "objects";
    const fs::path out = target / "out";
    fs::remove_all(target);
    fs::create_directories(links);
    fs::create_directories(out);
    auto list = fs::temp_directory_path() / "halvenport-bench-zstd-write.list";
    {
        std::ofstream names(list, std::ios::binary);
        std::size_t n = 0;
        for (const auto& object : objects) {
            // The number also keeps the results apart: object0.zst and object1.zst become object0
            // and object1 in the one flat output folder.
            auto link = links / ("object" + std::to_string(n++) + ".zst");
            // A relative target would be resolved from the links folder, so the objects must be
            // given by absolute paths.
            fs::create_symlink(object, link);
            names << link.string() << '\0';
        }
    }
    // Nothing of an earlier run is left to flush in the timed one.
    if (std::system(("sync -f '" + target.string() + "'").c_str()) != 0) throw std::runtime_error("sync failed");
    auto start = std::chrono::steady_clock::now();
    // The sync lies inside the timed command, so the data's way to the disk counts, and && runs it
    // only if zstd succeeded. Without -f zstd would pass over the symbolic links.
    std::string command = "xargs -0 -a '" + list.string() + "' zstd -d -q -f --output-dir-flat '" + out.string() +
                          "' && sync -f '" + out.string() + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("zstd -d to files failed");
    double seconds = seconds_since(start);
    fs::remove(list);
    fs::remove_all(target);
    return seconds;
}

// Drops the installed files from the page cache, then hashes them again, so that the check reads
// what the disk holds. The kernel drops only pages already written back, so the install must have
// been flushed before.
bool verified_from_disk(const test::Publication& publication, const fs::path& library) {
    auto layout = *core::content::InstallLayout::make(library, publication.manifest.game_id);
    for (const auto& file : regular_files_below(layout.game_dir())) {
        int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    auto check = core::content::check_local_files(publication.manifest, layout, std::nullopt,
                                                  core::content::CheckDepth::Deep, nullptr, nullptr, 4);
    // False both when the check itself fails and when a file differs.
    return check && check->pending.empty();
}

std::vector<fs::path> zstd_objects(const test::Publication& publication, const fs::path& store) {
    std::vector<fs::path> objects;
    // A pack (frames of many files one after another) is one object, named by each of its files.
    std::set<std::string> seen;
    for (const auto& file : publication.manifest.files) {
        // The insertion succeeds only the first time an object is seen: three files in one pack
        // give one path. Files that are not stored as zstd are passed over before they reach the
        // set.
        if (file.zstd() && seen.insert(file.object).second) objects.push_back(store / file.object);
    }
    return objects;
}

std::string machine_load() {
    std::string one, five, fifteen;
    // The first three fields are the load averages over 1, 5 and 15 minutes. They are kept as text
    // and give, for example, "8 cores, load 0.52 0.40 0.31".
    std::ifstream("/proc/loadavg") >> one >> five >> fifteen;
    return std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)) + " cores, load " + one + " " + five + " " + fifteen;
}

unsigned thread_count() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // "Threads:" has 8 characters, and stoul skips the tab after it, so "Threads:\t12" gives
        // 12. The function returns 0 if the line isn't found.
        if (line.starts_with("Threads:")) return static_cast<unsigned>(std::stoul(line.substr(8)));
    }
    return 0;
}

// Gives the smallest, middle and largest value; the list is taken by value, so the caller's order
// stays. For an even count the upper of the two middle values is used: 4, 1, 3, 2 gives 1, 3 and
// 4.
Spread spread(std::vector<double> values) {
    if (values.empty()) return {};
    std::ranges::sort(values);
    return Spread{values.front(), values[values.size() / 2], values.back()};
}

std::vector<fs::path> regular_files_below(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        auto name = entry.path().filename().string();
        // Files whose names start with .halvenport_ are left out, so they count neither in sizes
        // nor in timings. Only the file's own name is tested, not its folders, and the order of
        // the result is whatever the file system gives.
        if (entry.is_regular_file() && !name.starts_with(".halvenport_")) files.push_back(entry.path());
    }
    return files;
}

std::uint64_t total_size(const std::vector<fs::path>& files) {
    std::uint64_t total = 0;
    for (const auto& file : files) total += fs::file_size(file);
    return total;
}

// The steady clock doesn't jump when the system time is set, so the difference can't turn
// negative.
double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Lays out a few large packs and many 4 KiB assets. Assets are dealt out in turn: with 16 folders,
// asset 17 goes to assets/1. `folders` must not be 0 when there are assets, as it is the divisor.
void write_packs_and_assets(const fs::path& source, int packs, std::uint64_t pack_bytes, int assets, int folders) {
    for (int i = 0; i < packs; ++i)
        test::write_synthetic_file(source / "data" / ("pack" + std::to_string(i) + ".pak"), pack_bytes, i, true);
    for (int i = 0; i < assets; ++i)
        test::write_synthetic_file(
            source / "assets" / std::to_string(i % folders) / ("asset" + std::to_string(i) + ".bin"), 4096, 100 + i,
            true);
}

// A threshold of 1 compresses every file that isn't empty, while the largest 64-bit value is never
// reached, so no file is cut into chunks.
test::PublishOptions whole_zstd_objects() {
    test::PublishOptions options;
    options.zstd_from = 1;
    options.chunks_from = ~0ull;
    return options;
}

}  // namespace halvenport::bench
