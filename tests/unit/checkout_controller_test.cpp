// The checkout controller against the demo world on 127.0.0.1: opening the dialog and loading the game,
// acquiring a game (signed out, refused, unreadable, accepted, and for a session that ended meanwhile),
// and paying in the browser through a recording xdg-open first on PATH.
#include "store/checkout_controller.hpp"
#include "launcher/main_window_pages.hpp"
#include "record_edit.hpp"
#include "store/store_state.hpp"
#include "ui/web_links.hpp"

#include "api/client_factory.hpp"
#include "base/runtime.hpp"
#include "fake_backend.hpp"
#include "json/json.hpp"
#include "launcher/frame/main_window_state.hpp"
#include "launcher/web_pages.hpp"
#include "loopback_fixture.hpp"
#include "qt_wait.hpp"
#include "store/interface/store_game_item.hpp"
#include "store_links_fixture.hpp"
#include "test_env.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace halvenport {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::wait_until;
using testing::FakeBackend;
using testing::json_reply;
using testing::ScriptedReply;

// A store record as the backend sends it.
std::string game_json(const std::string& id, const std::string& title, int price_cents) {
    return nlohmann::json{{"id", id}, {"title", title}, {"tagline", "Linha de " + title}, {"price_cents", price_cents}}
        .dump();
}

