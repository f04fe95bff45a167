#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace halvenport::core::content {

enum class DownloadPhase { Downloading, Decompressing, Verifying };

// One progress event of the install task or of a verification.
struct DownloadProgress {
    DownloadPhase phase = DownloadPhase::Downloading;
    // 0..1: download_fraction(done_bytes, total_bytes), except that a verification counts checked files.
    float fraction = 0.0f;
    std::uint64_t network_bps = 0;
    std::uint64_t disk_bps = 0;
    std::uint64_t done_bytes = 0;
    std::uint64_t total_bytes = 0;
    std::optional<std::uint64_t> remaining_secs;
    std::uint32_t file_index = 0;  // 1-based
    std::uint32_t file_count = 0;
    std::string current_file;
    bool operator==(const DownloadProgress&) const = default;
};

// The share of a download that `done` of `total` bytes is; a download of nothing is whole.
float download_fraction(std::uint64_t done, std::uint64_t total);

// "512 B", "12 KB", "1.5 MB", "2.25 GB": 1024-based, as the download views show sizes.
std::string format_download_size(std::uint64_t bytes);
// format_download_size + "/s".
std::string format_download_rate(std::uint64_t bytes_per_second);
// "42s restantes", "3m 7s", "2h 5m".
std::string format_eta(std::uint64_t seconds);

// Turns byte counters fed from several file tasks into progress events: at most one every 100 ms,
// rates over the last 1.5 s, the remaining time from the network rate. The done bytes it reports never
// go down: bytes taken back (a transfer thrown away) are earned again before the count moves on, so the
// bar and the byte counts, both taken from that one count, never step back. Thread-safe.
class ProgressMeter {
public:
    using Clock = std::chrono::steady_clock;
    using Emit = std::function<void(const DownloadProgress&)>;

    static constexpr std::chrono::milliseconds kMinInterval{100};
    static constexpr std::chrono::milliseconds kRateWindow{1500};

    ProgressMeter(std::uint64_t total_bytes, std::uint32_t file_count, Emit emit,
                  std::function<Clock::time_point()> now = &Clock::now);

    void add_network(std::uint64_t bytes);
    void add_disk(std::uint64_t bytes);
    // Counts towards done_bytes (and the fraction) while downloading.
    void add_done(std::uint64_t bytes);
    // Takes back bytes counted for a transfer that is thrown away and fetched again.
    void undo_done(std::uint64_t bytes);
    // The reported done bytes stay at least this (what a resumed download had shown before).
    void hold_at_least(std::uint64_t bytes);
    // Marks one more file as finished (the verifying fraction counts files).
    void file_finished();
    void set_phase(DownloadPhase phase, std::uint32_t file_index, std::string current_file);

    // Emits an event unless the last one is younger than 100 ms.
    void tick();
    // Emits an event now: the last phase, which no tick shows once the transfers have ended.
    void report_now();

    DownloadProgress snapshot();

private:
    struct Sample {
        Clock::time_point at;
        std::uint64_t network;
        std::uint64_t disk;
    };
    DownloadProgress build_locked(Clock::time_point now);

    std::mutex m_mutex;
    Emit m_emit;
    std::function<Clock::time_point()> m_now;
    std::uint64_t m_total;
    std::uint32_t m_file_count;
    std::uint64_t m_network = 0;
    std::uint64_t m_disk = 0;
    std::uint64_t m_done = 0;
    // The highest done count reported (or held): what every event shows.
    std::uint64_t m_shown = 0;
    std::uint32_t m_files_finished = 0;
    DownloadPhase m_phase = DownloadPhase::Downloading;
    std::uint32_t m_file_index = 0;
    std::string m_current_file;
    std::deque<Sample> m_samples;
    std::optional<Clock::time_point> m_last_emit;
};

}  // namespace halvenport::core::content
