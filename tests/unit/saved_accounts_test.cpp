/*
 * Checks how signing in, switching and removing change the saved account list together with the
 * active session, held in auth_token and auth_user. Each test edits a LauncherConfig that starts
 * from default_config, then looks at the list's order, tokens and times. New times are compared
 * with a now() taken before the call and need only be no earlier, since both may fall in the same
 * second.
 */
#include "core/state/saved_accounts.hpp"
#include "config_fixtures.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

namespace cfg = halvenport::core::state::config;
using namespace halvenport::test;

namespace {

std::uint64_t now() {
    return cfg::unix_seconds(std::chrono::system_clock::now());
}

// The edits of a record in memory; the caller's change of the record writes it.
class SavedAccountsTest : public ::testing::Test {
protected:
    // The ids in list order, so a comparison also catches an entry that moved.
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& account : config.saved_accounts) out.push_back(account.user.id);
        return out;
    }

    cfg::LauncherConfig config = cfg::default_config();
};

}  // namespace

TEST_F(SavedAccountsTest, UpsertAppendsThenRefreshesInPlace) {
    const auto before = now();
    cfg::upsert_saved_account(config, "t1", make_user("u1"));
    cfg::upsert_saved_account(config, "t2", make_user("u2"));
    EXPECT_EQ(ids(), (std::vector<std::string>{"u1", "u2"}));
    EXPECT_GE(config.saved_accounts[0].last_used, before);
    EXPECT_EQ(config.auth_token, "t2");
    EXPECT_EQ(config.auth_user, make_user("u2"));

    // Signing in again as u1 changes its token, record and time, but not its place.
    auto renamed = make_user("u1");
    renamed.display_name = "Ana";
    // An old time set by hand; without it the time from the first sign-in would already pass the
    // check below, even if the second left it alone.
    config.saved_accounts[0].last_used = 5;
    cfg::upsert_saved_account(config, "t1b", renamed);
    EXPECT_EQ(ids(), (std::vector<std::string>{"u1", "u2"}));
    EXPECT_EQ(config.saved_accounts[0].token, "t1b");
    EXPECT_EQ(config.saved_accounts[0].user, renamed);
    EXPECT_GE(config.saved_accounts[0].last_used, before);
    EXPECT_EQ(config.auth_token, "t1b");
}

TEST_F(SavedAccountsTest, UpsertRecognisesTheUsernameOfANewId) {
    cfg::upsert_saved_account(config, "t1", make_user("u1", "ana"));
    cfg::upsert_saved_account(config, "t2", make_user("u2"));
    // No entry has the id u9, but the first has the username ana, so that entry takes the new id,
    // token and user in place: u1, u2 becomes u9, u2.
    cfg::upsert_saved_account(config, "t3", make_user("u9", "ana"));
    EXPECT_EQ(ids(), (std::vector<std::string>{"u9", "u2"}));
    EXPECT_EQ(config.saved_accounts[0].token, "t3");
    EXPECT_EQ(config.auth_user->id, "u9");
}

TEST_F(SavedAccountsTest, SwitchMakesTheFirstMatchActive) {
    // Two entries share the id u1. The switch takes token "a" and leaves the later one at its time
    // of 5.
    config.saved_accounts = {{"a", make_user("u1"), 3}, {"b", make_user("u2"), 4}, {"c", make_user("u1", "dup"), 5}};
    const auto before = now();
    auto chosen = cfg::switch_saved_account(config, "u1");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->token, "a");
    EXPECT_GE(chosen->last_used, before);
    EXPECT_EQ(config.saved_accounts[0].last_used, chosen->last_used);
    EXPECT_EQ(config.saved_accounts[2].last_used, 5u);
    EXPECT_EQ(config.auth_token, "a");
    EXPECT_EQ(config.auth_user, make_user("u1"));
}

TEST_F(SavedAccountsTest, SwitchToAnUnknownIdChangesNothing) {
    config.saved_accounts = {{"a", make_user("u1"), 3}};
    // A copy of the whole record, so a change to the session would show as well as one to the
    // list.
    const auto before = config;
    EXPECT_FALSE(cfg::switch_saved_account(config, "nobody"));
    EXPECT_EQ(config, before);
}

TEST_F(SavedAccountsTest, RemoveForgetsEveryMatchAndOnlyItsOwnSession) {
    config.saved_accounts = {{"a", make_user("u1"), 3}, {"b", make_user("u2"), 4}, {"c", make_user("u1", "dup"), 5}};
    config.auth_token = "b";
    config.auth_user = make_user("u2");

    // Both u1 entries go, while the session of u2 stays because it belongs to another account.
    cfg::remove_saved_account(config, "u1");
    EXPECT_EQ(ids(), std::vector<std::string>{"u2"});
    EXPECT_EQ(config.auth_token, "b");

    cfg::remove_saved_account(config, "u2");
    EXPECT_TRUE(config.saved_accounts.empty());
    // Removing the active account signs it out: the token and the user must both be empty.
    EXPECT_FALSE(config.auth_token || config.auth_user);
}
