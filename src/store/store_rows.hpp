#pragma once

// Builders of the store's rows from the backend's records: pure functions of their arguments.

#include "api/records.hpp"
#include "store/interface/store_game_item.hpp"

#include <QColor>
#include <QString>

#include <span>
#include <string>

namespace halvenport::store {

// Display names of the store's keys; unknown keys come back unchanged.
QString genre_name(const QString& key);
QString age_descriptor_name(const QString& key);
QString language_name(const QString& code);
QColor age_rating_color(const QString& rating);
FeatureBadge feature_badge(const QString& key);

// The description cut into headings, paragraphs and list items.
QList<DescriptionBlock> description_blocks(const QString& text);
// Plain requirement text as bullet lines: "• line" joined by "\n"; a line's own leading "*", "-" and
// "•" marks are dropped, and lines left empty too.
QString requirement_lines(const QString& text);

// One catalogue game as the store shows it; images, `wishlisted` and `review_summary` stay empty
// for the store's image, wishlist and review loaders.
StoreGameItem build_store_game_detail(const api::StoreGame& game, std::span<const std::string> owned_game_ids);

}  // namespace halvenport::store
