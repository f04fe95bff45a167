/*
 * Stands in for the C library's flushing and renaming calls in this process. Each definition
 * forwards to the next one in link order and, when that succeeded, passes the kind and a way to
 * find the path to one shared, mutex-guarded record. Nothing is noted until a test starts
 * recording; it then reads the list in the order the calls were noted, and stopping hands the list
 * over. Optional callbacks run on the calling thread right after a file-system flush or a wait, so
 * a test can look at the disk at that moment.
 */
#include "sync_calls.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <mutex>

namespace halvenport::test {
namespace {

// Every field is read and written under the mutex, since flushes may come from several threads.
struct SyncRecord {
    std::mutex mutex;
    bool recording = false;
    std::vector<SyncCall> calls;
    std::function<void(const SyncCall&)> after_flush;
    std::function<void(const SyncCall&)> after_wait;
};

SyncRecord& sync_record() {
    static auto* state = new SyncRecord();  // calls may still come from other threads at exit
    return *state;
}

// Reads the name the kernel holds for the open descriptor. A failed read gives an empty path, not
// an exception.
std::string descriptor_path(int fd) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

// Makes relative names comparable with descriptor paths and resolves links in the part that
// exists.
std::string absolute_path(const char* name) {
    std::error_code error;
    return std::filesystem::weakly_canonical(name, error).string();
}

// RTLD_NEXT skips this binary's own definition; a plain lookup would find that one again and
// recurse without end.
template <class F>
F* real_call(const char* name) {
    return reinterpret_cast<F*>(dlsym(RTLD_NEXT, name));
}

// The path comes as a function so that it is looked up only while recording.
template <class Path>
void record_sync(SyncCall::Kind kind, const Path& path, long long offset = 0, long long length = 0) {
    std::function<void(const SyncCall&)> after_call;
    SyncCall call;
    {
        std::lock_guard lock(sync_record().mutex);
        if (!sync_record().recording) return;
        call = SyncCall{kind, path(), offset, length};
        sync_record().calls.push_back(call);
        if (kind == SyncCall::Kind::FileSystemFlush) after_call = sync_record().after_flush;
        if (kind == SyncCall::Kind::Waited) after_call = sync_record().after_wait;
    }
    // Called after the lock is gone: a callback may read recorded_syncs() or flush a file itself,
    // and either would block on the mutex if it were still held.
    if (after_call) after_call(call);
}

// A call on one descriptor, forwarded to the C library's and recorded when it succeeded.
int forward_on_descriptor(int (*real)(int), int fd, SyncCall::Kind kind) {
    const int result = real(fd);
    if (result == 0) record_sync(kind, [&] { return descriptor_path(fd); });
    return result;
}

}  // namespace

void start_recording_syncs(std::function<void(const SyncCall&)> after_flush,
                           std::function<void(const SyncCall&)> after_wait) {
    // Starting again drops the earlier calls and callbacks.
    std::lock_guard lock(sync_record().mutex);
    sync_record().calls.clear();
    sync_record().after_flush = std::move(after_flush);
    sync_record().after_wait = std::move(after_wait);
    sync_record().recording = true;
}

std::vector<SyncCall> recorded_syncs() {
    std::lock_guard lock(sync_record().mutex);
    return sync_record().calls;
}

std::vector<SyncCall> stop_recording_syncs() {
    std::lock_guard lock(sync_record().mutex);
    sync_record().recording = false;
    sync_record().after_flush = nullptr;
    sync_record().after_wait = nullptr;
    return std::move(sync_record().calls);
}

}  // namespace halvenport::test

using halvenport::test::SyncCall;

extern "C" int sync_file_range(int fd, off64_t offset, off64_t length, unsigned int flags) {
    static auto* real = halvenport::test::real_call<int(int, off64_t, off64_t, unsigned int)>("sync_file_range");
    const int result = real(fd, offset, length, flags);
    if (result != 0) return result;
    auto path = [&] { return halvenport::test::descriptor_path(fd); };
    // Waiting is tested first, so a call that both writes and waits gives one Waited entry. A call
    // with neither flag is forwarded but not recorded.
    if (flags & SYNC_FILE_RANGE_WAIT_AFTER)
        halvenport::test::record_sync(SyncCall::Kind::Waited, path, offset, length);
    else if (flags & SYNC_FILE_RANGE_WRITE)
        halvenport::test::record_sync(SyncCall::Kind::Writeback, path, offset, length);
    return result;
}

extern "C" int syncfs(int fd) {
    static auto* real = halvenport::test::real_call<int(int)>("syncfs");
    return halvenport::test::forward_on_descriptor(real, fd, SyncCall::Kind::FileSystemFlush);
}

extern "C" int fsync(int fd) {
    static auto* real = halvenport::test::real_call<int(int)>("fsync");
    return halvenport::test::forward_on_descriptor(real, fd, SyncCall::Kind::FileFlush);
}

// Recorded as the same kind as fsync, so a test can't tell the two apart.
extern "C" int fdatasync(int fd) {
    static auto* real = halvenport::test::real_call<int(int)>("fdatasync");
    return halvenport::test::forward_on_descriptor(real, fd, SyncCall::Kind::FileFlush);
}

extern "C" int rename(const char* from, const char* to) {
    static auto* real = halvenport::test::real_call<int(const char*, const char*)>("rename");
    const int result = real(from, to);
    // The new name is resolved after the rename, when the file is already there.
    if (result == 0)
        halvenport::test::record_sync(SyncCall::Kind::Rename, [&] { return halvenport::test::absolute_path(to); });
    return result;
}

extern "C" int renameat(int from_dir, const char* from, int to_dir, const char* to) {
    static auto* real = halvenport::test::real_call<int(int, const char*, int, const char*)>("renameat");
    const int result = real(from_dir, from, to_dir, to);
    if (result == 0)
        halvenport::test::record_sync(SyncCall::Kind::Rename, [&] {
            // The folder descriptor counts only for a relative name: with to_dir open on /data,
            // "a.bin" is recorded as /data/a.bin.
            if (to[0] == '/' || to_dir == AT_FDCWD) return halvenport::test::absolute_path(to);
            return halvenport::test::descriptor_path(to_dir) + "/" + to;
        });
    return result;
}
