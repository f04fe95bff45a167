// The betas tab's handler against the fake backend: the branch list, access codes, and switching the
// game's branch with and without the secret store.

#include "game_settings_fixture.hpp"
#include "loopback_fixture.hpp"
#include "record_edit.hpp"

#include "api/api_client.hpp"
#include "api/requests.hpp"
#include "config_fixtures.hpp"

#include "demo_branches.hpp"
#include "library/library_rows.hpp"
#include "library/library_state.hpp"
#include "run_task.hpp"
#include "secret_service_bus.hpp"

using namespace halvenport::test;
using halvenport::library::BetaItem;
using halvenport::testing::json_reply;
using halvenport::testing::ScriptedReply;

namespace {

class GameSettingsBetas : public GameSettingsFixture {
protected:
    void SetUp() override {
        GameSettingsFixture::SetUp();
        if (HasFatalFailure()) return;
        sign_in();
        w = open(kGame);
        ASSERT_NE(w, nullptr);
    }

    // Raises refresh_betas and waits for its answer.
    void refresh() {
        w->refresh_betas();
        EXPECT_TRUE(w->betas_busy());
        ASSERT_TRUE(wait_for([&] { return !w->betas_busy(); }));
    }
    void verify_code(const QString& code) {
        w->verify_beta_code(code);
        EXPECT_TRUE(w->betas_busy());
        ASSERT_TRUE(wait_for([&] { return !w->betas_busy(); }));
    }
    void change(const QString& branch) {
        w->set_beta_status({});
        w->change_beta_branch(branch);
        ASSERT_TRUE(wait_for([&] { return !w->beta_status().isEmpty(); }));
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& row : w->betas().rows()) out.push_back(row.name.toStdString());
        return out;
    }

    GameSettingsWindowState* w = nullptr;
};

BetaItem row(const char* details, const char* label, const char* name) {
    BetaItem item;
    item.details = QString::fromUtf8(details);
    item.label = QString::fromUtf8(label);
    item.name = QString::fromUtf8(name);
    return item;
}

ScriptedReply dropped() {
    ScriptedReply reply = json_reply(200, R"([{"name":"default"}])");
    reply.drop_after = 3;
    return reply;
}

}  // namespace

TEST_F(GameSettingsBetas, WithoutASessionTheTabAsksToSignInAndSendsNothing) {
    halvenport::testing::change_record(context.config,
                                       [](hc::state::config::LauncherConfig& s) { s.auth_token.reset(); });
    halvenport::testing::follow_config_session(context);
    backend.clear_requests();
    // The window of the account that signed in went with it: this one is opened signed out.
    w = open(kGame);
    ASSERT_NE(w, nullptr);
    w->refresh_betas();
    EXPECT_EQ(w->beta_status(), "Entre na sua conta para ver as betas.");
    // A fetch marks the tab busy before it goes, and only its answer, through the UI loop, clears it.
    EXPECT_FALSE(w->betas_busy());
    EXPECT_TRUE(backend.requests_to("/api/content/emberfold/branches").empty());
}

TEST_F(GameSettingsBetas, ListedBranchesBecomeRowsAndAStoredPrivateBranchStaysVisible) {
    backend.route("GET", "/api/content/emberfold/branches",
                  json_reply(200, R"([{"name":"default"},{"name":"beta-x","version":"1.2.0","description":"Teste"},)"
                                  R"({"name":"notes","description":"Só descrição"}])"));
    store(kGame, {"", false, "secret-1", ""});
    w->set_beta_status("mensagem anterior");
    refresh();
    EXPECT_EQ(
        w->betas().rows(),
        (QList<BetaItem>{row("", "Versão pública (recomendada)", "default"),
                         row("v1.2.0 — Teste", "beta-x · beta", "beta-x"), row("Só descrição", "notes · beta", "notes"),
                         row("Liberada com código de acesso", "secret-1 · beta privada", "secret-1")}));
    // A successful load leaves the message alone.
    EXPECT_EQ(w->beta_status(), "mensagem anterior");
    const auto sent = backend.requests_to("/api/content/emberfold/branches");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(
        sent[0].header("authorization").value_or(""),
        "Bearer " + *context.config->read([](const hc::state::config::LauncherConfig& s) { return s.auth_token; }));
}

