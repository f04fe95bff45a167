#include "account/interface/inbox_rows.hpp"

#include "base/format.hpp"

namespace halvenport::account {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

QString age_text(const json::UtcDateTime& stamp, std::chrono::system_clock::time_point now) {
    return text(base::format_local_date(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(stamp.as_sys_time()), now));
}

}  // namespace

NotificationRowItem notification_row(const api::NotificationItem& item, std::chrono::system_clock::time_point now) {
    NotificationRowItem row;
    row.actor_username = text(item.actor_username.value_or(""));
    row.body = text(item.body);
    row.id = text(item.id);
    row.kind = text(item.kind);
    row.time = age_text(item.created_at, now);
    row.title = text(item.title);
    row.unread = !item.read;
    return row;
}

PlatformNoticeItem platform_notice_row(const api::AnnouncementItem& item, bool unread,
                                       std::chrono::system_clock::time_point now) {
    PlatformNoticeItem row;
    row.body = text(item.body);
    row.game_id = text(item.game_id.value_or(""));
    row.id = text(item.id);
    row.level = text(item.level);
    row.time = age_text(item.created_at, now);
    row.title = text(item.title);
    row.unread = unread;
    return row;
}

}  // namespace halvenport::account
