// The store controller's wishlist and review summaries: the record, its loads and the wishlist toggle.
#include "store/store_controller.hpp"

#include "api/requests.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "store/interface/store_game_item.hpp"
#include "store/store_state.hpp"

#include <cstdint>
#include <limits>
#include <utility>

namespace halvenport::store {

namespace asio = boost::asio;

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto store_extras_log = base::module_logger<"halvenport::store::store_extras">;

// A whole number within the signed 64-bit range; floats and larger numbers do not count.
std::optional<std::int64_t> whole_number(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    // The library reports a non-negative number as both unsigned and integer, so this test has to
    // come first. Behind the signed test, 9223372036854775808 would convert to a negative value;
    // here it gives nullopt.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    // What is left here is a signed value, such as -3. A float matches neither test, so 87.0 gives
    // nullopt just as a missing key does.
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return std::nullopt;
}

ui::Toast wishlist_toast(std::string icon, std::string message, std::string detail) {
    return ui::Toast{"system", std::move(icon), "LISTA DE DESEJOS", std::move(message), std::move(detail), {}, {}};
}

}  // namespace

// Picks one of three texts from the reply's "summary" object. A label "Boa" with percent 87 and
// counted 120 gives "Boa (87% de 120 avaliações)"; a total of 5 without a label or percent gives
// "5 avaliação(ões)"; anything else gives an empty string.
std::string review_summary_text(const nlohmann::json& reply) {
    // Static and const so that `summary` below can bind to it by reference: both arms of that
    // conditional are const lvalues, and nothing is copied or left dangling.
    static const nlohmann::json kNone = nlohmann::json::object();
    const auto member = reply.is_object() ? reply.find("summary") : reply.end();
    const nlohmann::json& summary = reply.is_object() && member != reply.end() && member->is_object() ? *member : kNone;
    const std::int64_t total = whole_number(summary, "total").value_or(0);
    const auto percent = whole_number(summary, "percent");
    const auto label = summary.find("label");
    // The label and a whole percent are needed together; a percent of 87.5 is no whole number, so
    // the text falls back to the total. A missing count does not block this form and shows as 0.
    if (label != summary.end() && label->is_string() && percent) {
        const std::int64_t counted = whole_number(summary, "counted").value_or(0);
        return label->get<std::string>() + " (" + std::to_string(*percent) + "% de " + std::to_string(counted) +
               " avaliações)";
    }
    if (total >= 1) return std::to_string(total) + " avaliação(ões)";
    return {};
}

// Put together afresh on every call, so comparing its result with an earlier Viewer shows whether
// the account or session has changed since. Without a config the result is empty.
StoreController::Viewer StoreController::current_viewer() const {
    if (!m_links.config) return {};
    Viewer viewer;
    viewer.api_url =
        m_links.config->read([](const core::state::config::LauncherConfig& config) { return config.api_url; });
    // A session without a token counts as signed out: account and session keep their defaults and
    // the configured address stands. With a token, the session's own address replaces the
    // configured one.
    if (auto session = m_links.sessions ? m_links.sessions->current() : nullptr; session && session->has_token()) {
        viewer.account = session->user_id();
        viewer.api_url = session->api_url();
        viewer.session = std::move(session);
    }
    return viewer;
}

// Null means no record, or a record of another account, whose marks must not show. The pointer
// leads into m_extras, so it must not be used after m_extras is assigned again.
const StoreController::Extras* StoreController::extras_for(const Account& account) const {
    return m_extras && m_extras->account == account ? &*m_extras : nullptr;
}

namespace {

// Copies the record's marks onto one row.
template <class Extras>
void apply(store::StoreGameItem& item, const Extras& extras) {
    // Both fields are overwritten, not merged: a game missing from the record loses its wishlist
    // mark and its review line.
    const std::string id = item.id.toStdString();
    item.wishlisted = extras.wishlist.contains(id);
    const auto summary = extras.review_summaries.find(id);
    item.review_summary =
        summary == extras.review_summaries.end() ? QString() : QString::fromStdString(summary->second);
}

}  // namespace