TEST_F(GameSettingsBetas, AFailedListKeepsTheRowsAndSaysWhy) {
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::string status;  // empty: any transport text after the prefix
    };
    const Case cases[] = {
        {"404", json_reply(404, R"({"error":"x"})"),
         "Não foi possível carregar as betas: Falha ao listar betas (HTTP 404)"},
        {"429", json_reply(429, "{}"), "Não foi possível carregar as betas: Falha ao listar betas (HTTP 429)"},
        {"500", json_reply(500, "{}"), "Não foi possível carregar as betas: Falha ao listar betas (HTTP 500)"},
        {"not json", json_reply(200, "{"), ""},
        {"dropped", dropped(), ""},
    };
    const QList<BetaItem> before{row("", "Versão pública (recomendada)", "default")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.route("GET", "/api/content/emberfold/branches", c.reply);
        w->betas().set_rows(before);
        w->set_beta_status({});
        refresh();
        const std::string status = w->beta_status().toStdString();
        if (!c.status.empty()) {
            EXPECT_EQ(status, c.status);
        } else {
            EXPECT_TRUE(status.starts_with("Não foi possível carregar as betas: ")) << status;
            EXPECT_GT(status.size(), std::string("Não foi possível carregar as betas: ").size() + 5) << status;
        }
        EXPECT_EQ(w->betas().rows(), before);
    }
}

TEST_F(GameSettingsBetas, AFailedCodeCheckKeepsTheCodeAndSaysWhy) {
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::string status;
    };
    const Case cases[] = {
        {"404", json_reply(404, R"({"error":"x"})"), "Nenhuma beta com este código de acesso."},
        {"429", json_reply(429, "{}"), "Muitas tentativas. Tente mais tarde."},
        {"500", json_reply(500, "{}"), "Falha ao verificar o código (HTTP 500)"},
        {"dropped", dropped(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        backend.route("POST", "/api/content/emberfold/branches/check", c.reply);
        backend.clear_requests();
        w->set_beta_code(" CODE ");
        verify_code(w->beta_code());
        if (!c.status.empty())
            EXPECT_EQ(w->beta_status().toStdString(), c.status);
        else
            EXPECT_FALSE(w->beta_status().isEmpty());
        EXPECT_EQ(w->beta_code(), " CODE ");
        EXPECT_EQ(w->selected_branch(), "default");
        const auto sent = backend.requests_to("/api/content/emberfold/branches/check");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].body, R"({"password":"CODE"})");
    }
}

TEST_F(GameSettingsBetas, AnAcceptedCodeAddsItsBranchLastOnceAndSelectsIt) {
    refresh();
    EXPECT_EQ(names(), (std::vector<std::string>{"default", "beta"}));

    w->set_beta_code(kDemoPlaytestCode);
    verify_code(w->beta_code());
    EXPECT_EQ(names(), (std::vector<std::string>{"default", "beta", "playtest"}));
    EXPECT_EQ(w->betas().rows().back(), row("v1.2.0 — Teste fechado", "playtest · beta privada", "playtest"));
    EXPECT_EQ(w->selected_branch(), "playtest");
    EXPECT_EQ(w->active_branch(), "default");
    EXPECT_EQ(w->beta_code(), "");
    EXPECT_EQ(w->beta_status(), "Código aceito: beta \"playtest\" liberada. Clique em Usar esta versão.");

    // A code for a branch the list already shows moves it to the end, once.
    backend.route("POST", "/api/content/emberfold/branches/check",
                  json_reply(200, R"({"name":"beta","version":"1.1.0"})"));
    for (int i = 0; i < 2; ++i) verify_code("OTHER");
    EXPECT_EQ(names(), (std::vector<std::string>{"default", "playtest", "beta"}));
    EXPECT_EQ(w->betas().rows().back().label, "beta · beta privada");
}

