// The launcher's own temporary files after a kill -9: a down-sync and a backup cut short in a process of
// their own, then a session whose rule takes every file (`*`): nothing of the launcher's reaches the server
// or stays on the disk, and no piece of a backup is ever found under the save's own name.
#include "cloud_sync_fixture.hpp"

#include "build_paths.hpp"
#include "poll.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

extern char** environ;

namespace halvenport::core::content::cloud_sync {
namespace {

using namespace fixture;
using namespace std::chrono_literals;

constexpr std::string_view kEveryFile = R"([{"os":"linux","root":"home","path":"saves","pattern":"*"}])";

std::vector<fs::path> files_below(const fs::path& dir) {
    std::vector<fs::path> found;
    if (!fs::exists(dir)) return found;
    for (const auto& entry : fs::recursive_directory_iterator(dir))
        if (!entry.is_directory()) found.push_back(entry.path());
    return found;
}

std::uintmax_t largest_temporary_below(const fs::path& dir) {
    std::uintmax_t largest = 0;
    for (const auto& file : files_below(dir)) {
        if (is_temporary_download_name(file.filename().string())) largest = std::max(largest, fs::file_size(file));
    }
    return largest;
}

class CloudKilled : public CloudSyncLoopback {
protected:
    // Runs the download in a child process until `torn` holds, then kills it with SIGKILL.
    void download_killed_when(const Computer& computer, const std::function<bool()>& torn) {
        const std::vector<std::string> args{
            test::build::cloud_child_exe, backend.base_url(), std::string(kToken),
            std::string(kGame),           computer.user,      computer.dir.path().string()};
        std::vector<char*> argv;
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        pid_t child = 0;
        ASSERT_EQ(::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        const bool reached = test::poll_until(torn, 60s);
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(reached) << "the transfer never got that far";
        ASSERT_TRUE(WIFSIGNALED(status));
    }

    // A session with a rule that takes every file: the down-sync before the game, the upload after it.
    void session_taking_every_file(const Computer& computer) {
        cloud.set_rules(std::string(kEveryFile));
        auto down = download(computer);
        ASSERT_TRUE(down.has_value()) << down.error().detailed();
        auto up = upload(computer);
        ASSERT_TRUE(up.has_value()) << up.error().detailed();
    }

    void expect_nothing_of_the_launchers(const Computer& computer) {
        for (const auto& [path, file] : cloud.files())
            EXPECT_FALSE(is_temporary_download_name(fs::path(path).filename().string())) << path;
        for (const auto& file : files_below(computer.saves()))
            EXPECT_FALSE(is_temporary_download_name(file.filename().string())) << file;
        for (const auto& file : files_below(computer.data() / "cloud-backups"))
            EXPECT_FALSE(is_temporary_download_name(file.filename().string())) << file;
    }

    const std::string big = std::string(6 << 20, 'n');
};

TEST_F(CloudKilled, ADownSyncKilledMidTransferLeavesNothingThatGoesUp) {
    Computer a;
    write_text(a.saves() / "m.sav", "old progress");
    save_cloud_sync_state(a.target(), {{"0/m.sav", digest("old progress")}});
    cloud.put_file("0/m.sav", big);
    cloud.stall_downloads_of("0/m.sav", 1 << 20);
    ASSERT_NO_FATAL_FAILURE(download_killed_when(a, [&] { return largest_temporary_below(a.saves()) >= (1u << 20); }));
    ASSERT_TRUE(fs::exists(a.saves() / "m.orvek-cloud-tmp")) << "the kill left the torn download";
    EXPECT_EQ(read_text(a.saves() / "m.sav"), "old progress");

    // The game's end comes before any down-sync (an offline start): the torn piece is not taken for a save.
    cloud.set_rules(std::string(kEveryFile));
    auto up = upload(a);
    ASSERT_TRUE(up.has_value()) << up.error().detailed();
    EXPECT_FALSE(cloud.file("0/m.orvek-cloud-tmp"));

    cloud.clear_download_faults();
    ASSERT_NO_FATAL_FAILURE(session_taking_every_file(a));
    expect_nothing_of_the_launchers(a);
    EXPECT_FALSE(fs::exists(a.saves() / "m.orvek-cloud-tmp"));
    EXPECT_EQ(digest(read_text(a.saves() / "m.sav")), digest(big));
    EXPECT_EQ(cloud.files().size(), 1u);
}

TEST_F(CloudKilled, ABackupKilledMidCopyIsNeverFoundUnderTheSavesName) {
    Computer a;
    // Changed on both sides, this computer's copy newer: the server's is copied to the backup folder.
    write_text(a.saves() / "m.sav", "my progress");
    set_mtime(a.saves() / "m.sav", std::chrono::sys_seconds(1900000000s));
    save_cloud_sync_state(a.target(), {{"0/m.sav", digest("synced")}});
    cloud.put_file("0/m.sav", big, "2024-01-01T00:00:00Z");
    cloud.stall_downloads_of("0/m.sav", 1 << 20);
    const fs::path backups = a.data() / "cloud-backups";
    ASSERT_NO_FATAL_FAILURE(download_killed_when(a, [&] {
        for (const auto& file : files_below(backups))
            if (fs::file_size(file) >= (1u << 20)) return true;
        return false;
    }));
    for (const auto& file : files_below(backups))
        EXPECT_TRUE(is_temporary_download_name(file.filename().string())) << file << " holds a torn backup";

    cloud.clear_download_faults();
    ASSERT_NO_FATAL_FAILURE(session_taking_every_file(a));
    expect_nothing_of_the_launchers(a);
    // One whole backup of the server's copy, and nothing else in the backup folder.
    const auto kept = files_below(backups);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept.front().filename(), "m.sav");
    EXPECT_EQ(digest(read_text(kept.front())), digest(big));
    EXPECT_EQ(read_text(a.saves() / "m.sav"), "my progress");
    EXPECT_EQ(cloud.file("0/m.sav")->bytes, "my progress");
}

}  // namespace
}  // namespace halvenport::core::content::cloud_sync
