// An account reply that left the server before a purchase or a profile save and arrives after it takes
// nothing back: each task that fetches the account (the start's session check, the profile page's reload,
// the store's refresh of the owned games) leaves the record, the wallet and the library as the purchase left
// them, and the name and the picture as the profile's save left them.

#include "account/account_state.hpp"
#include "account/main_window_user.hpp"
#include "app/net_bridge/bridge.hpp"
#include "app/session_tasks.hpp"
#include "fake_backend.hpp"
#include "json/json.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/launcher.hpp"
#include "launcher/launcher_services.hpp"
#include "launcher/main_window_links.hpp"
#include "launcher/main_window_pages.hpp"
#include "launcher/session_reports.hpp"
#include "launcher_links_fixture.hpp"
#include "loopback_fixture.hpp"
#include "noted_reports.hpp"
#include "profile/profile_links.hpp"
#include "profile/profile_state.hpp"
#include "qt_wait.hpp"
#include "record_edit.hpp"
#include "recording_file_chooser.hpp"
#include "recording_toasts.hpp"
#include "store/store_state.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace halvenport {
namespace {

using namespace std::chrono_literals;
using test::wait_until;

using testing::NotedReports;

enum class Fetch { start_check, profile_reload, store_refresh };

struct FetchCase {
    const char* name;
    Fetch fetch;
};

void PrintTo(const FetchCase& c, std::ostream* out) {
    *out << c.name;
}

class OlderAccountReply : public ::testing::TestWithParam<FetchCase> {
protected:
    OlderAccountReply() {
        demo = testing::install_demo_world(backend);
        services = launcher::LauncherServices{};
        context = testing::loopback_handles_over(win, runtime, backend.base_url());
        const launcher::InstalledAreas areas = launcher::install_launcher_services(
            win, services, app::net_bridge::NetBridge::create({}), recorded, testing::launcher_links(context));
        // The library's list as the store and the account tasks rebuild it: counted, the record read.
        services.library->build_library_model = [this] { ++library_builds; };
        services.inbox->load_inbox = [] {};
        services.social->spawn_friends_refresh = [] {};
        reports = std::make_shared<NotedReports>(launcher::make_session_reports(win, services, areas.store));
        context.clients.main = context.api_main.client;
        launcher::register_store_callbacks(
            win, testing::store_window(context), *areas.store, services.account, services.library, recorded,
            [](std::string_view) {}, context.config);
        // The profile page saves the texts and the picture; the top bar's picture is the last one loaded.
        context.file_chooser = chooser;
        services.avatar->load_user_avatar_image = [this](const std::string& url) { avatar_loads.push_back(url); };
        profile::register_profile_callbacks(
            win.profile(),
            std::make_shared<account::MainWindowSignedInUser>(win.account(), services.avatar, services.social),
            testing::profile_links(context), recorded, services.avatar, *services.inventory);
    }

    ~OlderAccountReply() override {
        held.release();
        runtime.shutdown(2s);
        QCoreApplication::processEvents();
    }

    void sign_in() {
        testing::change_record(context.config, [&](core::state::config::LauncherConfig& s) {
            s.auth_token = demo.token;
            s.auth_user = json::read_json_record<api::AuthUserInfo>(demo.user_json).value();
        });
        session = testing::follow_config_session(context);
        services.account->apply_user_to_main_window(context.config->copy(), true, false);
    }

    // Starts the case's fetch of the account; its reply is held.
    void start_fetch(Fetch fetch) {
        switch (fetch) {
            case Fetch::start_check:
                app::spawn_session_restore_task(context.session_tasks(), reports, session);
                break;
            case Fetch::profile_reload:
                app::spawn_profile_reload_task(context.session_tasks(), reports);
                break;
            case Fetch::store_refresh:
                services.store->schedule_owned_games_refresh();
                break;
        }
    }

    // Whether what the fetch does once its reply is in has been done.
    bool fetch_ended(Fetch fetch, int builds_before) const {
        return fetch == Fetch::store_refresh ? library_builds > builds_before
                                             : reports->profiles + reports->restored > 0;
    }

    api::AuthUserInfo stored_user() const {
        return context.config->read([](const core::state::config::LauncherConfig& s) { return *s.auth_user; });
    }