TEST_F(GameSettingsBetas, WithTheSecretStoreOffTheCodeGoesToTheFallbackUntilDefault) {
    w->set_beta_code(kDemoPlaytestCode);
    verify_code(w->beta_code());
    change("playtest");
    EXPECT_EQ(w->active_branch(), "playtest");
    EXPECT_EQ(w->beta_status(), "Beta \"playtest\" escolhida. A biblioteca vai mostrar a atualização.");
    EXPECT_EQ(stored_beta(kGame), (hc::state::config::BetaChoice{"playtest", kDemoPlaytestCode}));
    ASSERT_TRUE(settle_config());
    EXPECT_EQ(mode_of(config_file()), 0600u);

    // A listed branch without a code keeps the stored code.
    change("beta");
    EXPECT_EQ(stored_beta(kGame), (hc::state::config::BetaChoice{"beta", kDemoPlaytestCode}));

    change("default");
    EXPECT_EQ(w->active_branch(), "default");
    EXPECT_EQ(w->beta_status(), "Voltando para a versão pública. A biblioteca vai mostrar a atualização.");
    EXPECT_EQ(stored_beta(kGame), std::nullopt);
    ASSERT_TRUE(settle_config());
    EXPECT_EQ(read_text(config_file()).find(kDemoPlaytestCode), std::string::npos);
}

// A download of the game that started after the window opened still holds the branch until it ends.
TEST_F(GameSettingsBetas, NoSwitchWhileTheGameDownloads) {
    auto download = context.content_activity->begin_download(kGame, {});
    ASSERT_TRUE(download.has_value()) << download.error();
    change("beta");
    EXPECT_EQ(w->beta_status(), "Aguarde o download ou a verificação em andamento terminar.");
    EXPECT_EQ(w->active_branch(), "default");
    drain();
    EXPECT_EQ(stored_beta(kGame), std::nullopt);

    download->release();
    change("beta");
    EXPECT_EQ(w->active_branch(), "beta");
    EXPECT_EQ(stored_beta(kGame), (hc::state::config::BetaChoice{"beta", ""}));
}

TEST_F(GameSettingsBetas, AClosedWindowForgetsTheCodesItUnlocked) {
    w->set_beta_code(kDemoPlaytestCode);
    verify_code(w->beta_code());
    w->close_window();
    ASSERT_EQ(open(kGame), w);
    change("playtest");
    // Chosen without a code: nothing to keep in the fallback.
    EXPECT_EQ(stored_beta(kGame), (hc::state::config::BetaChoice{"playtest", ""}));
}

TEST_F(GameSettingsBetas, TheCardIsLookedAtAgainForTheSelectedGameOnly) {
    const std::string manifest = "/api/content/1002/linux/manifest";
    GameSettingsWindowState* other = open("the-gloam");
    ASSERT_NE(other, nullptr);
    backend.clear_requests();
    other->change_beta_branch("beta");
    ASSERT_TRUE(wait_for([&] { return !other->beta_status().isEmpty(); }));
    drain();
    EXPECT_TRUE(backend.requests_to(manifest).empty());

    change("beta");
    ASSERT_TRUE(wait_for([&] { return !backend.requests_to(manifest).empty(); }));
    EXPECT_EQ(backend.requests_to(manifest).front().query, "branch=beta");
}

TEST_F(GameSettingsBetas, AnIdWithAQuestionMarkIsOnePathSegmentOnTheWire) {
    GameSettingsWindowState* odd = open("odd?id");
    ASSERT_NE(odd, nullptr);
    backend.clear_requests();
    odd->refresh_betas();
    ASSERT_TRUE(wait_for([&] { return !odd->betas_busy(); }));
    const auto sent = backend.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/api/content/odd%3Fid/branches");
    EXPECT_EQ(sent[0].query, "");
    EXPECT_EQ(odd->beta_status(), "Não foi possível carregar as betas: Falha ao listar betas (HTTP 404)");
}