class Checkout : public ::testing::Test {
protected:
    Checkout() {
        fs::create_directories(dir / "bin");
        std::ofstream(dir / "bin" / "xdg-open")
            << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_file().string() << "'\n";
        fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
        const std::string path = (dir / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
        path_env.emplace("PATH", path.c_str());

        demo = testing::install_demo_world(backend);
        context = testing::loopback_handles_over(win, runtime, backend.base_url());
        context.clients = api::make_clients();
        stand_ins.account->on_show_user = [this](const core::state::config::LauncherConfig& config) {
            applied_wallets.push_back(config.auth_user->wallet_balance_cents.value_or(-1));
        };
        stand_ins.library->on_rebuild = [this] {
            library_owned = context.config->read([](const core::state::config::LauncherConfig& config) {
                return config.auth_user->owned_game_ids.value_or(std::vector<std::string>{});
            });
            ++library_builds;
        };
        store::StoreLinks links = testing::store_links(context, stand_ins);
        links.open_web_app_page = [this](std::string_view page) {
            launcher::open_web_app_with_sso({context.runtime, context.sessions}, page, nullptr);
        };
        store_controller = std::make_shared<store::StoreController>(win.store(), std::move(links));
        checkout = std::make_shared<store::CheckoutController>(win.store(), store_controller);
        checkout->connect();
    }

    ~Checkout() override { runtime.shutdown(2s); }

    fs::path opened_file() const { return dir / "opened.txt"; }

    void sign_in() {
        auto user = json::read_json_record<api::AuthUserInfo>(demo.user_json);
        ASSERT_TRUE(user.has_value());
        halvenport::testing::change_record(context.config, [&](core::state::config::LauncherConfig& state) {
            state.auth_token = demo.token;
            state.auth_user = *user;
        });
        halvenport::testing::follow_config_session(context);
    }

    std::optional<api::AuthUserInfo> stored_user() {
        return context.config->read([](const core::state::config::LauncherConfig& state) { return state.auth_user; });
    }

    std::size_t purchases_sent() { return backend.requests_to("/api/users/me/games").size(); }

    // Confirms and waits for the purchase to end either way.
    void purchase(const char* id) {
        win.store().checkout().purchase_game(QString::fromLatin1(id));
        ASSERT_TRUE(wait_until([&] { return !win.store().checkout().checkout_busy(); }));
    }

    test::ScopedEnv test_env{"HALVENPORT_TEST_ENV", "1"};
    test::TempDir dir;
    std::optional<test::ScopedEnv> path_env;
    base::Runtime runtime;
    FakeBackend backend;
    testing::DemoSession demo;
    launcher::MainWindowState win{halvenport::launcher::make_main_window_pages()};
    halvenport::testing::LoopbackHandles context;
    testing::StoreStandIns stand_ins;
    std::shared_ptr<store::StoreController> store_controller;
    std::shared_ptr<store::CheckoutController> checkout;
    std::vector<int> applied_wallets;
    std::vector<std::string> library_owned;
    int library_builds = 0;
    std::vector<halvenport::ui::Toast>& toasts = stand_ins.toasts->shown;
};

TEST_F(Checkout, OpeningAnotherGameShowsNothingOfThePreviousPriceUntilItsRecordArrives) {
    auto& dialog = win.store().checkout();
    dialog.open_store_game(QStringLiteral("emberfold"));
    ASSERT_TRUE(wait_until([&] { return dialog.checkout_loaded(); }));
    EXPECT_EQ(dialog.checkout_title(), "Emberfold");
    EXPECT_EQ(dialog.checkout_tagline(), "Sobreviva, construa e explore juntos.");
    EXPECT_EQ(dialog.checkout_price_text(), "R$ 49,90");
    EXPECT_EQ(dialog.checkout_price_cents(), 4990);
    dialog.set_checkout_error(QStringLiteral("antes"));
    dialog.set_checkout_done(true);

    backend.route("GET", "/api/store/game/cinder-road",
                  ScriptedReply{.body = game_json("cinder-road", "Cinder Road", 3990), .delay = 300ms});
    dialog.open_store_game(QStringLiteral("cinder-road"));
    EXPECT_TRUE(dialog.checkout_open());
    EXPECT_EQ(dialog.checkout_game_id(), "cinder-road");
    EXPECT_EQ(dialog.checkout_title(), "cinder-road") << "the id until the record arrives";
    EXPECT_EQ(dialog.checkout_tagline(), "");
    EXPECT_EQ(dialog.checkout_price_text(), "");
    EXPECT_EQ(dialog.checkout_price_cents(), 0);
    EXPECT_FALSE(dialog.checkout_loaded());
    EXPECT_EQ(dialog.checkout_error(), "");
    EXPECT_FALSE(dialog.checkout_done());
    ASSERT_TRUE(wait_until([&] { return dialog.checkout_loaded(); }));
    EXPECT_EQ(dialog.checkout_title(), "Cinder Road");
    EXPECT_EQ(dialog.checkout_price_text(), "R$ 39,90");
}

TEST_F(Checkout, ARecordForAGameTheDialogNoLongerShowsIsDropped) {
    auto& dialog = win.store().checkout();
    backend.route("GET", "/api/store/game/deep-harbor",
                  ScriptedReply{.body = game_json("deep-harbor", "Deep Harbor", 5990), .delay = 300ms});
    dialog.open_store_game(QStringLiteral("deep-harbor"));
    dialog.open_store_game(QStringLiteral("lanterns"));
    ASSERT_TRUE(wait_until([&] { return dialog.checkout_loaded(); }));
    EXPECT_EQ(dialog.checkout_title(), "Lanterns");
    EXPECT_EQ(dialog.checkout_price_text(), "R$ 0,00") << "a free game's price is money, not GRÁTIS";
    EXPECT_EQ(dialog.checkout_price_cents(), 0);
    // The slow record of the first game arrives after the second one's and changes nothing.
    wait_until([&] { return dialog.checkout_title() != "Lanterns"; }, 1500ms);
    EXPECT_EQ(dialog.checkout_title(), "Lanterns");
    EXPECT_EQ(dialog.checkout_game_id(), "lanterns");

    // Closing is all close does.
    dialog.close_checkout();
    EXPECT_FALSE(dialog.checkout_open());
    EXPECT_EQ(dialog.checkout_game_id(), "lanterns");
}

TEST_F(Checkout, AFailedLoadKeepsTheIdAndOffersNoPurchase) {
    auto& dialog = win.store().checkout();
    dialog.open_store_game(QStringLiteral("sem-jogo"));
    ASSERT_TRUE(wait_until([&] { return !backend.requests_to("/api/store/game/sem-jogo").empty(); }));
    wait_until([&] { return dialog.checkout_loaded(); }, 1000ms);
    EXPECT_FALSE(dialog.checkout_loaded());
    EXPECT_EQ(dialog.checkout_title(), "sem-jogo");
}

TEST_F(Checkout, APurchaseSignedOutAsksToSignInAndSendsNothing) {
    auto& dialog = win.store().checkout();
    dialog.open_store_game(QStringLiteral("lanterns"));
    dialog.purchase_game(QStringLiteral("lanterns"));
    EXPECT_EQ(dialog.checkout_error(), "Faça login para adquirir jogos.");
    EXPECT_FALSE(dialog.checkout_busy());
    EXPECT_EQ(purchases_sent(), 0u);
}

TEST_F(Checkout, RefusedAndUnreadableRepliesShowTheirTextAndKeepTheStoredUser) {
    const struct {
        const char* name;
        ScriptedReply reply;
        const char* error;
    } cases[] = {
        {"402 with an error text", json_reply(402, R"({"error":"Saldo insuficiente"})"), "Saldo insuficiente"},
        {"500 without one", ScriptedReply{.status = 500, .body = "falhou", .content_type = "text/plain"},
         "Erro HTTP 500"},
        {"200 with an empty body", json_reply(200, ""), "Resposta inválida ao adquirir o jogo"},
        {"200 with another record", json_reply(200, R"({"ok":true})"), "Resposta inválida ao adquirir o jogo"},
    };
    sign_in();
    const auto before = stored_user();
    auto& dialog = win.store().checkout();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        backend.route("POST", "/api/users/me/games", c.reply);
        dialog.open_store_game(QStringLiteral("emberfold"));
        dialog.set_checkout_error(QStringLiteral("antes"));
        dialog.purchase_game(QStringLiteral("emberfold"));
        EXPECT_TRUE(dialog.checkout_busy());
        EXPECT_EQ(dialog.checkout_error(), "");
        ASSERT_TRUE(wait_until([&] { return !dialog.checkout_busy(); }));
        EXPECT_EQ(dialog.checkout_error(), QString::fromUtf8(c.error));
        EXPECT_FALSE(dialog.checkout_done());
        EXPECT_EQ(stored_user(), before);
    }
    EXPECT_TRUE(applied_wallets.empty());
    EXPECT_TRUE(toasts.empty());
}