// Works on a row that is not in the store state yet. Without a record for the current account the
// row keeps what it had.
void StoreController::apply_store_extras_to_item(store::StoreGameItem& item) const {
    if (const Extras* extras = extras_for(current_viewer().account)) apply(item, *extras);
}

// Brings the store state in line with the record and has to run after each change to m_extras. The
// count comes from the catalogue rows, so a wishlisted game the catalogue lacks is not counted.
// Without a matching record the rows keep their marks, and the count is taken from those.
void StoreController::refresh_store_extras() {
    const Extras* extras = extras_for(current_viewer().account);
    auto& games = m_store.store_games();
    int count = 0;
    for (int i = 0; i < games.size(); ++i) {
        store::StoreGameItem row = games.row(i);
        if (extras) apply(row, *extras);
        count += row.wishlisted ? 1 : 0;
        games.set_row(i, std::move(row));
    }
    m_store.set_wishlist_count(count);
    if (!extras) return;
    // The open game and the featured game are held apart from the catalogue rows, so the loop
    // above does not reach them.
    store::StoreGameItem open_game = m_store.store_game_detail();
    apply(open_game, *extras);
    m_store.set_store_game_detail(open_game);
    store::StoreGameItem featured = m_store.featured_game();
    apply(featured, *extras);
    m_store.set_featured_game(featured);
}

void StoreController::load_store_game_extras_if_due(const QList<store::StoreGameItem>& rows) {
    if (m_links.runtime == nullptr || !m_links.config) return;
    Viewer viewer = current_viewer();
    const auto at = m_links.clock();
    // The order of the tests matters: the account and the time are read only once a record is
    // known to exist. A record made by a wishlist change has no load time and is therefore due
    // whatever its age.
    const bool due = !m_extras || m_extras->account != viewer.account || !m_extras->loaded_at ||
                     at - *m_extras->loaded_at >= kReloadAfter;
    if (!due) return;
    std::vector<std::string> ids;
    ids.reserve(static_cast<std::size_t>(rows.size()));
    // The ids are copied because the task runs on after this call, when `rows` may be gone.
    for (const store::StoreGameItem& row : rows) ids.push_back(row.id.toStdString());

    // The lambda captures nothing and takes all it needs as by-value parameters. Those are kept in
    // the coroutine's frame, while captures would sit in the lambda object, which ends with this
    // function.
    auto task = [](api::ApiClient api, Viewer asked, std::vector<std::string> game_ids,
                   std::weak_ptr<StoreController> weak) -> asio::awaitable<void> {
        // A failed wishlist read counts as an empty wishlist; nothing is shown.
        std::vector<std::string> wishlist;
        // Signed out, the wishlist stays empty, but the review summaries are still fetched.
        if (asked.session) {
            auto listed = co_await api::fetch_wishlist(asked.session->client(api.client));
            if (listed) {
                wishlist = std::move(*listed);
            } else {
                store_extras_log().debug("Wishlist not read: {}", listed.error().detailed());
            }
        }
        // One game after another; a game whose reviews fail keeps no summary.
        std::map<std::string, std::string> summaries;
        for (const std::string& id : game_ids) {
            auto reply = co_await api::fetch_store_reviews(api, id);
            if (reply) summaries[id] = review_summary_text(*reply);
        }
        // The record and the rows are changed on the UI thread, so the results are handed over
        // there. `mutable` lets the captured containers be moved onward instead of copied.
        base::post_to_ui([weak, asked = std::move(asked), wishlist = std::move(wishlist),
                          summaries = std::move(summaries)]() mutable {
            if (auto held = weak.lock()) held->apply_loaded_extras(asked, std::move(wishlist), std::move(summaries));
        });
    };
    // Built in a statement of its own: the next one moves `viewer`, and the order in which call
    // arguments are evaluated is not fixed.
    api::ApiClient api = api::api_client_for(viewer.api_url, m_links.client);
    m_links.runtime->spawn(task(std::move(api), std::move(viewer), std::move(ids), weak_from_this()));
}

