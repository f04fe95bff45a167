#pragma once

// A configuration store that stands for a disk busy with another program's writes: while the test holds
// it, each write waits in it until the test lets it go. A write that goes through is the real one
// (config::save_config), unless the test made the disk fail.
//
//   HeldDisk disk;
//   auto file = std::make_shared<const ConfigFile>(record, disk.store());
//   disk.hold();
//   writer.change(edit);            // returns at once
//   ASSERT_TRUE(disk.wait_until_a_write_waits());
//   disk.release();

#include "core/state/config_file.hpp"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace halvenport::test {

class HeldDisk {
public:
    HeldDisk() = default;
    HeldDisk(const HeldDisk&) = delete;
    HeldDisk& operator=(const HeldDisk&) = delete;
    // A write still held goes through: a file stopping after the test must not wait for ever.
    ~HeldDisk() { release(); }

    core::state::ConfigStore store() const {
        return [state = m_state](const core::state::config::LauncherConfig& record,
                                 core::state::secrets::Vault& vault) -> core::state::SaveResult {
            std::unique_lock lock(state->mutex);
            ++state->waiting;
            state->changed.notify_all();
            // Bounded, so a test that forgets to let go fails instead of hanging.
            state->changed.wait_for(lock, std::chrono::minutes(2), [&] { return !state->held; });
            --state->waiting;
            std::optional<core::state::config::SaveError> failure = state->failure;
            lock.unlock();
            auto written = failure ? core::state::SaveResult(std::unexpected(*failure))
                                   : core::state::config::save_config(record, vault);
            lock.lock();
            state->written.push_back(record);
            state->vaults.push_back(&vault);
            state->changed.notify_all();
            return written;
        };
    }

    // Writes from now on wait until release().
    void hold() {
        std::lock_guard lock(m_state->mutex);
        m_state->held = true;
    }
    void release() {
        std::lock_guard lock(m_state->mutex);
        m_state->held = false;
        m_state->changed.notify_all();
    }
    // Every write from now on fails with `error`, without touching the disk; none again works.
    void fail_with(std::optional<core::state::config::SaveError> error) {
        std::lock_guard lock(m_state->mutex);
        m_state->failure = std::move(error);
    }

    // True once a write waits in the held disk.
    bool wait_until_a_write_waits(std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, limit, [&] { return m_state->waiting > 0; });
    }
    // True while a write waits in the held disk now.
    bool a_write_waits() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->waiting > 0;
    }
    // True once `count` writes have gone through.
    bool wait_for_writes(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(m_state->mutex);
        return m_state->changed.wait_for(lock, limit, [&] { return m_state->written.size() >= count; });
    }
    // The records the writes that went through were given, in order.
    std::vector<core::state::config::LauncherConfig> written() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->written;
    }
    // The vault each of those writes was given.
    std::vector<const core::state::secrets::Vault*> vaults() const {
        std::lock_guard lock(m_state->mutex);
        return m_state->vaults;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        int waiting = 0;
        std::optional<core::state::config::SaveError> failure;
        std::vector<core::state::config::LauncherConfig> written;
        std::vector<const core::state::secrets::Vault*> vaults;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace halvenport::test