    test::ScopedEnv test_env{"HALVENPORT_TEST_ENV", "1"};
    testing::FakeBackend backend;
    testing::ReplyHold held;
    testing::DemoSession demo;
    base::Runtime runtime;
    launcher::MainWindowState win{launcher::make_main_window_pages()};
    launcher::LauncherServices services;
    testing::LoopbackHandles context;
    std::vector<ui::Toast> toasts;
    std::shared_ptr<testing::RecordingToasts> recorded = std::make_shared<testing::RecordingToasts>(toasts);
    std::shared_ptr<NotedReports> reports;
    std::shared_ptr<const app::Session> session;
    std::atomic<int> library_builds{0};
    test::TempDir dir;
    std::shared_ptr<test::RecordingFileChooser> chooser = std::make_shared<test::RecordingFileChooser>();
    std::vector<std::string> avatar_loads;

    // Starts `fetch` with its `/api/users/me` answer held until `held` is released.
    void hold_user_fetch(Fetch fetch) {
        backend.hold_replies(
            [](const testing::RecordedRequest& request) {
                return request.method == "GET" && request.path == "/api/users/me";
            },
            held);
        start_fetch(fetch);
        ASSERT_TRUE(wait_until([&] { return held.waiting() == 1; }));
    }
};

TEST_P(OlderAccountReply, LeavesTheGameAndTheWalletAsThePurchaseLeftThem) {
    const FetchCase& c = GetParam();
    sign_in();
    const int wallet_before = stored_user().wallet_balance_cents.value_or(0);
    // The server answers the fetch at once, from what the account holds before the purchase; the answer
    // is on its way until the purchase is done.
    ASSERT_NO_FATAL_FAILURE(hold_user_fetch(c.fetch));

    auto& checkout = win.store().checkout();
    checkout.open_store_game(QStringLiteral("the-gloam"));
    checkout.purchase_game(QStringLiteral("the-gloam"));
    ASSERT_TRUE(wait_until([&] { return !checkout.checkout_busy(); }));
    ASSERT_TRUE(checkout.checkout_done()) << checkout.checkout_error().toStdString();
    const api::AuthUserInfo bought = stored_user();
    ASSERT_TRUE(bought.owned_game_ids.has_value());
    ASSERT_NE(std::ranges::find(*bought.owned_game_ids, "the-gloam"), bought.owned_game_ids->end());
    ASSERT_LT(bought.wallet_balance_cents.value_or(0), wallet_before);
    const QString shown_wallet = win.account().wallet_text();

    const int builds = library_builds;
    held.release();
    ASSERT_TRUE(wait_until([&] { return fetch_ended(c.fetch, builds); }));
    EXPECT_EQ(stored_user(), bought);
    EXPECT_EQ(win.account().wallet_text(), shown_wallet);
}

TEST_P(OlderAccountReply, LeavesTheNameAndThePictureAsTheProfileSaveLeftThem) {
    const FetchCase& c = GetParam();
    sign_in();
    const std::optional<std::string> picture_before = stored_user().avatar_url;
    ASSERT_NO_FATAL_FAILURE(hold_user_fetch(c.fetch));

    // A new name, then a new picture, both saved while the fetch's answer is on its way.
    win.profile().save_profile(QStringLiteral("Capitã Demo"), QStringLiteral("Sempre no porto."),
                               QStringLiteral("Portugal"), QString());
    ASSERT_TRUE(wait_until([&] { return stored_user().display_name == "Capitã Demo"; }));
    const auto picture = dir / "picture.png";
    std::ofstream(picture, std::ios::binary) << std::string(512, 'p');
    chooser->answers.push_back(picture);
    win.profile().change_avatar();
    // Done once the top bar asks for the stored picture.
    ASSERT_TRUE(wait_until([&] {
        const std::optional<std::string> stored = stored_user().avatar_url;
        return stored && stored != picture_before && !avatar_loads.empty() && avatar_loads.back() == *stored;
    }));
    const api::AuthUserInfo saved = stored_user();
    ASSERT_EQ(win.account().display_name(), QStringLiteral("Capitã Demo"));

    const int builds = library_builds;
    held.release();
    ASSERT_TRUE(wait_until([&] { return fetch_ended(c.fetch, builds); }));
    EXPECT_EQ(stored_user(), saved);
    EXPECT_EQ(win.account().display_name(), QStringLiteral("Capitã Demo"));
    ASSERT_FALSE(avatar_loads.empty());
    EXPECT_EQ(avatar_loads.back(), *saved.avatar_url);
}

INSTANTIATE_TEST_SUITE_P(EachFetch, OlderAccountReply,
                         ::testing::Values(FetchCase{"StartCheck", Fetch::start_check},
                                           FetchCase{"ProfileReload", Fetch::profile_reload},
                                           FetchCase{"StoreRefresh", Fetch::store_refresh}),
                         [](const auto& each) { return std::string(each.param.name); });

}  // namespace
}  // namespace halvenport
