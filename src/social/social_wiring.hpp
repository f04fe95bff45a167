#pragma once

// The social slice's members as the launcher installs them, and the social area's events that every
// session the account opens is subscribed to.

#include "social/conversation.hpp"
#include "social/interface/social_services.hpp"
#include "social/social_events.hpp"
#include "social/social_links.hpp"
#include "social/social_windows.hpp"

#include <memory>

namespace halvenport::social {

class FriendsState;

// Fills every member of `social`; until the friends and chat controllers are made on the main window,
// no window opens and none is shown, and the start-up's friend refresh goes to the friends `panel`. `windows` are the
// friends and chat windows both controllers share, which the quit path hides. `links` are read when a member is called
// or a message comes: the composition root fills them once the session source exists. Returns the social area's
// events, which the composition root subscribes to each new session and attaches to the main window's views; they hand
// a friend's message to its conversation in `conversations`, whose unread counts the panel's friend rows show from now
// on. `account` is what the area keeps of the signed-in account.
std::shared_ptr<SocialEvents> install_social_services(const std::shared_ptr<social::SocialServices>& social,
                                                      const std::shared_ptr<const SocialLinks>& links,
                                                      FriendsState& panel,
                                                      const std::shared_ptr<SocialWindows>& windows,
                                                      const std::shared_ptr<Conversations>& conversations,
                                                      const std::shared_ptr<SocialAccount>& account);

}  // namespace halvenport::social
