#pragma once

// The rows of the top bar's inbox panels, built from the inbox records. Pure functions.

#include "api/records/social_records.hpp"
#include "ui/row_types.hpp"

#include <QString>

#include <chrono>

namespace halvenport::ui {

// A notification as its row shows it: the actor's user name ("" when none), unread while not read,
// and its age seen from `now` (base::format_local_date).
NotificationRowItem notification_row(const api::NotificationItem& item, std::chrono::system_clock::time_point now);

// An announcement as its row shows it; whether it counts as unread is the feed's to say.
PlatformNoticeItem platform_notice_row(const api::AnnouncementItem& item, bool unread,
                                       std::chrono::system_clock::time_point now);

// User-perceived characters (grapheme clusters) of `text`: a letter with a combining accent or one
// emoji counts once. The inbox rows size their bodies by it.
int grapheme_count(const QString& text);

}  // namespace halvenport::ui
