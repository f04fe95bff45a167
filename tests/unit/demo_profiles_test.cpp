// The demo world's profile pages as the launcher's requests read them: who a target names, what the
// viewer may delete, and comments kept in memory.
#include "api/client_factory.hpp"
#include "api/requests.hpp"
#include "api/routes.hpp"
#include "base/runtime.hpp"
#include "fake_backend.hpp"
#include "run_task.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace halvenport::api {
namespace {

using namespace std::chrono_literals;

// GoogleTest builds a new fixture for each test, so comments and play time written by one test
// start afresh in the next. Members are built in the order of their declaration: the backend must
// stand before the client, which takes its address.
class DemoProfiles : public ::testing::Test {
protected:
    // The world is installed in the body, once the backend exists, and the token it yields
    // replaces the empty one. The token belongs to account u-1.
    DemoProfiles() { demo = SessionToken(testing::install_demo_world(backend).token); }
    // The runtime is stopped while the backend and the client still exist. Members are destroyed
    // in reverse order, so without this the runtime would outlive both with its tasks still
    // running.
    ~DemoProfiles() override { runtime.shutdown(1s); }

    // The token is a parameter so that a test can read the same page signed in and, with an empty
    // token, signed out.
    RequestResult<FullProfileData> profile(const std::string& target, const SessionToken& token) {
        return testing::run_task(runtime, fetch_profile({api, token}, target));
    }

    base::Runtime runtime;
    testing::FakeBackend backend;
    ApiClient api = new_api_client(backend.base_url());
    SessionToken demo{""};
};

TEST_F(DemoProfiles, ATargetIsAnIdANameWithOrWithoutAtOrAHashAndACode) {
    // The number after the hash is the account's account_id, so "#1002" and "u-2" name the same
    // page.
    for (const char* target : {"u-2", "amiga", "@amiga", "#1002"}) {
        const auto page = profile(target, demo);
        ASSERT_TRUE(page) << target;
        EXPECT_EQ(page->id, "u-2") << target;
        EXPECT_FALSE(page->is_own_profile) << target;
        EXPECT_EQ(page->account_id, 1002) << target;
    }
    // A number without its hash is neither an id nor a name, and "@" leaves an empty name. Each
    // must fail and not fall back to some other page, such as the viewer's own.
    for (const char* target : {"nobody", "#9999", "1002", "@", ""}) {
        const auto page = profile(target, demo);
        EXPECT_FALSE(page) << target;
    }
}

TEST_F(DemoProfiles, TheOwnPageCarriesItsGamesFriendsAndDeletableComments) {
    const auto own = profile("u-1", demo);
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->is_own_profile);
    EXPECT_EQ(own->country, "Brasil");
    // A missing bio fails here in the same way as an empty one.
    EXPECT_FALSE(own->bio.value_or("").empty());
    ASSERT_EQ(own->recent_games.size(), 3u);
    EXPECT_EQ(own->total_playtime_seconds, 45000);
    EXPECT_EQ(own->friends_count, 1u);
    ASSERT_EQ(own->friends.size(), 1u);
    EXPECT_EQ(own->friends[0].username, "amiga");
    EXPECT_TRUE(own->mutual_friends.empty());
    ASSERT_EQ(own->comments.size(), 1u);
    EXPECT_EQ(own->comments[0].author_username, "amiga");
    // amiga wrote this comment, so demo's right to delete it comes from owning the page, not from
    // being its author.
    EXPECT_TRUE(own->comments[0].can_delete) << "on the own profile";

    // Signed out the same page is nobody's own and nothing can be deleted.
    const auto anonymous = profile("u-1", SessionToken(""));
    ASSERT_TRUE(anonymous);
    EXPECT_FALSE(anonymous->is_own_profile);
    EXPECT_FALSE(anonymous->comments[0].can_delete);
}

// A game's end reports its play time: the profile's recent games show the game first with the added
// seconds, a game not played before included, and the total grows with them.
TEST_F(DemoProfiles, ReportedPlayTimeLeadsTheRecentGamesAndAddsToTheTotal) {
    const auto before = profile("u-1", demo);
    ASSERT_TRUE(before);
    ASSERT_EQ(before->recent_games.size(), 3u);
    // The game must start in second place: were it first already, the report could not be seen to
    // move it to the front.
    ASSERT_EQ(before->recent_games[1].game_id, "lanterns");
    const std::int64_t lanterns = before->recent_games[1].playtime_seconds;
    // For lanterns the reported seconds are added to what the page showed before. pocket-orbit was
    // not on the page, so its play time is the 60 reported seconds themselves.
    const struct {
        const char* game_id;
        std::uint64_t seconds;
        const char* title;
        std::int64_t playtime;
    } reports[] = {{"lanterns", 120, "Lanterns", lanterns + 120}, {"pocket-orbit", 60, "Pocket Orbit", 60}};
    // A running total, as each report adds to the one before: from 45000 it goes to 45120 and then
    // to 45180.
    std::int64_t total = before->total_playtime_seconds;
    for (const auto& report : reports) {
        const auto sent = testing::run_task(runtime, report_playtime({api, demo}, report.game_id, report.seconds));
        ASSERT_TRUE(sent) << report.game_id << ": " << sent.error().message();
        total += static_cast<std::int64_t>(report.seconds);
        const auto after = profile("u-1", demo);
        ASSERT_TRUE(after);
        ASSERT_FALSE(after->recent_games.empty());
        EXPECT_EQ(after->recent_games[0].game_id, report.game_id);
        EXPECT_EQ(after->recent_games[0].title, report.title);
        EXPECT_EQ(after->recent_games[0].playtime_seconds, report.playtime);
        EXPECT_EQ(after->total_playtime_seconds, total);
    }
    // Nobody else's page changes.
    const auto amiga = profile("u-2", demo);
    ASSERT_TRUE(amiga);
    EXPECT_EQ(amiga->recent_games[0].game_id, "emberfold");

    // Signed out nothing is recorded.
    EXPECT_FALSE(testing::run_task(runtime, report_playtime({api, SessionToken("")}, "lanterns", 1)));
}

TEST_F(DemoProfiles, CommentsArePostedFirstAndDeletedByTheirAuthor) {
    // The two spaces must come back unchanged when the page is read below, so the text is not
    // trimmed on its way.
    const auto posted = testing::run_task(runtime, post_profile_comment({api, demo}, "u-2", "  "));
    ASSERT_TRUE(posted) << "spaces are a comment";
    EXPECT_TRUE(posted->can_delete);
    auto page = profile("u-2", demo);
    ASSERT_TRUE(page);
    // The world already has one comment on this page, written by demo; the new one stands before
    // it.
    ASSERT_EQ(page->comments.size(), 2u);
    EXPECT_EQ(page->comments[0].id, posted->id);
    EXPECT_EQ(page->comments[0].content, "  ");
    EXPECT_TRUE(page->comments[1].can_delete) << "demo wrote it";

    // The request is built and sent by hand to see the reply's bare status. It is moved into send,
    // so it cannot be used again afterwards.
    auto built = routes::delete_comment(api.base_url, demo, posted->id);
    ASSERT_TRUE(built);
    const auto deleted = testing::run_task(runtime, api.client.send(std::move(*built)));
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->status(), 204);
    page = profile("u-2", demo);
    ASSERT_TRUE(page);
    // The comment the world came with is the one left.
    EXPECT_EQ(page->comments.size(), 1u);
    EXPECT_FALSE(testing::run_task(runtime, post_profile_comment({api, SessionToken("")}, "u-2", "oi")));
}

}  // namespace
}  // namespace halvenport::api