TEST_F(Checkout, AnUnreachableBackendSaysSo) {
    // A session's API base is the one it signed in with.
    halvenport::testing::change_record(
        context.config, [](core::state::config::LauncherConfig& state) { state.api_url = "http://127.0.0.1:1"; });
    sign_in();
    purchase("emberfold");
    EXPECT_EQ(win.store().checkout().checkout_error(), "Não foi possível conectar ao servidor para adquirir o jogo");
}

TEST_F(Checkout, ASuccessWhileTheCatalogueFailsUpdatesAccountLibraryAndOpenPageOnly) {
    sign_in();
    auto& store = win.store();
    store::StoreGameItem gloam;
    gloam.id = QStringLiteral("the-gloam");
    store_controller->install_catalog({gloam});
    store.set_store_game_id(QStringLiteral("the-gloam"));
    backend.route("GET", "/api/store/catalog", json_reply(500, R"({"error":"fora do ar"})"));

    store.checkout().open_store_game(QStringLiteral("the-gloam"));
    purchase("the-gloam");
    EXPECT_EQ(store.checkout().checkout_error(), "");
    EXPECT_TRUE(store.checkout().checkout_done());
    EXPECT_TRUE(store.store_game_owned());
    EXPECT_FALSE(store.store_games().rows().at(0).owned) << "the rows wait for the next catalogue";
    EXPECT_EQ(applied_wallets, (std::vector<int>{15000 - 2990}));
    EXPECT_EQ(library_builds, 1);
    EXPECT_EQ(library_owned, (std::vector<std::string>{"emberfold", "lanterns", "the-gloam"}));
    const auto user = stored_user();
    ASSERT_TRUE(user.has_value());
    EXPECT_EQ(user->wallet_balance_cents, 15000 - 2990);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, "system");
    EXPECT_EQ(toasts[0].icon, "🎮");
    EXPECT_EQ(toasts[0].title, "JOGO ADQUIRIDO COM SUCESSO");
    EXPECT_EQ(toasts[0].message, "O jogo foi vinculado à sua conta Orvek Studios!");
    EXPECT_EQ(toasts[0].detail, "Acesse a aba Biblioteca para instalar e jogar.");
    EXPECT_EQ(toasts[0].accept_label, "IR PARA BIBLIOTECA");
    EXPECT_EQ(toasts[0].decline_label, "FECHAR");

    const auto sent = backend.requests_to("/api/users/me/games");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(sent[0].body), (nlohmann::json{{"game_id", "the-gloam"}}));
    EXPECT_EQ(sent[0].header("authorization"), "Bearer " + demo.token);
}

