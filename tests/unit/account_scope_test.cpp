// The account's scope: made with its session, ended when the source lets the session go (a sign-out and a
// direct switch alike) before the next session is announced; its end jobs, its windows, its posts and its
// file picks go with it.
#include "app/account_scope.hpp"
#include "app/scoped_window.hpp"
#include "app/session.hpp"
#include "app/session_posts.hpp"

#include "qt_wait.hpp"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using halvenport::app::Session;
using halvenport::app::SessionAccount;
using halvenport::app::SessionSource;
using halvenport::test::wait_until;

std::shared_ptr<Session> scope_session_of(std::string user_id) {
    return std::make_shared<Session>(SessionAccount{"http://127.0.0.1:9/api", "token-of-" + user_id, user_id},
                                     halvenport::app::SessionClients{});
}

// A window state as the windows' makers give it: a QObject that names its window (none here).
class ScopeTestWindowState : public QObject {
public:
    QQuickWindow* window() const { return nullptr; }
};

void drain_scope_ui() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each way the account can go: what the scope holds goes, and before the listeners hear the change.
TEST(AccountScope, EndsWithEveryChangeOfTheSessionBeforeTheChangeIsAnnounced) {
    struct Case {
        const char* name;
        std::function<void(SessionSource&, const std::shared_ptr<Session>&)> leave;
    };
    const std::vector<Case> cases = {
        {"sign-out", [](SessionSource& source, const auto&) { source.clear(); }},
        {"a direct switch", [](SessionSource& source, const auto&) { source.replace(scope_session_of("u2")); }},
        {"ended as the current one", [](SessionSource& source, const auto& s) { source.clear_if_current(s.get()); }},
        {"from another thread",
         [](SessionSource& source, const auto&) {
             std::thread([&source] { source.replace(scope_session_of("u2")); }).join();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sources = std::make_shared<SessionSource>();
        const auto first = scope_session_of("u1");
        sources->replace(first);
        std::vector<std::string> heard;
        const auto subscription =
            sources->on_change([&](const std::shared_ptr<const Session>&) { heard.push_back("change"); });
        const auto each_end = halvenport::app::at_each_account_end(sources, halvenport::app::no_owner,
                                                                   [&] { heard.push_back("account end"); });
        first->scope().on_end([&] { heard.push_back("end"); });
        const auto stop = first->scope().stop_token();
        ASSERT_TRUE(first->scope().live());

        c.leave(*sources, first);
        ASSERT_TRUE(wait_until([&] {
            drain_scope_ui();
            return std::ranges::find(heard, "change") != heard.end();
        }));
        EXPECT_FALSE(first->scope().live());
        EXPECT_TRUE(stop.stop_requested());
        // Whichever thread made the change, the listeners hear it once the scope has ended.
        EXPECT_EQ(heard, (std::vector<std::string>{"end", "account end", "change"}));

        bool late = false;
        first->scope().on_end([&] { late = true; });
        EXPECT_TRUE(late) << "a job registered after the end must run at once";
    }
}

// A reply and a file pick of the last account land nowhere; the same for the current one land.
TEST(AccountScope, PostsAndPicksRunOnlyWhileTheirScopeLives) {
    const auto sources = std::make_shared<SessionSource>();
    const auto first = scope_session_of("u1");
    sources->replace(first);
    std::vector<std::string> ran;

    class HeldChooser final : public halvenport::ui::FileChooser {
    public:
        void choose(const halvenport::ui::FileChooserRequest&, halvenport::ui::FileChooserDone done) override {
            held.push_back(std::move(done));
        }
        std::vector<halvenport::ui::FileChooserDone> held;
    } chooser;

    halvenport::app::post_while_current(halvenport::app::no_owner, std::shared_ptr<const Session>(first),
                                        [&] { ran.push_back("post of u1"); });
    halvenport::app::choose_in_scope(chooser, first, {}, [&](auto) { ran.push_back("pick of u1"); });
    sources->replace(scope_session_of("u2"));
    const auto second = sources->current();
    halvenport::app::post_in_scope(halvenport::app::no_owner, second->scope_handle(),
                                   [&] { ran.push_back("post of u2"); });
    ASSERT_EQ(chooser.held.size(), 1U);
    chooser.held.front()(std::filesystem::path("/tmp/picked.png"));
    ASSERT_TRUE(wait_until([&] {
        drain_scope_ui();
        return !ran.empty();
    }));
    drain_scope_ui();
    EXPECT_EQ(ran, (std::vector<std::string>{"post of u2"}));
}

// A window made in an account's scope is gone with it, and the next account's ask makes a new one.
TEST(AccountScope, AScopedWindowIsNewForTheNextAccountAndGoneWithItsOwn) {
    const auto sources = std::make_shared<SessionSource>();
    sources->replace(scope_session_of("u1"));
    halvenport::app::ScopedWindow<ScopeTestWindowState> slot;
    int ended = 0;
    const auto make = [&] {
        const auto session = sources->current();
        if (!slot.belongs_to(session))
            slot.make_in(
                session, new ScopeTestWindowState, [&] { ++ended; },
                &halvenport::app::drop_state_window<ScopeTestWindowState>);
        return slot.data();
    };
    QPointer<ScopeTestWindowState> first = make();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(make(), first.data()) << "the same account reuses its window";

    sources->replace(scope_session_of("u2"));
    EXPECT_EQ(slot.data(), nullptr) << "the last account's window is still reachable";
    EXPECT_EQ(ended, 1);
    drain_scope_ui();
    EXPECT_TRUE(first.isNull()) << "the last account's window was not deleted";
    QPointer<ScopeTestWindowState> second = make();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(slot.session(), sources->current()) << "a click in the window acts for its own account";

    // Switched from another thread: until its end reaches the UI thread the window is still there,
    // and a click in it acts for nobody, never for whoever is signed in by then.
    std::thread([&] { sources->replace(scope_session_of("u3")); }).join();
    EXPECT_NE(slot.data(), nullptr);
    EXPECT_EQ(slot.session(), nullptr);
    ASSERT_TRUE(wait_until([&] {
        drain_scope_ui();
        return slot.data() == nullptr;
    }));
    EXPECT_EQ(ended, 2);
    second = make();
    ASSERT_NE(second, nullptr);

    sources->clear();
    EXPECT_EQ(slot.data(), nullptr);
    drain_scope_ui();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(ended, 3);
}

// A window made for nobody (a sign-in form) and handed to the account it signed in stays as it is while
// that account lasts, and goes with it: the next person gets a new one.
TEST(AccountScope, AWindowHandedToAnAccountGoesWithIt) {
    const auto sources = std::make_shared<SessionSource>();
    halvenport::app::ScopedWindow<ScopeTestWindowState> slot;
    int ended = 0;
    QPointer<ScopeTestWindowState> form = slot.make_in(
        nullptr, new ScopeTestWindowState, [&] { ++ended; }, &halvenport::app::drop_state_window<ScopeTestWindowState>);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(slot.belongs_to(nullptr));

    sources->replace(scope_session_of("u1"));
    slot.hand_to(sources->current());
    EXPECT_EQ(slot.data(), form.data()) << "handing the window over made another";
    EXPECT_TRUE(slot.belongs_to(sources->current()));
    EXPECT_EQ(ended, 0);

    sources->clear();
    EXPECT_EQ(slot.data(), nullptr);
    EXPECT_EQ(ended, 1);
    drain_scope_ui();
    EXPECT_TRUE(form.isNull()) << "the form the account signed in with outlived it";
}

// Work done before its account leaves (a dialog closed, an upload answered) lets its end job go: a
// thousand clicks leave nothing behind, and what is still held runs at the end, once.
TEST(AccountScope, AnEndJobLetGoBeforeTheEndLeavesNothingBehind) {
    const auto sources = std::make_shared<SessionSource>();
    const auto first = scope_session_of("u1");
    sources->replace(first);
    int ran = 0;
    auto captured = std::make_shared<int>(0);
    const std::weak_ptr<int> captured_seen = captured;
    halvenport::app::AccountScope::EndJob job;
    for (int click = 0; click < 1000; ++click)
        job = first->scope().on_end_while_held([captured, &ran] { ran += 1000; });
    captured.reset();
    job = {};
    EXPECT_TRUE(captured_seen.expired()) << "an end job let go still holds what it captured";
    const auto kept = first->scope().on_end_while_held([&] { ++ran; });

    sources->clear();
    drain_scope_ui();
    EXPECT_EQ(ran, 1);
    const auto late = first->scope().on_end_while_held([&] { ++ran; });
    EXPECT_EQ(ran, 2) << "an end job asked for after the end runs at once";
}

}  // namespace
