// The store page's views over its catalogue: coming soon and released, and the browse filter.
#include "store/interface/store_game_item.hpp"
#include "store/store_state.hpp"
#include "ui/gadget_list_model.hpp"

#include <QStringList>

#include <gtest/gtest.h>

#include <utility>

namespace halvenport::store {
namespace {

// Only the fields these tests read are set, and the flag defaults to false, so a plain row counts
// as released.
StoreGameItem store_row(const QString& id, const QString& title, QStringList genres, bool coming_soon = false) {
    StoreGameItem row;
    row.id = id;
    row.title = title;
    row.genres = std::move(genres);
    row.coming_soon = coming_soon;
    return row;
}

QStringList view_ids(const ui::GadgetFilterModel<StoreGameItem>& view) {
    QStringList out;
    for (const auto& row : view.rows()) out << row.id;
    return out;
}

TEST(StoreViews, ComingSoonAndReleasedSplitTheCatalogueAndFollowRowChanges) {
    StoreState store;
    store.store_games().set_rows(
        {store_row("a", "Alpha", {}), store_row("b", "Beta", {}, true), store_row("c", "Gamma", {})});
    EXPECT_EQ(view_ids(store.store_coming_soon_games()), QStringList{"b"});
    EXPECT_EQ(view_ids(store.store_released_games()), (QStringList{"a", "c"}));

    // row is a copy, so the views can't see the changed flag until set_row writes it back. Alpha
    // then leaves a, c for the coming soon view, which lists it ahead of b because the views keep
    // the catalogue's order.
    auto row = store.store_games().row(0);
    row.coming_soon = true;
    store.store_games().set_row(0, row);
    EXPECT_EQ(view_ids(store.store_coming_soon_games()), (QStringList{"a", "b"}));
    EXPECT_EQ(view_ids(store.store_released_games()), QStringList{"c"});
}

TEST(StoreViews, BrowseFilterTakesItsCopiesOnlyWhenRefiltered) {
    StoreState store;
    store.store_games().set_rows({
        store_row("1", "Dark Souls Tactics", {"RPG", "Ação"}),
        store_row("2", "Darkest Night", {"rpg"}),
        store_row("3", "Bright Fields", {"RPG"}),
        store_row("4", "DARK ALLEY", {"RPG"}),
    });
    // Before the first refilter the browse view holds the whole catalogue.
    EXPECT_EQ(store.store_browse_games().size(), 4);

    store.set_store_selected_genre(QStringLiteral("RPG"));
    store.set_store_search_text(QStringLiteral("  Dark \t"));
    EXPECT_EQ(store.store_browse_games().size(), 4) << "properties alone change nothing";

    store.refilter_store_browse();
    // The search text is trimmed and compared without case, so "  Dark \t" finds rows 1, 2 and 4.
    // The genre is compared exactly, so the "rpg" of row 2 drops out, while row 1 passes on one of
    // its two genres.
    EXPECT_EQ(view_ids(store.store_browse_games()), (QStringList{"1", "4"}));

    // Empty text and an empty genre restrict nothing, but the old result stands until the next
    // refilter.
    store.set_store_search_text(QString());
    store.set_store_selected_genre(QString());
    EXPECT_EQ(view_ids(store.store_browse_games()), (QStringList{"1", "4"}));
    store.refilter_store_browse();
    EXPECT_EQ(store.store_browse_games().size(), 4);
}

TEST(StoreViews, SearchLowerCasesBeyondAscii) {
    StoreState store;
    // Lower-casing only A to Z would leave the É as it is and miss row 1.
    store.store_games().set_rows({store_row("1", "ÉPICO", {}), store_row("2", "Outro", {})});
    store.set_store_search_text(QStringLiteral("épico"));
    store.refilter_store_browse();
    EXPECT_EQ(view_ids(store.store_browse_games()), QStringList{"1"});
}

}  // namespace
}  // namespace halvenport::store
