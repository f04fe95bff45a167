#pragma once

// One game of the store catalogue as the store cards, the game page and the library's art show it, with the
// page's own rows.

#include "ui/gadget_macros.hpp"
#include "ui/image_ref.hpp"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

namespace halvenport::store {

// Description cut into headings (kind 0), paragraphs (kind 1) and list items (kind 2).
struct DescriptionBlock {
    Q_GADGET
    QML_VALUE_TYPE(descriptionBlock)
    HP_FIELD(int, kind, 0)
    HP_FIELD(QString, text)

public:
    static constexpr int kHeading = 0;
    static constexpr int kParagraph = 1;
    static constexpr int kListItem = 2;
    bool operator==(const DescriptionBlock&) const = default;
};

struct FeatureBadge {
    Q_GADGET
    QML_VALUE_TYPE(featureBadge)
    HP_FIELD(halvenport::ui::ImageRef, icon)
    HP_FIELD(QString, label)

public:
    bool operator==(const FeatureBadge&) const = default;
};

struct LanguageRow {
    Q_GADGET
    QML_VALUE_TYPE(languageRow)
    HP_FIELD(bool, audio, false)
    HP_FIELD(bool, interface, false)
    HP_FIELD(QString, name)
    HP_FIELD(bool, subtitles, false)

public:
    bool operator==(const LanguageRow&) const = default;
};

struct LinkRow {
    Q_GADGET
    QML_VALUE_TYPE(linkRow)
    HP_FIELD(QString, label)
    HP_FIELD(QString, url)

public:
    bool operator==(const LinkRow&) const = default;
};

struct RequirementRow {
    Q_GADGET
    QML_VALUE_TYPE(requirementRow)
    HP_FIELD(QString, label)
    HP_FIELD(QString, value)

public:
    bool operator==(const RequirementRow&) const = default;
};

// One game of the store catalogue with everything the store cards and the game page show.
// Image fields stay empty until the store's image loader fills them.
struct StoreGameItem {
    Q_GADGET
    QML_VALUE_TYPE(storeGameItem)
    HP_LIST_FIELD(DescriptionBlock, description_blocks)
    HP_LIST_FIELD(FeatureBadge, features)
    HP_FIELD(QStringList, genres)
    HP_LIST_FIELD(LanguageRow, languages)
    HP_LIST_FIELD(LinkRow, links)
    HP_LIST_FIELD(RequirementRow, linux_min_requirements)
    HP_LIST_FIELD(RequirementRow, linux_rec_requirements)
    HP_LIST_FIELD(RequirementRow, windows_min_requirements)
    HP_LIST_FIELD(RequirementRow, windows_rec_requirements)

    HP_FIELD(QString, age_descriptors)
    HP_FIELD(QString, age_rating)
    HP_FIELD(QString, author)
    HP_FIELD(QString, banner_url)
    HP_FIELD(QString, cover_url)
    HP_FIELD(QString, description)
    HP_FIELD(QString, developer)
    HP_FIELD(QString, genres_text)
    HP_FIELD(QString, hero_url)
    HP_FIELD(QString, icon_url)
    HP_FIELD(QString, id)
    HP_FIELD(QString, logo_url)
    HP_FIELD(QString, original_price_text)
    HP_FIELD(QString, price_text)
    HP_FIELD(QString, publisher)
    HP_FIELD(QString, release_date)
    HP_FIELD(QString, requirements_min)
    HP_FIELD(QString, requirements_recommended)
    HP_FIELD(QString, review_summary)
    HP_FIELD(QString, screenshot_1)
    HP_FIELD(QString, screenshot_2)
    HP_FIELD(QString, screenshot_3)
    HP_FIELD(QString, screenshot_4)
    HP_FIELD(QString, tagline)
    HP_FIELD(QString, tags)
    HP_FIELD(QString, thumbnail_url)
    HP_FIELD(QString, title)
    HP_FIELD(QString, trailer_youtube_id)

    HP_FIELD(halvenport::ui::ImageRef, banner_image)
    HP_FIELD(halvenport::ui::ImageRef, card_image)
    HP_FIELD(halvenport::ui::ImageRef, cover_image)
    HP_FIELD(halvenport::ui::ImageRef, icon_image)
    HP_FIELD(halvenport::ui::ImageRef, logo_image)
    HP_FIELD(halvenport::ui::ImageRef, screenshot_image_1)
    HP_FIELD(halvenport::ui::ImageRef, screenshot_image_2)
    HP_FIELD(halvenport::ui::ImageRef, screenshot_image_3)
    HP_FIELD(halvenport::ui::ImageRef, screenshot_image_4)
    HP_FIELD(halvenport::ui::ImageRef, trailer_image)

    HP_FIELD(QColor, age_rating_color)
    HP_FIELD(int, discount_percent, 0)
    HP_FIELD(int, price_cents, 0)
    HP_FIELD(int, screenshot_count, 0)

    HP_FIELD(bool, coming_soon, false)
    HP_FIELD(bool, featured, false)
    HP_FIELD(bool, owned, false)
    HP_FIELD(bool, supports_linux, false)
    HP_FIELD(bool, supports_windows, false)
    HP_FIELD(bool, wishlisted, false)

public:
    bool operator==(const StoreGameItem&) const = default;
};

}  // namespace halvenport::store