TEST_F(Checkout, ASuccessMarksOwnedRowsWhenTheCatalogueLoadsAndLeavesAnotherGamesPage) {
    sign_in();
    auto& store = win.store();
    store.set_store_game_id(QStringLiteral("emberfold"));
    purchase("pocket-orbit");
    ASSERT_TRUE(store.checkout().checkout_done());
    EXPECT_FALSE(store.store_game_owned()) << "the open page shows another game";
    bool orbit_owned = false;
    for (const auto& row : store.store_games().rows())
        if (row.id == "pocket-orbit") orbit_owned = row.owned;
    EXPECT_TRUE(orbit_owned);
    EXPECT_EQ(applied_wallets, (std::vector<int>{15000})) << "a free game costs nothing";
}

TEST_F(Checkout, AnAccountSwitchDuringTheRequestLeavesTheNewAccountsUserAlone) {
    sign_in();
    api::AuthUserInfo amiga;
    amiga.id = "u-2";
    amiga.username = "amiga";
    // The user switches accounts while the backend is still answering the purchase.
    backend.route("POST", "/api/users/me/games", [&](const testing::RecordedRequest&) {
        halvenport::testing::change_record(context.config, [&](core::state::config::LauncherConfig& state) {
            state.auth_token = "another-session";
            state.auth_user = amiga;
        });
        halvenport::testing::follow_config_session(context);
        auto user = nlohmann::json::parse(demo.user_json);
        user["owned_game_ids"].push_back("lanterns");
        return json_reply(200, user.dump());
    });
    purchase("lanterns");
    EXPECT_EQ(stored_user(), amiga);
    EXPECT_FALSE(win.store().checkout().checkout_done());
    EXPECT_EQ(win.store().checkout().checkout_error(), "");
    EXPECT_TRUE(applied_wallets.empty());
    EXPECT_EQ(library_builds, 0);
    EXPECT_TRUE(toasts.empty());
}

TEST_F(Checkout, PayingInTheBrowserOpensTheWalletPageSignedInAndClosesTheDialog) {
    sign_in();
    auto& dialog = win.store().checkout();
    dialog.open_store_game(QStringLiteral("abc/d?e"));
    dialog.open_checkout_in_browser(QStringLiteral("abc/d?e"));
    EXPECT_FALSE(dialog.checkout_open());
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].kind, "system");
    EXPECT_EQ(toasts[0].icon, "$");
    EXPECT_EQ(toasts[0].title, "PAGAMENTO NO NAVEGADOR");
    EXPECT_EQ(toasts[0].message, "Conclua o pagamento na página que abrimos.");
    EXPECT_EQ(toasts[0].detail, "O jogo aparece na sua biblioteca assim que o pagamento for aprovado.");
    EXPECT_FALSE(toasts[0].accept_label.has_value());
    EXPECT_FALSE(toasts[0].decline_label.has_value());

    ASSERT_TRUE(wait_until([&] { return fs::exists(opened_file()) && fs::file_size(opened_file()) > 0; }));
    std::ifstream in(opened_file());
    std::string opened;
    std::getline(in, opened);
    EXPECT_EQ(opened, std::string(halvenport::ui::kWebAppBase) + "/wallet?comprar=abcde&_sso_code=sso-u-1-1");
}

TEST(CheckoutPaymentPath, KeepsOnlyAsciiLettersDigitsUnderscoreAndDash) {
    const struct {
        const char* id;
        const char* path;
    } cases[] = {
        {"abc/d?e", "/wallet?comprar=abcde"},
        {"Star_fall-2", "/wallet?comprar=Star_fall-2"},
        {"a&b=c#d e", "/wallet?comprar=abcde"},
        {"Ação", "/wallet?comprar=Ao"},
        {"", "/wallet?comprar="},
    };
    for (const auto& c : cases) EXPECT_EQ(store::checkout_payment_path(c.id), c.path) << c.id;
}

}  // namespace
}  // namespace halvenport
