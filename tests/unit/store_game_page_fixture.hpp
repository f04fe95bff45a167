#pragma once

// A game's store page against the demo world's backend, with the store controller serving it.

#include "store/store_controller.hpp"

#include "api/client_factory.hpp"
#include "fake_backend.hpp"
#include "loopback_fixture.hpp"
#include "qt_wait.hpp"
#include "record_edit.hpp"
#include "store/interface/store_game_item.hpp"
#include "store/store_state.hpp"
#include "store_links_fixture.hpp"
#include "test_env.hpp"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace halvenport::testing {

inline store::StoreGameItem catalogue_row(const char* id, const char* title) {
    store::StoreGameItem row;
    row.id = QString::fromUtf8(id);
    row.title = QString::fromUtf8(title);
    return row;
}

// The store controller on a store page, against the demo world's backend; the page is the deriving
// fixture's: the store's page alone or the one of a whole main window.
class StoreGamePageFixture : public ::testing::Test {
protected:
    virtual store::StoreState& store_page() = 0;
    // What stands for the main window in the session's links.
    virtual QObject& page_owner() = 0;

    void SetUp() override {
        demo = install_demo_world(backend);
        context = loopback_handles_over(page_owner(), runtime, backend.base_url());
        // The wishlist and reviews load through the store's client; the pictures load nowhere, so nothing
        // leaves the machine.
        context.clients.main = api::make_http_client();
        controller = std::make_shared<store::StoreController>(store_page(), store_links(context, {}));
        controller->connect();
    }
    void TearDown() override {
        runtime.shutdown(std::chrono::seconds(2));
        QCoreApplication::processEvents();
        // The page, the deriving fixture's, goes before this fixture's members: the controller goes first.
        controller.reset();
    }

    void sign_in() {
        change_record(context.config, [&](core::state::config::LauncherConfig& state) {
            state.auth_token = demo.token;
            state.auth_user = api::AuthUserInfo{};
            state.auth_user->id = "u-1";
            state.auth_user->owned_game_ids = std::vector<std::string>{"emberfold"};
        });
        follow_config_session(context);
    }
    std::size_t fetches(const std::string& id) { return backend.requests_to("/api/store/game/" + id).size(); }
    // Lets the posted closures of replies already sent run.
    void settle() {
        test::wait_until([] { return false; }, std::chrono::milliseconds(200));
    }

    test::ScopedEnv test_env{"HALVENPORT_TEST_ENV", "1"};
    FakeBackend backend;
    DemoSession demo;
    base::Runtime runtime;
    LoopbackHandles context;
    std::shared_ptr<store::StoreController> controller;
};

}  // namespace halvenport::testing
