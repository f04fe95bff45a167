#pragma once

// The profile page's own rows: the games played lately and the inventory, and their builders.

#include "api/records.hpp"
#include "profile/interface/profile_comment_item.hpp"
#include "ui/gadget_macros.hpp"
#include "ui/image_ref.hpp"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

namespace halvenport::profile {

// One game a profile played lately.
struct RecentGameItem {
    Q_GADGET
    QML_VALUE_TYPE(recentGameItem)
    HP_FIELD(QString, game_id)
    HP_FIELD(QString, last_played)
    HP_FIELD(QString, playtime)
    HP_FIELD(QString, title)

public:
    bool operator==(const RecentGameItem&) const = default;
};

// One item of the signed-in user's inventory on the profile page.
struct InventoryRow {
    Q_GADGET
    QML_VALUE_TYPE(inventoryRow)
    HP_FIELD(QString, acquired_at)
    HP_FIELD(QString, description)
    HP_FIELD(QString, icon)
    HP_FIELD(QString, id)
    HP_FIELD(QString, item_def_id)
    HP_FIELD(QString, kind_label)
    HP_FIELD(QString, name)
    HP_FIELD(QString, rarity_label)
    HP_FIELD(QColor, rarity_background)
    HP_FIELD(QColor, rarity_color)

public:
    bool operator==(const InventoryRow&) const = default;
};

ProfileCommentItem profile_comment_to_item(const api::FullProfileComment& comment,
                                           std::chrono::system_clock::time_point now);

// `last_played` is empty when the stamp is not RFC 3339.
RecentGameItem profile_recent_game_to_item(const api::RecentGame& game, std::chrono::system_clock::time_point now);

// One inventory item with its rarity label, icon key and colours and its kind label.
InventoryRow build_inventory_row(const api::InventoryItem& item);

}  // namespace halvenport::profile