// Replaces the whole record. The session test compares pointers, so a load started signed out
// lands while nobody is signed in. The load time is taken on arrival, and the reload interval
// counts from there.
void StoreController::apply_loaded_extras(const Viewer& viewer, std::vector<std::string> wishlist,
                                          std::map<std::string, std::string> summaries) {
    // A load that outlived its account's session belongs to nobody now.
    if (current_viewer().session != viewer.session) return;
    m_extras = Extras{.account = viewer.account,
                      .wishlist = std::set<std::string>(wishlist.begin(), wishlist.end()),
                      .review_summaries = std::move(summaries),
                      .loaded_at = m_links.clock()};
    refresh_store_extras();
}

// Asks the backend first and changes the record only when the answer arrives, so a failed request
// has nothing to undo.
void StoreController::toggle_wishlist_entry(const QString& game_id) {
    // Without a runtime no request can be sent; the empty Viewer then takes the same path as a
    // signed-out user.
    Viewer viewer = m_links.runtime != nullptr ? current_viewer() : Viewer{};
    if (!viewer.session) {
        if (m_links.account) m_links.account->open_account_dialog();
        return;
    }
    const std::string id = game_id.toStdString();
    const Extras* extras = extras_for(viewer.account);
    // With no record for this account the game counts as not listed, so the first toggle adds it.
    const bool add = !(extras && extras->wishlist.contains(id));

    auto task = [](api::ApiClient api, Viewer asked, std::string listed_id, bool adding,
                   std::weak_ptr<StoreController> weak) -> asio::awaitable<void> {
        auto result = co_await api::set_wishlist_entry(asked.session->client(api.client), listed_id, adding);
        // Two texts from one error: the detailed one goes to the log, the short one to the toast.
        // Both stay empty on success.
        std::optional<std::string> error;
        if (!result) error = result.error().detailed();
        std::optional<std::string> message;
        if (!result) message = result.error().message();
        base::post_to_ui([weak, asked = std::move(asked), listed_id = std::move(listed_id), adding,
                          error = std::move(error), message = std::move(message)] {
            auto held = weak.lock();
            // The answer belongs to the session that asked; another account's list and screen stay as
            // they are.
            if (!held || held->current_viewer().session != asked.session) return;
            if (error) store_extras_log().warn({{"game_id", listed_id}}, "Wishlist change failed: {}", *error);
            held->apply_wishlist_change(asked, listed_id, adding, message);
        });
    };
    api::ApiClient api = api::api_client_for(viewer.api_url, m_links.client);
    m_links.runtime->spawn(task(std::move(api), std::move(viewer), id, add, weak_from_this()));
}

// An error leaves the record and the rows untouched and only shows its text.
void StoreController::apply_wishlist_change(const Viewer& viewer, const std::string& game_id, bool add,
                                            const std::optional<std::string>& error) {
    if (error) {
        if (m_links.toasts) m_links.toasts->show(wishlist_toast("!", *error, ""));
        return;
    }
    // The new record carries no load time, so the next due check still starts a full load.
    if (!m_extras || m_extras->account != viewer.account) m_extras = Extras{.account = viewer.account};
    if (add) {
        m_extras->wishlist.insert(game_id);
    } else {
        m_extras->wishlist.erase(game_id);
    }
    // Comes before the toast test so that marks and count follow the change even where no toasts
    // can be shown.
    refresh_store_extras();
    if (!m_links.toasts) return;
    m_links.toasts->show(add ? wishlist_toast("♥", "Adicionado à sua lista de desejos.",
                                              "Você será avisado quando lançar ou entrar em promoção.")
                             : wishlist_toast("♥", "Removido da sua lista de desejos.", ""));
}

}  // namespace halvenport::store
