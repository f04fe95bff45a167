/*
 * Marks the store's rows with wishlist and review data by fetching it in coroutines on the
 * runtime, storing it in one process-wide record and then posting a repaint to the UI thread. A
 * catalogue install starts load_extras when a load is due; a wishlist toggle starts
 * change_wishlist; both write the record first and then post refresh_store_extras_in_ui, which
 * copies it onto the models. Each coroutine carries the Viewer it started with and compares
 * sessions after its requests, so a late reply for another session is dropped. The record, the
 * link and the clock are shared statics, reached through their accessors. use_store_extras has to
 * run before a load or a toggle can do its work.
 */
#include "handlers/store_extras.hpp"

#include "api/requests.hpp"
#include "base/module_logger.hpp"
#include "base/ui_post.hpp"
#include "core/shared.hpp"
#include "ui/main_window_state.hpp"

#include <QPointer>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace halvenport::handlers::store_extras {

namespace asio = boost::asio;

namespace {

constexpr auto log = base::module_logger<"halvenport::handlers::store_extras">;

// Who the record belongs to: the signed-in user's id, or nothing while nobody is signed in.
using Account = std::optional<std::string>;

// An empty `account` is a real owner, nobody: a load without a session stores the reviews under it
// with an empty wishlist. That differs from having no record at all, which the optional around
// this type expresses.
struct StoreExtras {
    Account account;
    std::set<std::string> wishlist;
    // By game id. A game whose request failed has no entry, while a reply without a usable summary
    // leaves an empty string; both show as an empty line.
    std::map<std::string, std::string> review_summaries;
    // None when the record was made by a wishlist change rather than a load.
    std::optional<std::chrono::steady_clock::time_point> loaded_at;
};

core::Locked<std::optional<StoreExtras>>& record() {
    static core::Locked<std::optional<StoreExtras>> extras;
    return extras;
}

// The link and the window it was registered for: loads and toggles run only for that window, so a
// window (and runtime) gone since, as between tests, is never reached.
struct Registered {
    // Turns null when the window is destroyed, so link_for then matches no window.
    QPointer<ui::MainWindowState> window;
    ExtrasLink link;
};

core::Cell<Registered>& link_cell() {
    static core::Cell<Registered> cell;
    return cell;
}

// The link, for any window: what it shares (the state, the client) outlives every window.
std::optional<ExtrasLink> any_link() {
    auto registered = link_cell().get();
    if (!registered) return std::nullopt;
    return std::move(registered->link);
}

// The link when `win` is the window it was registered for.
std::optional<ExtrasLink> link_for(ui::MainWindowState& win) {
    auto registered = link_cell().get();
    // The runtime is checked here, so callers that got a link may use link->runtime without a test
    // of their own.
    if (!registered || registered->window.data() != &win || registered->link.runtime == nullptr) return std::nullopt;
    return std::move(registered->link);
}

// An empty function stands for the steady clock.
core::Locked<Clock>& clock_cell() {
    static core::Locked<Clock> clock;
    return clock;
}

std::chrono::steady_clock::time_point now() {
    // Copied out first, so that the replacement clock runs on a copy rather than inside the cell.
    Clock clock = clock_cell().copy();
    return clock ? clock() : std::chrono::steady_clock::now();
}

// Who looks at the store: the signed-in session, whose user id keys the record, or nobody.
struct Viewer {
    // `account` and `session` are set together or not at all; `api_url` is the configured base for
    // nobody and the session's own base for a signed-in user.
    Account account;
    std::shared_ptr<const Session> session;
    std::string api_url;
};

Viewer current_viewer(const ExtrasLink& link) {
    if (!link.app_state) return {};
    Viewer viewer;
    viewer.api_url = link.app_state->with([](core::AppState& state) { return state.config.api_url; });
    // A session with an empty token counts as signed out.
    if (auto session = link.sessions ? link.sessions->current() : nullptr; session && !session->token().empty()) {
        viewer.account = session->user_id();
        viewer.api_url = session->api_url();
        // Moved last, because the id and the address above are still read from it.
        viewer.session = std::move(session);
    }
    return viewer;
}

// A whole number within the signed 64-bit range; floats and larger numbers do not count.
std::optional<std::int64_t> whole_number(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    // The unsigned test has to come first: nlohmann's is_number_integer is true for unsigned
    // values too, and 9223372036854775808 would then be converted out of range instead of giving
    // nothing.
    if (it->is_number_unsigned()) {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (it->is_number_integer()) return it->get<std::int64_t>();
    return std::nullopt;
}

// Copies the record's marks onto one row; `extras` is the record as it stands for the current account.
void apply(ui::StoreGameItem& item, const StoreExtras& extras) {
    const std::string id = item.id.toStdString();
    // Both fields are overwritten, not merged, so a game taken off the wishlist loses its old
    // mark.
    item.wishlisted = extras.wishlist.contains(id);
    const auto summary = extras.review_summaries.find(id);
    item.review_summary =
        summary == extras.review_summaries.end() ? QString() : QString::fromStdString(summary->second);
}

// Runs `use` on the record under its lock when the record belongs to `account`; false when it does not.
template <class Use>
bool with_extras_for(const Account& account, Use&& use) {
    return record().with([&](std::optional<StoreExtras>& extras) {
        // Two empty accounts compare equal, so a record loaded for nobody serves nobody.
        if (!extras || extras->account != account) return false;
        use(*extras);
        return true;
    });
}

asio::awaitable<void> load_extras(api::ApiClient api, Viewer session, std::vector<std::string> game_ids,
                                  ExtrasLink link, QPointer<ui::MainWindowState> window) {
    // A failed wishlist read counts as an empty wishlist; nothing is shown.
    std::vector<std::string> wishlist;
    // Without a session only the wishlist request is skipped; the reviews are still loaded.
    if (session.session) {
        auto ids = co_await api::fetch_wishlist(api, session.session->token());
        if (ids) {
            wishlist = std::move(*ids);
        } else {
            log().debug("Wishlist not read: {}", ids.error().detailed());
        }
    }
    // One game after another; a game whose reviews fail keeps no summary.
    std::map<std::string, std::string> summaries;
    for (const std::string& id : game_ids) {
        auto reply = co_await api::fetch_store_reviews(api, id);
        if (reply) summaries[id] = review_summary_text(*reply);
    }
    // A load that outlived its account's session belongs to nobody now.
    if (current_viewer(link).session != session.session) co_return;
    // Read after the last request, so the reload interval counts from the end of a load, however
    // long it took.
    const auto loaded_at = now();
    record().with([&](std::optional<StoreExtras>& extras) {
        extras = StoreExtras{.account = session.account,
                             .wishlist = std::set<std::string>(wishlist.begin(), wishlist.end()),
                             .review_summaries = std::move(summaries),
                             .loaded_at = loaded_at};
    });
    // The window is tested and used only on the UI thread, as it may close while the requests run.
    base::post_to_ui([window] {
        if (!window.isNull()) refresh_store_extras_in_ui(*window);
    });
}

ui::Toast wishlist_toast(std::string icon, std::string message, std::string detail) {
    return ui::Toast{"system", std::move(icon), "LISTA DE DESEJOS", std::move(message), std::move(detail), {}, {}};
}

// `session.session` must be set, which toggle_wishlist_entry checks before starting this. The
// parameters are taken by value because the coroutine outlives the call that started it.
asio::awaitable<void> change_wishlist(api::ApiClient api, Viewer session, std::string game_id, bool add,
                                      QPointer<ui::MainWindowState> window, ExtrasLink link) {
    auto result = co_await api::set_wishlist_entry(api, session.session->token(), game_id, add);
    // The answer belongs to the session that asked; another account's list and screen stay as they are.
    if (current_viewer(link).session != session.session) co_return;
    std::weak_ptr<const ShellServices> shell = link.shell;
    if (result) {
        record().with([&](std::optional<StoreExtras>& extras) {
            // With no record for this account, a new one starts with just this change. It has no
            // `loaded_at`, so the next catalogue install loads the full wishlist and the reviews.
            if (!extras || extras->account != session.account) extras = StoreExtras{.account = session.account};
            if (add) {
                extras->wishlist.insert(game_id);
            } else {
                extras->wishlist.erase(game_id);
            }
        });
    } else {
        log().warn({{"game_id", game_id}}, "Wishlist change failed: {}", result.error().detailed());
    }
    // The message is copied out because the posted function may run after this coroutine and its
    // `result` are gone.
    std::optional<std::string> error;
    if (!result) error = result.error().message();
    base::post_to_ui([window, shell, add, error = std::move(error)] {
        if (window.isNull()) return;
        // Locked only when the toast is due; if the shell is gone, the rows are still refreshed,
        // without a toast.
        const auto shown = shell.lock();
        if (error) {
            if (shown && shown->show_toast) shown->show_toast(*window, wishlist_toast("!", *error, ""));
            return;
        }
        refresh_store_extras_in_ui(*window);
        if (!shown || !shown->show_toast) return;
        shown->show_toast(*window, add ? wishlist_toast("♥", "Adicionado à sua lista de desejos.",
                                                        "Você será avisado quando lançar ou entrar em promoção.")
                                       : wishlist_toast("♥", "Removido da sua lista de desejos.", ""));
    });
}

}  // namespace

void use_store_extras(ui::MainWindowState& win, ExtrasLink link) {
    link_cell().fill(Registered{QPointer<ui::MainWindowState>(&win), std::move(link)});
}

void register_wishlist_toggle(ui::MainWindowState& win, const HandlerContext& context,
                              std::weak_ptr<const ShellServices> shell) {
    // The values are positional and must follow the member order of ExtrasLink.
    use_store_extras(
        win, ExtrasLink{context.runtime, context.app_state, context.clients.main, std::move(shell), context.sessions});
    const QPointer<ui::MainWindowState> window(&win);
    win.store().on_toggle_wishlist_entry().set_handler([window](const QString& game_id) {
        if (!window.isNull()) toggle_wishlist_entry(*window, game_id);
    });
}

std::string review_summary_text(const nlohmann::json& reply) {
    // Stands in for a missing or malformed summary, so the lookups below find nothing and the
    // result is empty.
    static const nlohmann::json kNone = nlohmann::json::object();
    const auto member = reply.is_object() ? reply.find("summary") : reply.end();
    const nlohmann::json& summary = reply.is_object() && member != reply.end() && member->is_object() ? *member : kNone;
    const std::int64_t total = whole_number(summary, "total").value_or(0);
    const auto percent = whole_number(summary, "percent");
    const auto label = summary.find("label");
    // Label "Boa", percent 87 and counted 120 give "Boa (87% de 120 avaliações)". A percent of
    // 87.5 is not whole, so the text falls back to the total.
    if (label != summary.end() && label->is_string() && percent) {
        const std::int64_t counted = whole_number(summary, "counted").value_or(0);
        return label->get<std::string>() + " (" + std::to_string(*percent) + "% de " + std::to_string(counted) +
               " avaliações)";
    }
    if (total >= 1) return std::to_string(total) + " avaliação(ões)";
    return {};
}

void apply_store_extras_to_item(ui::StoreGameItem& item) {
    const auto link = any_link();
    if (!link) return;
    with_extras_for(current_viewer(*link).account, [&](const StoreExtras& extras) { apply(item, extras); });
}

void refresh_store_extras_in_ui(ui::MainWindowState& win) {
    const auto link = any_link();
    if (!link) return;
    // Read once, so the rows, the open game and the featured game are all marked for the same
    // account.
    const Account account = current_viewer(*link).account;
    auto& store = win.store();
    auto& games = store.store_games();
    int count = 0;
    for (int i = 0; i < games.size(); ++i) {
        ui::StoreGameItem row = games.row(i);
        with_extras_for(account, [&](const StoreExtras& extras) { apply(row, extras); });
        // Counts marked rows, not wishlist entries: a wishlist of a, b and z over rows a, b and c
        // gives 2. It has to precede the move below.
        count += row.wishlisted ? 1 : 0;
        games.set_row(i, std::move(row));
    }
    store.set_wishlist_count(count);
    ui::StoreGameItem open_game = store.store_game_detail();
    if (with_extras_for(account, [&](const StoreExtras& extras) { apply(open_game, extras); }))
        store.set_store_game_detail(open_game);
    ui::StoreGameItem featured = store.featured_game();
    if (with_extras_for(account, [&](const StoreExtras& extras) { apply(featured, extras); }))
        store.set_featured_game(featured);
}

void load_store_game_extras_if_due(ui::MainWindowState& win, const QList<ui::StoreGameItem>& rows) {
    const auto link = link_for(win);
    if (!link || !link->app_state) return;
    Viewer session = current_viewer(*link);
    const auto at = now();
    const bool due = record().with([&](std::optional<StoreExtras>& extras) {
        // A load completed at second 0 is still fresh at 59 s and due again at 60 s.
        return !extras || extras->account != session.account || !extras->loaded_at ||
               at - *extras->loaded_at >= kReloadAfter;
    });
    if (!due) return;
    std::vector<std::string> ids;
    ids.reserve(static_cast<std::size_t>(rows.size()));
    for (const ui::StoreGameItem& row : rows) ids.push_back(row.id.toStdString());
    // Built in its own statement, because `session` is moved in the call below and the order in
    // which arguments are evaluated is not fixed.
    api::ApiClient api = api::api_client_for(session.api_url, link->client);
    link->runtime->spawn(
        load_extras(std::move(api), std::move(session), std::move(ids), *link, QPointer<ui::MainWindowState>(&win)));
}

void toggle_wishlist_entry(ui::MainWindowState& win, const QString& game_id) {
    const auto link = link_for(win);
    // No link gives an empty Viewer, so it takes the signed-out branch; past that branch `link` is
    // certain to be set.
    const Viewer session = link ? current_viewer(*link) : Viewer{};
    if (!session.session) {
        win.account().open_account_dialog();
        return;
    }
    const std::string id = game_id.toStdString();
    // Stays false when the account has no record, so the request is then to add.
    bool listed = false;
    with_extras_for(session.account, [&](const StoreExtras& extras) { listed = extras.wishlist.contains(id); });
    const bool add = !listed;
    api::ApiClient api = api::api_client_for(session.api_url, link->client);
    link->runtime->spawn(change_wishlist(std::move(api), session, id, add, QPointer<ui::MainWindowState>(&win), *link));
}

void set_clock(Clock clock) {
    // Passing an empty function brings the steady clock back.
    clock_cell().with([&](Clock& current) { current = std::move(clock); });
}

void forget_store_extras() {
    // The link and the clock stay as set; with the record gone, the next catalogue install finds a
    // load due whatever the time.
    record().with([](std::optional<StoreExtras>& extras) { extras.reset(); });
}

}  // namespace halvenport::handlers::store_extras
