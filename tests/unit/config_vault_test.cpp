/*
 * Exercises how session tokens and beta codes are divided between the JSON config file and the OS
 * credential vault. A test seeds the file, the vault or both, runs a load, save or code lookup,
 * and then inspects what was left behind. File results are parsed again from disk and vault
 * results are read through a newly opened `Vault`, so the checks see stored state rather than what
 * the fixture's long-lived `vault` object remembers. The fixture's environment overrides have to
 * be in force before the first load, because they point the configuration at the temporary
 * directory.
 */
#include "config_fixtures.hpp"
#include "core/state/account_settings.hpp"
#include "core/state/config.hpp"
#include "core/state/saved_accounts.hpp"
#include "secret_service_bus.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

namespace cfg = halvenport::core::state::config;
namespace secrets = halvenport::core::state::secrets;
namespace fs = std::filesystem;
using namespace halvenport::test;

namespace {

// The configuration against a real Secret Service on a private bus. Each test also plays an
// earlier launcher run through a second store on the same bus.
class ConfigVaultTest : public ::testing::Test {
protected:
    // A fatal assertion here makes the framework skip the test body, so a bus that failed to start
    // gives one clear failure.
    void SetUp() override { ASSERT_TRUE(bus.ready()) << bus.failure(); }

    fs::path path() const { return dir / "config.json"; }
    // The parse check is non-fatal because a fatal one needs a void function. On a parse failure
    // the caller goes on with a default config, and the offending file text is printed.
    cfg::LauncherConfig reread() const {
        auto parsed = cfg::parse_config(slurp(path()));
        EXPECT_TRUE(parsed) << slurp(path());
        return parsed ? *parsed : cfg::LauncherConfig{};
    }
    // Opens its own `Vault` for each read, so a token that `vault` only remembered but never
    // stored would come back as `nullopt`.
    std::optional<std::string> in_vault(std::string_view user_id) const {
        return secrets::Vault(bus.options()).read_session_token(user_id);
    }
    void put_in_vault(std::string_view user_id, std::string_view token) const {
        ASSERT_TRUE(secrets::Vault(bus.options()).store_session_token(user_id, token));
    }

    // Declaration order matters: `config_path` is built from `dir`, and `vault` from `bus`.
    // Destruction runs in reverse, so each user goes before what it was built from.
    TempDir dir;
    ScopedEnv config_path{"HALVENPORT_CONFIG_PATH", (dir.path() / "config.json").c_str()};
    ScopedEnv no_test_env{"HALVENPORT_TEST_ENV", nullptr};
    ScopedEnv no_opt_out{"HALVENPORT_DISABLE_VAULT", nullptr};
    PrivateSecretService bus;
    secrets::Vault vault{bus.options()};
};

}  // namespace

// The old layout has one top-level token and user. Loading turns the pair into a single saved
// account, moves the token to the vault and rewrites the file without it, while the returned
// config still carries it in memory.
TEST_F(ConfigVaultTest, SingleAccountFileMigratesIntoTheVault) {
    spit(path(), R"({"auth_token": "T-secret", "auth_user": )" + user_json("u1") + "}");
    LogCapture logs;
    const auto config = cfg::load_config(vault);

    ASSERT_EQ(config.saved_accounts.size(), 1u);
    EXPECT_EQ(config.saved_accounts[0], (cfg::SavedAccount{"T-secret", make_user("u1"), 1}));
    EXPECT_EQ(config.auth_token, "T-secret");

    const auto file = reread();
    EXPECT_FALSE(file.auth_token);
    ASSERT_EQ(file.saved_accounts.size(), 1u);
    EXPECT_EQ(file.saved_accounts[0].token, "");
    // Searching the raw text also catches a token left under a key that the parser ignores.
    EXPECT_EQ(slurp(path()).find("T-secret"), std::string::npos);
    EXPECT_EQ(mode_of(path()), 0600u);
    EXPECT_EQ(in_vault("u1"), "T-secret");
    EXPECT_EQ(logs.count("Migrating session tokens from config file to the OS credential vault"), 1u);
    EXPECT_EQ(logs.text().find("T-secret"), std::string::npos);
}

TEST_F(ConfigVaultTest, BlankTokensAreFilledAndUnknownAccountsDropped) {
    put_in_vault("u1", "t1");
    // Neither account has a token in the file. `u1` is filled from the vault, while `u2` has none
    // there either and is dropped. `auth_token` then follows `auth_user`, giving `t1`.
    spit(path(), R"({"auth_user": )" + user_json("u1") + R"(, "saved_accounts": [{"user": )" + user_json("u2") +
                     R"(}, {"token": "", "user": )" + user_json("u1") + "}]}");
    LogCapture logs;
    const auto config = cfg::load_config(vault);
    ASSERT_EQ(config.saved_accounts.size(), 1u);
    EXPECT_EQ(config.saved_accounts[0].user.id, "u1");
    EXPECT_EQ(config.saved_accounts[0].token, "t1");
    EXPECT_EQ(config.auth_token, "t1");
    EXPECT_EQ(logs.count("Migrating session tokens"), 0u);
}

