/*
 * Creates the state objects behind the main window's pages and returns them with a map that gives
 * each one under its name. The objects come first, since both the map and the profile function are
 * made from their pointers.
 */
#include "launcher/main_window_pages.hpp"

#include "account/account_state.hpp"
#include "library/downloads_state.hpp"
#include "library/library_state.hpp"
#include "profile/profile_state.hpp"
#include "social/friends_state.hpp"
#include "store/store_state.hpp"

namespace halvenport::launcher {

launcher::MainWindowPages make_main_window_pages() {
    launcher::MainWindowPages pages{.account = new account::AccountState,
                                    .library = new library::LibraryState,
                                    .downloads = new library::DownloadsState,
                                    .store = new store::StoreState,
                                    .friends = new social::FriendsState,
                                    .profile = new profile::ProfileState,
                                    .properties = {},
                                    .open_profile = {}};
    // The element type turns each page into a plain `QObject*`, so the loop stores them all as the
    // same variant type; "store", for example, leads to `pages.store`. Names have to differ, as a
    // repeated one would replace the earlier page.
    const std::pair<const char*, QObject*> named[] = {
        {"account", pages.account}, {"library", pages.library}, {"downloads", pages.downloads},
        {"store", pages.store},     {"friends", pages.friends}, {"profile", pages.profile},
    };
    for (const auto& [name, page] : named)
        pages.properties.insert(QString::fromLatin1(name), QVariant::fromValue(page));
    // The window state that adopts the profile holds this function.
    pages.open_profile = [profile = pages.profile](const QString& user_id) { profile->open_profile(user_id); };
    return pages;
}

}  // namespace halvenport::launcher
