#pragma once

#include "api/records/catalog.hpp"
#include "core/state/listeners.hpp"

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace halvenport::core::state {

// Where a profile keeps the last catalogue read: beside its configuration file ("<config file>.catalog"),
// so two profiles in one folder keep apart.
std::filesystem::path catalogue_kept_beside(const std::filesystem::path& config_path);

// The games of the catalogue kept at `path`, or none when there is none or it does not read (said in the
// log: the start then goes on with the built-in one).
std::optional<std::vector<api::GameEntry>> read_kept_catalogue(const std::filesystem::path& path);

// The games the launcher knows: at start the last catalogue read (kept on disk) or the built-in two, then
// each "catalog.json" that reads. The catalogue refresh is its one writer; everybody else reads a copy or
// hears of each change. Safe from any thread.
class Catalogue {
public:
    // Called after each replacement, on the thread that made it, in the order the listeners came. A
    // listener must return at once: one that touches a page posts its work to the UI thread.
    using Listener = std::function<void()>;

    using Subscription = core::state::Subscription;

    // `kept_at`, when given, is where keep() writes the list.
    explicit Catalogue(std::vector<api::GameEntry> games = {}, std::filesystem::path kept_at = {});
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // A copy of the game with this id, or none.
    std::optional<api::GameEntry> find(std::string_view id) const;
    // A copy of the whole list, in the catalogue's order.
    std::vector<api::GameEntry> games() const;

    // The list becomes `games`; then every listener hears of it.
    void replace(std::vector<api::GameEntry> games);

    // Writes the list as it is now, whole, to the file given at construction (nothing without one), so the
    // next start knows these games without the server. Blocks on the disk: call it off the UI thread. Two
    // calls never interleave, and the file holds the list of the later one.
    std::expected<void, std::error_code> keep() const;

    // Subscribes `listener` to every replacement from now on.
    [[nodiscard]] Subscription on_change(Listener listener) const;

private:
    mutable std::mutex m_mutex;
    std::vector<api::GameEntry> m_games;
    const std::filesystem::path m_kept_at;
    mutable std::mutex m_keep_mutex;

    std::shared_ptr<Listeners<>> m_listeners = Listeners<>::make();
};

// A game as the user knows it: its title where `catalogue` names it, else its id (a game no catalogue names
// any more still shows as something); empty for no game. Without a catalogue every game shows its id.
std::string game_title(const Catalogue* catalogue, std::string_view game_id);

// The catalogue a start begins with: the one kept at `kept_at` when it reads, else the built-in one; its
// keep() writes to `kept_at`.
std::shared_ptr<Catalogue> catalogue_at_start(const std::filesystem::path& kept_at);

}  // namespace halvenport::core::state
