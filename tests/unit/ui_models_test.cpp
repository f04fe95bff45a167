#include "launcher/frame/main_window_state.hpp"
#include "launcher/main_window_pages.hpp"
#include "library/library_rows.hpp"
#include "social/interface/chat_message_item.hpp"
#include "store/interface/store_game_item.hpp"
#include "ui/gadget_list_model.hpp"
#include "ui/image_ref.hpp"

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using namespace halvenport::ui;
using halvenport::social::ChatMessageItem;
using namespace halvenport::library;
using namespace halvenport::store;
using halvenport::launcher::MainWindowState;

LibraryGameItem library_row(const QString& id, bool selected = false) {
    LibraryGameItem row;
    row.id = id;
    row.title = id.toUpper();
    row.status = QStringLiteral("Instalado");
    row.available = true;
    row.selected = selected;
    return row;
}

StoreGameItem store_row(const QString& id, const QString& title, QStringList genres, bool coming_soon = false) {
    StoreGameItem row;
    row.id = id;
    row.title = title;
    row.genres = std::move(genres);
    row.coming_soon = coming_soon;
    return row;
}

QStringList ids(const GadgetFilterModel<StoreGameItem>& view) {
    QStringList out;
    for (const auto& row : view.rows()) out << row.id;
    return out;
}

TEST(GadgetListModel, RolesAreTheGadgetPropertiesPlusTheWholeRow) {
    GadgetListModel<LibraryGameItem> model;
    model.set_rows({library_row("a", true)});
    const auto roles = model.roleNames();
    EXPECT_EQ(roles.value(GadgetListModelBase::kRowRole), "row");
    ASSERT_EQ(roles.size(), 1 + LibraryGameItem::staticMetaObject.propertyCount());
    const auto role_of = [&](const QByteArray& name) { return roles.key(name, -1); };
    const auto index = model.index(0);
    EXPECT_EQ(model.data(index, role_of("title")).toString(), "A");
    EXPECT_EQ(model.data(index, role_of("selected")).toBool(), true);
    EXPECT_EQ(model.data(index, GadgetListModelBase::kRowRole).value<LibraryGameItem>(), library_row("a", true));
    EXPECT_FALSE(model.data(model.index(1), role_of("title")).isValid());
    EXPECT_FALSE(model.get(5).isValid());
}

TEST(GadgetListModel, SetRowsResetsAndSetRowChangesOneRowInPlace) {
    GadgetListModel<LibraryGameItem> model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy counts(&model, &GadgetListModelBase::count_changed);

    model.set_rows({library_row("a"), library_row("b")});
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(counts.size(), 1);
    EXPECT_EQ(model.count(), 2);

    auto changed = model.row(1);
    changed.icon = ImageRef{QStringLiteral("image://hp/b?v=1"), 32, 32};
    model.set_row(1, changed);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 1);
    EXPECT_EQ(model.row(1).icon.width, 32);

    model.set_row(1, changed);  // unchanged
    model.set_row(7, changed);  // out of range
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(resets.size(), 1);

    model.set_rows({library_row("c"), library_row("d")});
    EXPECT_EQ(counts.size(), 1) << "same length, count unchanged";
}

TEST(GadgetListModel, AppendAndRemove) {
    GadgetListModel<ChatMessageItem> model;
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    ChatMessageItem message;
    message.content = QStringLiteral("oi");
    model.append(message);
    model.append(message);
    EXPECT_EQ(inserted.size(), 2);
    model.remove(0);
    model.remove(3);
    EXPECT_EQ(model.size(), 1);
}

TEST(StoreViews, ComingSoonAndReleasedSplitTheCatalogueAndFollowRowChanges) {
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    state.store().store_games().set_rows(
        {store_row("a", "Alpha", {}), store_row("b", "Beta", {}, true), store_row("c", "Gamma", {})});
    EXPECT_EQ(ids(state.store().store_coming_soon_games()), QStringList{"b"});
    EXPECT_EQ(ids(state.store().store_released_games()), (QStringList{"a", "c"}));

    auto row = state.store().store_games().row(0);
    row.coming_soon = true;
    state.store().store_games().set_row(0, row);
    EXPECT_EQ(ids(state.store().store_coming_soon_games()), (QStringList{"a", "b"}));
    EXPECT_EQ(ids(state.store().store_released_games()), QStringList{"c"});
}

TEST(StoreViews, BrowseFilterTakesItsCopiesOnlyWhenRefiltered) {
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    state.store().store_games().set_rows({
        store_row("1", "Dark Souls Tactics", {"RPG", "Ação"}),
        store_row("2", "Darkest Night", {"rpg"}),
        store_row("3", "Bright Fields", {"RPG"}),
        store_row("4", "DARK ALLEY", {"RPG"}),
    });
    EXPECT_EQ(state.store().store_browse_games().size(), 4);

    state.store().set_store_selected_genre(QStringLiteral("RPG"));
    state.store().set_store_search_text(QStringLiteral("  Dark \t"));
    EXPECT_EQ(state.store().store_browse_games().size(), 4) << "properties alone change nothing";

    state.store().refilter_store_browse();
    EXPECT_EQ(ids(state.store().store_browse_games()), (QStringList{"1", "4"}));

    state.store().set_store_search_text(QString());
    state.store().set_store_selected_genre(QString());
    EXPECT_EQ(ids(state.store().store_browse_games()), (QStringList{"1", "4"}));
    state.store().refilter_store_browse();
    EXPECT_EQ(state.store().store_browse_games().size(), 4);
}

TEST(StoreViews, SearchLowerCasesBeyondAscii) {
    MainWindowState state{halvenport::launcher::make_main_window_pages()};
    state.store().store_games().set_rows({store_row("1", "ÉPICO", {}), store_row("2", "Outro", {})});
    state.store().set_store_search_text(QStringLiteral("épico"));
    state.store().refilter_store_browse();
    EXPECT_EQ(ids(state.store().store_browse_games()), QStringList{"1"});
}

}  // namespace
