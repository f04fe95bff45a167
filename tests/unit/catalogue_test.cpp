/*
 * Exercises the shared list of games in memory and the copy of it kept on disk. Replacing the list
 * swaps it as a whole and then calls the subscribed listeners, whose subscriptions end when their
 * handles are dropped or overwritten. Reads may run on one thread while another replaces the list.
 * The last test follows the list through a file, from keep to the catalogue that the next start
 * begins with, including the fall back to the built-in games.
 */
#include "core/state/catalogue.hpp"
#include "publisher.hpp"
#include "test_env.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace core = halvenport::core;
namespace api = halvenport::api;

namespace {

api::GameEntry game(std::string id, std::string name) {
    api::GameEntry entry;
    entry.id = std::move(id);
    entry.name = std::move(name);
    return entry;
}

std::vector<std::string> ids(const std::vector<api::GameEntry>& games) {
    std::vector<std::string> out;
    for (const auto& entry : games) out.push_back(entry.id);
    return out;
}

}  // namespace

TEST(Catalogue, FindsAndCopiesWhatItHolds) {
    const auto catalogue = std::make_shared<core::state::Catalogue>(std::vector{game("a", "Alpha"), game("b", "Beta")});
    EXPECT_EQ(ids(catalogue->games()), (std::vector<std::string>{"a", "b"}));
    ASSERT_TRUE(catalogue->find("b"));
    EXPECT_EQ(catalogue->find("b")->name, "Beta");
    EXPECT_FALSE(catalogue->find("c"));
    EXPECT_FALSE(catalogue->find(""));

    catalogue->replace({game("c", "Gamma")});
    EXPECT_EQ(ids(catalogue->games()), (std::vector<std::string>{"c"}));
    EXPECT_FALSE(catalogue->find("a")) << "a replacement drops the games it does not list";
    EXPECT_EQ(catalogue->find("c")->name, "Gamma");
}

TEST(Catalogue, EveryListenerHearsEachReplacementWhileSubscribed) {
    const auto catalogue = std::make_shared<core::state::Catalogue>();
    std::vector<std::string> heard;
    // The listener reads the catalogue from inside the notification. It must see the new list, and
    // replace must not hold a lock that games() needs while it calls listeners.
    auto first = catalogue->on_change([&] { heard.push_back("first " + std::to_string(catalogue->games().size())); });
    core::state::Catalogue::Subscription second =
        catalogue->on_change([&] { heard.push_back("second " + std::to_string(catalogue->games().size())); });

    catalogue->replace({game("a", "Alpha")});
    EXPECT_EQ(heard, (std::vector<std::string>{"first 1", "second 1"})) << "in the order they came, after the change";

    heard.clear();
    // Assigning an empty subscription ends the one held before.
    second = {};
    catalogue->replace({game("a", "Alpha"), game("b", "Beta")});
    EXPECT_EQ(heard, (std::vector<std::string>{"first 2"})) << "a dropped subscription hears nothing";

    heard.clear();
    { auto moved = std::move(first); }
    catalogue->replace({});
    EXPECT_TRUE(heard.empty()) << "the subscription went with the one it was moved to";
}

TEST(Catalogue, ASubscriptionMayOutliveItsCatalogue) {
    core::state::Catalogue::Subscription kept;
    {
        const auto catalogue = std::make_shared<core::state::Catalogue>();
        kept = catalogue->on_change([] {});
    }
    kept = {};  // ends without a catalogue to leave
    SUCCEED();
}

TEST(Catalogue, ReadsDuringReplacementsFromAnotherThreadSeeWholeLists) {
    // Sizes 1 and 3 differ by more than one, so a list caught halfway, with 0 or 2 games, would be
    // noticed. The game "a" is in both, so finding it must succeed whichever list is current.
    const std::vector<api::GameEntry> small{game("a", "Alpha")};
    const std::vector<api::GameEntry> large{game("a", "Alpha"), game("b", "Beta"), game("c", "Gamma")};
    const auto catalogue = std::make_shared<core::state::Catalogue>(small);
    std::thread writer([&] {
        for (int i = 0; i < 2000; ++i) catalogue->replace(i % 2 == 0 ? large : small);
    });
    for (int i = 0; i < 2000; ++i) {
        // Taken once and compared twice; two separate calls could see two different lists.
        const auto size = catalogue->games().size();
        EXPECT_TRUE(size == small.size() || size == large.size()) << size;
        EXPECT_TRUE(catalogue->find("a"));
    }
    writer.join();
}

// What a fetch read is kept whole for the next start, which begins with it; a start with nothing kept, or
// with a file that does not read, begins with the built-in catalogue.
TEST(Catalogue, TheListKeptOnDiskIsWhatTheNextStartBeginsWith) {
    halvenport::test::TempDir dir;
    const std::filesystem::path kept = core::state::catalogue_kept_beside(dir.path() / "config.json");
    // The suffix is added to the full file name, and ".json" stays.
    EXPECT_EQ(kept, dir.path() / "config.json.catalog");
    const auto builtin = api::builtin_catalog().games;
    EXPECT_FALSE(core::state::read_kept_catalogue(kept)) << "nothing is kept before a fetch reads";
    EXPECT_EQ(core::state::catalogue_at_start(kept)->games(), builtin);

    api::GameEntry lanterns = game("lanterns", "Lanterns");
    lanterns.app_id = 1003;
    lanterns.platforms["linux"] = {"lanterns/manifest-linux.json"};
    const auto started = core::state::catalogue_at_start(kept);
    // Mixes a built-in game with a new one, so the result equals neither the built-in list nor an
    // addition to it: the kept list replaces the built-in one on the next start.
    started->replace({builtin.back(), lanterns});
    ASSERT_TRUE(started->keep().has_value());
    EXPECT_EQ(core::state::read_kept_catalogue(kept), (std::vector{builtin.back(), lanterns}));
    EXPECT_EQ(core::state::catalogue_at_start(kept)->games(), (std::vector{builtin.back(), lanterns}));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(kept) += ".tmp")) << "no temporary is left";

    // Well-formed JSON whose only game has nothing but an id. The file is refused as a whole, and
    // the next start gets the built-in games instead of an empty or partial list.
    halvenport::test::write_file_bytes(kept, R"({"games": [{"id": "x"}]})");
    EXPECT_FALSE(core::state::read_kept_catalogue(kept)) << "a file that does not read is not used";
    EXPECT_EQ(core::state::catalogue_at_start(kept)->games(), builtin);
}
