/*
 * Holds the list of games in memory, with a copy on disk for the next start. catalogue_at_start
 * loads that copy or falls back to the built-in list, replace swaps in a new list and tells the
 * listeners, and keep writes the current one out. Replacing does not save, so a caller that wants
 * the new list kept must call keep as well. One mutex guards the list and another puts the writes
 * in sequence.
 */
#include "core/state/catalogue.hpp"

#include "base/atomic_file.hpp"
#include "base/module_logger.hpp"
#include "json/json.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>

namespace halvenport::core::state {

namespace fs = std::filesystem;

namespace {

constexpr auto catalogue_log = base::module_logger<"halvenport::core::state::catalogue">;

// Far above any catalogue the studio publishes; a larger file is not one of ours.
constexpr std::uintmax_t kMaxKeptCatalogueBytes = 16u << 20;

}  // namespace

fs::path catalogue_kept_beside(const fs::path& config_path) {
    fs::path path = config_path;
    // Appends to the file name without a separator: "config.json" becomes "config.json.catalog",
    // in the same directory.
    path += ".catalog";
    return path;
}

std::optional<std::vector<api::GameEntry>> read_kept_catalogue(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    if (error) {
        // A missing file is normal and stays silent; other errors are logged. Either way the
        // caller just gets no list.
        if (error != std::errc::no_such_file_or_directory)
            catalogue_log().warn("The kept catalogue {} cannot be read: {}", path.string(), error.message());
        return std::nullopt;
    }
    if (size > kMaxKeptCatalogueBytes) {
        catalogue_log().warn("The kept catalogue {} is too large ({} bytes); not read", path.string(), size);
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A failed open leaves the stream neither good nor at its end, so it is reported here rather
    // than parsed as empty text.
    if (!in.good() && !in.eof()) {
        catalogue_log().warn("The kept catalogue {} cannot be read", path.string());
        return std::nullopt;
    }
    auto catalog = json::read_json_record<api::GameCatalog>(text);
    if (!catalog) {
        catalogue_log().warn("The kept catalogue {} does not read: {}", path.string(), catalog.error().to_string());
        return std::nullopt;
    }
    return std::move(catalog->games);
}

Catalogue::Catalogue(std::vector<api::GameEntry> games, fs::path kept_at)
    : m_games(std::move(games)), m_kept_at(std::move(kept_at)) {}

std::expected<void, std::error_code> Catalogue::keep() const {
    // Without a path the catalogue lives in memory only, and keeping it counts as success.
    if (m_kept_at.empty()) return {};
    // The list is read under the write's own lock, so a later call always writes a list at least as new.
    const std::lock_guard writing(m_keep_mutex);
    // games() takes the list's mutex only for the copy, so readers are not held up by the disk.
    // The order is write mutex, then list mutex; taking them the other way round elsewhere could
    // deadlock.
    const std::string text = json::write_json_pretty(api::GameCatalog{games()});
    fs::path temp = m_kept_at;
    temp += ".tmp";
    return base::write_file_atomically(m_kept_at, temp, text, 0644);
}

std::optional<api::GameEntry> Catalogue::find(std::string_view id) const {
    std::lock_guard lock(m_mutex);
    const auto found = std::ranges::find(m_games, id, &api::GameEntry::id);
    if (found == m_games.end()) return std::nullopt;
    // Returned as a copy, because replace may discard the stored entry as soon as the lock is
    // released.
    return *found;
}

std::vector<api::GameEntry> Catalogue::games() const {
    std::lock_guard lock(m_mutex);
    return m_games;
}

void Catalogue::replace(std::vector<api::GameEntry> games) {
    {
        std::lock_guard lock(m_mutex);
        m_games = std::move(games);
    }
    // Called after the lock is released, so that a listener can call find or games, which take the
    // same mutex.
    m_listeners->notify();
}

std::string game_title(const Catalogue* catalogue, std::string_view game_id) {
    // An unknown game, an empty name and a null catalogue all fall back to the id.
    if (catalogue != nullptr)
        if (const auto game = catalogue->find(game_id); game && !game->name.empty()) return game->name;
    return std::string(game_id);
}

std::shared_ptr<Catalogue> catalogue_at_start(const fs::path& kept_at) {
    // A kept list that reads correctly wins even when it is empty. The built-in list is built in
    // either case, as value_or evaluates its argument first.
    return std::make_shared<Catalogue>(read_kept_catalogue(kept_at).value_or(api::builtin_catalog().games), kept_at);
}

Catalogue::Subscription Catalogue::on_change(Listener listener) const {
    return m_listeners->add(std::move(listener));
}

}  // namespace halvenport::core::state