// A locked vault is not the same as a missing token: the account must stay, with a blank token, or
// a temporary lock would log the user out for good.
TEST_F(ConfigVaultTest, LockedVaultForgetsNoAccount) {
    put_in_vault("u1", "t1");
    ASSERT_TRUE(bus.lock_default_collection());
    const std::string text =
        R"({"auth_user": )" + user_json("u1") + R"(, "saved_accounts": [{"user": )" + user_json("u1") + "}]}";
    spit(path(), text);
    const auto config = cfg::load_config(vault);
    ASSERT_EQ(config.saved_accounts.size(), 1u);
    EXPECT_EQ(config.saved_accounts[0].token, "");
    EXPECT_FALSE(config.auth_token);
    EXPECT_EQ(slurp(path()), text) << "nothing to repair, nothing saved";

    // A later save keeps the account in the file, still without a token.
    ASSERT_TRUE(cfg::save_config(config, vault));
    EXPECT_EQ(reread().saved_accounts.size(), 1u);
}

TEST_F(ConfigVaultTest, SavesKeepTokensInTheVaultAndForgetRemovedAccounts) {
    put_in_vault("u3", "t3");
    put_in_vault("stranger", "ts");  // never read by this run: must survive
    spit(path(), R"({"saved_accounts": [{"user": )" + user_json("u3") + "}]}");
    auto config = cfg::load_config(vault);
    ASSERT_EQ(config.saved_accounts.size(), 1u);

    // `u3` was loaded first, so the new `u1` lands at index 1, which is the entry checked in the
    // file below.
    cfg::upsert_saved_account(config, "t1-secret", make_user("u1"));
    ASSERT_TRUE(cfg::save_config(config, vault));
    EXPECT_EQ(in_vault("u1"), "t1-secret");
    auto file = reread();
    EXPECT_FALSE(file.auth_token);
    EXPECT_EQ(file.saved_accounts.at(1).token, "");
    EXPECT_EQ(slurp(path()).find("t1-secret"), std::string::npos);

    // Removal takes effect in the vault at the next save. It covers both a token this run wrote
    // (`u1`) and one it only read (`u3`).
    cfg::remove_saved_account(config, "u1");
    ASSERT_TRUE(cfg::save_config(config, vault));
    EXPECT_EQ(in_vault("u1"), std::nullopt);
    cfg::remove_saved_account(config, "u3");
    ASSERT_TRUE(cfg::save_config(config, vault));
    EXPECT_EQ(in_vault("u3"), std::nullopt);
    EXPECT_EQ(in_vault("stranger"), "ts");
    EXPECT_TRUE(reread().saved_accounts.empty());
}

// With no provider on the bus the file is the only place left for the token, so it stays there in
// both the top-level field and the account entry.
TEST_F(ConfigVaultTest, TokensStayInTheFileWhenNoProviderRuns) {
    PrivateSecretService bare(PrivateSecretService::Provider::none);
    ASSERT_TRUE(bare.ready()) << bare.failure();
    secrets::Vault nothing_there(bare.options());
    spit(path(), R"({"auth_token": "T", "auth_user": )" + user_json("u1") + "}");
    LogCapture logs;
    const auto config = cfg::load_config(nothing_there);
    EXPECT_EQ(config.saved_accounts.size(), 1u);
    const auto file = reread();
    EXPECT_EQ(file.auth_token, "T");
    EXPECT_EQ(file.saved_accounts.at(0).token, "T");
    EXPECT_EQ(mode_of(path()), 0600u);
    EXPECT_EQ(logs.count("OS credential vault unavailable; session tokens will be kept in the config file (0600)"), 1u);
    EXPECT_EQ(logs.count("Migrating session tokens"), 0u);
}

// A private beta's access code is its account's: the entry an older launcher kept for the whole machine is
// read only by the account that took its choice, and moves to that account's own entry.
TEST_F(ConfigVaultTest, AnOlderMachineWideBetaCodeMovesToItsAccountsOwnEntry) {
    ASSERT_TRUE(vault.store_vault_secret("beta:lanterns", "code-x"));
    // The last argument decides whether the machine-wide entry may be used. With `false` the
    // lookup finds nothing and leaves that entry for the next call.
    EXPECT_EQ(cfg::read_beta_code(vault, "u-2", "lanterns", false), std::nullopt) << "amiga reads demo's code";
    EXPECT_EQ(cfg::read_beta_code(vault, "u-1", "lanterns", true), "code-x");

    secrets::Vault later(bus.options());
    EXPECT_EQ(later.read_vault_secret("beta:u-1:lanterns"), "code-x");
    EXPECT_EQ(later.read_vault_secret("beta:lanterns"), std::nullopt);
    EXPECT_EQ(cfg::read_beta_code(later, "u-1", "lanterns", true), "code-x");
    // Even with `true`, the second account gets nothing, because the first one's read already
    // removed the shared entry.
    EXPECT_EQ(cfg::read_beta_code(later, "u-2", "lanterns", true), std::nullopt);
}