TEST_F(GameSettingsBetas, SecretServiceKeepsTheCodeOutOfTheFileAndTheLog) {
    ScopedEnv no_test_env{"HALVENPORT_TEST_ENV", nullptr};
    ScopedEnv no_opt_out{"HALVENPORT_DISABLE_VAULT", nullptr};
    PrivateSecretService bus;
    ASSERT_TRUE(bus.ready()) << bus.failure();
    hc::state::secrets::Vault vault(bus.options());
    ASSERT_TRUE(vault.available());
    // The vault takes over from a fallback of an earlier choice.
    store(kGame, {"", false, "old", "OLD-CODE"});
    // A window keeps the store it was made with.
    properties().destroy_windows();
    use_vault(vault);
    w = open(kGame);
    ASSERT_NE(w, nullptr);
    LogCapture logs;

    w->set_beta_code(kDemoPlaytestCode);
    verify_code(w->beta_code());
    change("playtest");
    EXPECT_EQ(stored_beta(kGame), (hc::state::config::BetaChoice{"playtest", ""}));
    EXPECT_EQ(vault.read_vault_secret(hc::state::config::beta_code_key("u-1", kGame)), kDemoPlaytestCode);
    ASSERT_TRUE(settle_config());
    EXPECT_EQ(read_text(config_file()).find(kDemoPlaytestCode), std::string::npos);
    EXPECT_NE(logs.text().find("Beta branch changed"), std::string::npos);
    EXPECT_EQ(logs.text().find(kDemoPlaytestCode), std::string::npos);

    change("default");
    EXPECT_EQ(vault.read_vault_secret(hc::state::config::beta_code_key("u-1", kGame)), std::nullopt);
    EXPECT_EQ(stored_beta(kGame), std::nullopt);
}

TEST_F(GameSettingsBetas, TheDemoWorldsCardFollowsTheChosenBranch) {
    install_demo_game(backend);
    const auto version = [&] { return win().library().selected_game_version().toStdString(); };

    change("beta");
    ASSERT_TRUE(wait_for([&] { return version() == "1.1.0"; })) << version();

    w->set_beta_code(kDemoPlaytestCode);
    verify_code(w->beta_code());
    change("playtest");
    ASSERT_TRUE(wait_for([&] { return version() == "1.2.0"; })) << version();

    change("default");
    ASSERT_TRUE(wait_for([&] { return version() == "1.0.0"; })) << version();
    EXPECT_EQ(backend.requests_to("/api/content/1002/linux/manifest").back().query, "");
}

namespace {

// A beta is its account's: demo's choice leaves amiga's card on the public version, and his card follows
// it again when he is back.
TEST_F(GameSettingsBetas, AnAccountsBetaIsNeverAnotherAccountsCardsBranch) {
    const std::string manifest = "/api/content/1002/linux/manifest";
    change("beta");
    ASSERT_TRUE(wait_for([&] { return !backend.requests_to(manifest).empty(); }));
    ASSERT_EQ(backend.requests_to(manifest).back().query, "branch=beta");
    const auto [demo_token, demo_user] = context.config->read(
        [](const hc::state::config::LauncherConfig& s) { return std::pair(s.auth_token, *s.auth_user); });
    const auto amiga = halvenport::testing::run_task(
        runtime, halvenport::api::login_request(
                     halvenport::api::api_client_for(backend.base_url(), context.clients.main), "amiga", "amiga1234"));
    ASSERT_TRUE(amiga.has_value());
    // The game is hers too, so her library shows its card.
    halvenport::api::AuthUserInfo amiga_user = amiga->user;
    amiga_user.owned_game_ids = demo_user.owned_game_ids;

    const struct {
        const char* who;
        std::optional<std::string> token;
        halvenport::api::AuthUserInfo user;
        const char* query;
    } cases[] = {{"amiga", amiga->token, amiga_user, ""}, {"demo again", demo_token, demo_user, "branch=beta"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        halvenport::testing::change_record(context.config, [&](hc::state::config::LauncherConfig& s) {
            s.auth_token = c.token;
            s.auth_user = c.user;
        });
        halvenport::testing::follow_config_session(context);
        backend.clear_requests();
        // The card is looked at again: another game selected and back.
        win().library().select_game("the-gloam");
        win().library().select_game(kGame);
        ASSERT_TRUE(wait_for([&] { return !backend.requests_to(manifest).empty(); }));
        EXPECT_EQ(backend.requests_to(manifest).back().query, c.query);
    }
}

}  // namespace
