#include "core/state/config_file.hpp"

#include "base/module_logger.hpp"

#include <pthread.h>

#include <chrono>
#include <exception>
#include <system_error>

namespace halvenport::core::state {

namespace {

constexpr auto config_log = base::module_logger<"halvenport::core::config">;

// How long the writer waits for another change before it ends.
constexpr auto kWriterLinger = std::chrono::seconds(5);

void tell(const SaveDone& done, const SaveResult& result) {
    if (!done) return;
    try {
        done(result);
    } catch (const std::exception& error) {
        config_log().error("A configuration save's listener failed: {}", error.what());
    } catch (...) {
        config_log().error("A configuration save's listener failed");
    }
}

}  // namespace

ConfigFile::ConfigFile(config::LauncherConfig record, ConfigStore store) : m_shared(std::make_shared<Shared>()) {
    m_shared->record.with([&](config::LauncherConfig& held) { held = std::move(record); });
    m_shared->store = store ? std::move(store) : default_store();
}

ConfigFile::~ConfigFile() {
    stop();
}

ConfigStore ConfigFile::default_store() {
    return
        [](const config::LauncherConfig& record, secrets::Vault& vault) { return config::save_config(record, vault); };
}

config::LauncherConfig ConfigFile::copy() const {
    return read([](const config::LauncherConfig& config) { return config; });
}

void ConfigFile::change(const std::function<bool(config::LauncherConfig&)>& edit, secrets::Vault& vault,
                        SaveDone done) const {
    Shared& shared = *m_shared;
    bool write_here = false;
    bool after_stop = false;
    const bool changed = shared.record.with([&](config::LauncherConfig& record) {
        if (!edit(record)) return false;
        // Queued under the record's lock, so the queue's order is the order of the changes.
        std::lock_guard queue(shared.queue_mutex);
        if (shared.stopping || shared.stopped) {
            after_stop = true;
            return true;
        }
        if (!shared.writer_running) {
            // One that ended by itself has only its return left.
            if (shared.writer.joinable()) shared.writer.join();
            try {
                shared.writer = std::thread([held = m_shared] { held->write_pending(); });
                shared.writer_running = true;
            } catch (const std::system_error& error) {
                config_log().error("The configuration's writer thread could not start: {}", error.what());
                write_here = true;
                return true;
            }
        }
        // A change joins the changes no write has begun on yet, unless another vault keeps its secrets.
        if (shared.pending.empty() || shared.pending.back().vault != &vault) shared.pending.push_back({&vault, {}});
        shared.pending.back().done.push_back(std::move(done));
        shared.queue_changed.notify_all();
        return true;
    });
    if (!changed) {
        tell(done, {});
    } else if (after_stop) {
        // The quit's own save has the record; a job that outlived the event loop must not overwrite
        // what another launcher saved since.
        config_log().info("A configuration change made after the quit is not written");
        tell(done, std::unexpected(config::SaveError{std::make_error_code(std::errc::operation_canceled),
                                                     "the launcher is quitting"}));
    } else if (write_here) {
        tell(done, shared.write_now(vault));
    }
}

SaveResult ConfigFile::Shared::write_now(secrets::Vault& vault) {
    std::lock_guard one_at_a_time(write_mutex);
    // Copied under the write's lock: of two writes, the later one holds the later record.
    auto written = store(record.copy(), vault);
    // The message is the system's or the JSON writer's: it never quotes the record.
    if (!written) config_log().warn({{"error", written.error().message}}, "Could not write the configuration file");
    return written;
}

void ConfigFile::Shared::write_pending() {
    ::pthread_setname_np(::pthread_self(), "config-writer");
    std::unique_lock queue(queue_mutex);
    for (;;) {
        queue_changed.wait_for(queue, kWriterLinger, [&] { return !pending.empty() || stopping; });
        if (pending.empty()) {
            writer_running = false;
            return;
        }
        Pending next = std::move(pending.front());
        pending.pop_front();
        writing = true;
        queue.unlock();
        // The record as it is now: every change queued so far, and any made since.
        const SaveResult written = write_now(*next.vault);
        for (const SaveDone& done : next.done) tell(done, written);
        next = {};
        queue.lock();
        writing = false;
        queue_changed.notify_all();
    }
}

void ConfigFile::flush() const {
    Shared& shared = *m_shared;
    std::unique_lock queue(shared.queue_mutex);
    shared.queue_changed.wait(queue, [&] { return shared.pending.empty() && !shared.writing; });
}

void ConfigFile::stop() const {
    Shared& shared = *m_shared;
    std::lock_guard stopping(shared.stop_mutex);
    {
        std::lock_guard queue(shared.queue_mutex);
        if (shared.stopped) return;
        shared.stopping = true;
        shared.queue_changed.notify_all();
    }
    // The writer ends once its queue is empty. Let go on the writer's own thread, the file cannot wait
    // for it: the thread finishes the queue on the state it shares.
    if (shared.writer.joinable()) {
        if (shared.writer.get_id() == std::this_thread::get_id())
            shared.writer.detach();
        else
            shared.writer.join();
    }
    std::lock_guard queue(shared.queue_mutex);
    shared.stopped = true;
}

}  // namespace halvenport::core::state
