// The library's catalogue and a card's achievements, as the server gives them.

#include "library/library_controller.hpp"

#include "library/library_controller_parts.hpp"

#include "api/game_catalog.hpp"
#include "api/requests.hpp"
#include "base/ui_post.hpp"
#include "library/library_state.hpp"
#include "ui/images.hpp"

#include <memory>
#include <string>
#include <utility>

namespace halvenport::library {

namespace asio = boost::asio;
using halvenport::app::Session;
using halvenport::app::SessionSource;
using namespace detail;

void LibraryController::refresh_catalog() {
    const std::string server_url =
        m_links.settings.read([](const core::state::config::LauncherConfig& config) { return config.server_url; });
    auto task = [](std::weak_ptr<LibraryController> owner, std::shared_ptr<core::state::Catalogue> catalogue,
                   base::Runtime* runtime, api::HttpClient client, std::string url) -> asio::awaitable<void> {
        auto catalog = co_await api::fetch_game_catalog(std::move(client), std::move(url));
        // The change reaches the views through the catalogue's listeners.
        if (catalog) {
            post(owner, [](LibraryController& self) { self.m_server_unreached = false; });
            catalogue->replace(std::move(catalog->games));
            // What was read is what the next start knows without the server.
            // Named, not a temporary in the co_await: GCC 12 destroys such a temporary twice.
            auto keep = [catalogue] { return catalogue->keep(); };
            auto kept = co_await runtime->run_blocking(std::move(keep));
            if (!kept)
                library_controller_log().warn("The catalogue read is not kept for the next start: {}",
                                              kept.error().message());
            co_return;
        }
        // A failure keeps the catalogue as it was, without a word; a press waiting on a check of an installed
        // game need not wait for the server any longer.
        post(owner, [](LibraryController& self) {
            self.m_server_unreached = true;
            const std::string selected = self.selected_id();
            if (!selected.empty() && self.card_of(selected).press) self.play_without_waiting(selected);
            self.refresh_views();
        });
    };
    m_links.runtime->spawn(task(weak_from_this(), m_links.catalogue, m_links.runtime, m_links.clients.catalog,
                                api::catalog_url(server_url)));
}

void LibraryController::server_reached() {
    if (!alive()) return;
    // Partial downloads whose check could not be made are looked for again with the catalogue's views.
    for (const auto& [id, entry] : m_cards)
        if (entry.unreached) m_partials_looked_at.erase(id);
    refresh_catalog();
}

namespace {

void clear_game_achievements(LibraryState& library) {
    library.achievement_rows().set_rows({});
    library.set_achievements_total(0);
    library.set_achievements_unlocked(0);
}

}  // namespace

void LibraryController::refresh_achievements() {
    // The selection is read on the UI thread only; a game's exit reports from its own.
    if (!ui::detail::on_ui_thread()) {
        post(weak_from_this(), [](LibraryController& self) { self.refresh_achievements(); });
        return;
    }
    std::shared_ptr<const Session> session = m_links.sessions->current();
    const std::string selected = m_selected;
    const QPointer<LibraryState> library = m_library;
    if (!session || !session->has_token() || selected.empty()) {
        m_achievements_shown.reset();
        base::post_to_ui([library] {
            if (!library.isNull()) clear_game_achievements(*library);
        });
        return;
    }
    using Key = std::pair<std::string, std::string>;
    const Key key{session->user_id(), selected};
    // The rows and each icon belong to the account and the game they were asked for (checked on the UI
    // thread, where the selection lives).
    auto shown = [owner = weak_from_this(), scope = session->scope_handle(), key] {
        const auto self = owner.lock();
        if (!self || self->m_selected != key.second) return false;
        const auto asked = scope.lock();
        return asked && asked->live();
    };
    auto put = [loader = m_links.images, shown](LibraryState& target, const AchievementRows& rows) {
        target.achievement_rows().set_rows(rows.rows);
        if (loader != nullptr) {
            for (int i = 0; i < rows.icon_urls.size(); ++i)
                loader->load_row(rows.icon_urls.at(i), ui::kIconBound, target.achievement_rows(), i,
                                 &library::AchievementItem::icon, shown);
        }
        target.set_achievements_total(rows.total);
        target.set_achievements_unlocked(rows.unlocked);
    };
    if (m_achievements_shown != key && !library.isNull()) {
        // What the page shows is another account's or game's: this one's kept list, else nothing.
        if (const auto kept = m_achievements.find(key); kept != m_achievements.end())
            put(*library, kept->second);
        else
            clear_game_achievements(*library);
    }
    m_achievements_shown = key;
    auto task = [](std::weak_ptr<LibraryController> owner, std::shared_ptr<const Session> asked,
                   QPointer<LibraryState> target, decltype(shown) still_shown, decltype(put) show_rows,
                   api::SessionApiClient api, Key asked_for) -> asio::awaitable<void> {
        auto reply = co_await api::fetch_game_achievements(std::move(api), asked_for.second);
        base::post_to_ui([owner, asked, target, still_shown, show_rows, asked_for, result = std::move(reply)] {
            const auto self = owner.lock();
            if (!self) return;
            if (result) self->m_achievements[asked_for] = build_achievement_rows(*result);
            // A late reply for a game or an account no longer shown.
            if (!(asked && asked->scope().live()) || !still_shown() || target.isNull()) return;
            if (!result) {
                achievements_log().debug("Achievements not loaded: {}", result.error().detailed());
                clear_game_achievements(*target);
                return;
            }
            show_rows(*target, self->m_achievements[asked_for]);
        });
    };
    api::SessionApiClient api = session->client(m_links.clients.main);
    m_links.runtime->spawn(task(weak_from_this(), std::move(session), library, shown, put, std::move(api), key));
}

}  // namespace halvenport::library
