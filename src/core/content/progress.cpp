#include "core/content/progress.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace halvenport::core::content {

float download_fraction(std::uint64_t done, std::uint64_t total) {
    if (total == 0) return 1.0f;
    return static_cast<float>(static_cast<double>(std::min(done, total)) / static_cast<double>(total));
}

std::string format_download_size(std::uint64_t bytes) {
    constexpr double kKiB = 1024.0;
    constexpr double kMiB = kKiB * 1024.0;
    constexpr double kGiB = kMiB * 1024.0;
    auto value = static_cast<double>(bytes);
    if (bytes < 1024) return fmt::format("{} B", bytes);
    if (value < kMiB) return fmt::format("{:.0f} KB", value / kKiB);
    if (value < kGiB) return fmt::format("{:.1f} MB", value / kMiB);
    return fmt::format("{:.2f} GB", value / kGiB);
}

std::string format_download_rate(std::uint64_t bytes_per_second) {
    return format_download_size(bytes_per_second) + "/s";
}

std::string format_eta(std::uint64_t seconds) {
    if (seconds < 60) return fmt::format("{}s restantes", seconds);
    if (seconds < 3600) return fmt::format("{}m {}s", seconds / 60, seconds % 60);
    return fmt::format("{}h {}m", seconds / 3600, seconds % 3600 / 60);
}

ProgressMeter::ProgressMeter(std::uint64_t total_bytes, std::uint32_t file_count, Emit emit,
                             std::function<Clock::time_point()> now)
    : m_emit(std::move(emit)), m_now(std::move(now)), m_total(total_bytes), m_file_count(file_count) {
    m_samples.push_back({m_now(), 0, 0});
}

void ProgressMeter::add_network(std::uint64_t bytes) {
    std::lock_guard lock(m_mutex);
    m_network += bytes;
}

void ProgressMeter::add_disk(std::uint64_t bytes) {
    std::lock_guard lock(m_mutex);
    m_disk += bytes;
}

void ProgressMeter::add_done(std::uint64_t bytes) {
    std::lock_guard lock(m_mutex);
    m_done = std::min(m_total, m_done + bytes);
}

void ProgressMeter::undo_done(std::uint64_t bytes) {
    std::lock_guard lock(m_mutex);
    m_done -= std::min(m_done, bytes);
}

void ProgressMeter::hold_at_least(std::uint64_t bytes) {
    std::lock_guard lock(m_mutex);
    m_shown = std::max(m_shown, std::min(m_total, bytes));
}

void ProgressMeter::file_finished() {
    std::lock_guard lock(m_mutex);
    m_files_finished = std::min(m_file_count, m_files_finished + 1);
}

void ProgressMeter::set_phase(DownloadPhase phase, std::uint32_t file_index, std::string current_file) {
    std::lock_guard lock(m_mutex);
    m_phase = phase;
    m_file_index = file_index;
    m_current_file = std::move(current_file);
}

DownloadProgress ProgressMeter::build_locked(Clock::time_point now) {
    // Keep one sample at or before the window's start, so the span covers the whole window.
    while (m_samples.size() > 1 && m_samples[1].at <= now - kRateWindow) m_samples.pop_front();
    const Sample& oldest = m_samples.front();
    auto span = std::chrono::duration<double>(now - oldest.at).count();
    DownloadProgress event;
    event.phase = m_phase;
    if (span > 0.0) {
        event.network_bps = static_cast<std::uint64_t>(static_cast<double>(m_network - oldest.network) / span);
        event.disk_bps = static_cast<std::uint64_t>(static_cast<double>(m_disk - oldest.disk) / span);
    }
    m_shown = std::max(m_shown, m_done);
    event.done_bytes = m_shown;
    event.total_bytes = m_total;
    if (m_phase == DownloadPhase::Verifying) {
        event.fraction =
            m_file_count == 0 ? 1.0f : static_cast<float>(m_files_finished) / static_cast<float>(m_file_count);
    } else {
        event.fraction = download_fraction(m_shown, m_total);
    }
    if (event.network_bps > 0) event.remaining_secs = (m_total - m_shown) / event.network_bps;
    event.file_index = m_file_index;
    event.file_count = m_file_count;
    event.current_file = m_current_file;
    m_samples.push_back({now, m_network, m_disk});
    return event;
}

void ProgressMeter::report_now() {
    std::lock_guard lock(m_mutex);
    const auto now = m_now();
    m_last_emit = now;
    auto event = build_locked(now);
    if (m_emit) m_emit(event);
}

void ProgressMeter::tick() {
    std::lock_guard lock(m_mutex);
    auto now = m_now();
    if (m_last_emit && now - *m_last_emit < kMinInterval) return;
    m_last_emit = now;
    auto event = build_locked(now);
    if (m_emit) m_emit(event);
}

DownloadProgress ProgressMeter::snapshot() {
    std::lock_guard lock(m_mutex);
    return build_locked(m_now());
}

}  // namespace halvenport::core::content
