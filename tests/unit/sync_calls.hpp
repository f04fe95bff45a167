#pragma once

// The calls of this test binary that take files to the disk, recorded by its own definitions of
// sync_file_range, syncfs, fsync, fdatasync and rename (they take precedence over the C library's and
// forward every call to it), so a test sees in which order an install made its files durable.

#include <functional>
#include <string>
#include <vector>

namespace halvenport::test {

struct SyncCall {
    enum class Kind {
        Writeback,        // sync_file_range started writing a file's bytes
        Waited,           // sync_file_range returned once a range of a file was on the disk
        FileSystemFlush,  // syncfs
        FileFlush,        // fsync or fdatasync
        Rename,
    };
    Kind kind = Kind::Writeback;
    // The file or folder the call was given (as its descriptor names it); for a rename, the new name.
    std::string path;
    // For sync_file_range: the range it was given (length 0: to the end of the file).
    long long offset = 0;
    long long length = 0;
};

// From now on every such call is recorded, after it returned; `after_flush` (optional) is then called
// with each file-system flush, and `after_wait` (optional) with each wait of sync_file_range for the disk,
// on the thread that made it.
void start_recording_syncs(std::function<void(const SyncCall&)> after_flush = {},
                           std::function<void(const SyncCall&)> after_wait = {});
// The calls recorded so far, in order.
std::vector<SyncCall> recorded_syncs();
// Stops recording; returns what was recorded.
std::vector<SyncCall> stop_recording_syncs();

}  // namespace halvenport::test
