/*
 * Value types for store pages, store games, inventory items and the founder claim. StoreGame is
 * the outermost store record: it holds a StorePage by value, which in turn holds the languages,
 * age rating, links and system requirements, so the parts must be declared before the records that
 * contain them. The page records list their fields as defaulted, whereas StoreGame requires an id
 * and a title and InventoryItem requires everything but its icon. Because nested records are held
 * by value, a missing part shows up as an empty record and not as a null.
 */
#pragma once

// Store and inventory records of the backend. They are only read, never written.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.hpp"

namespace halvenport::api {

struct Language {
    std::string code;
    // The three flags are independent: a language may have subtitles without audio, for instance.
    bool interface = false;
    bool audio = false;
    bool subtitles = false;

    friend bool operator==(const Language&, const Language&) = default;
    static constexpr auto json_fields() {
        using R = Language;
        return json::record<R>("Language", json::defaulted("code", &R::code),
                               json::defaulted("interface", &R::interface), json::defaulted("audio", &R::audio),
                               json::defaulted("subtitles", &R::subtitles));
    }
};

// Age rating under the ClassInd scheme: "L", "10", "12", "14", "16" or "18".
struct AgeRating {
    // Kept as text because "L" is not a number. Do not order ratings by string comparison: in byte
    // order "L" comes after "18", although it is the rating for all audiences.
    std::string rating;
    std::vector<std::string> descriptors;

    friend bool operator==(const AgeRating&, const AgeRating&) = default;
    static constexpr auto json_fields() {
        using R = AgeRating;
        return json::record<R>("AgeRating", json::defaulted("rating", &R::rating),
                               json::defaulted("descriptors", &R::descriptors));
    }
};

// External links, listed on the game page in this order.
struct Links {
    std::string website;
    std::string discord;
    std::string x;
    std::string youtube;

    friend bool operator==(const Links&, const Links&) = default;
    static constexpr auto json_fields() {
        using R = Links;
        return json::record<R>("Links", json::defaulted("website", &R::website),
                               json::defaulted("discord", &R::discord), json::defaulted("x", &R::x),
                               json::defaulted("youtube", &R::youtube));
    }
};

// One tier of system requirements.
struct Requirements {
    std::string os;
    std::string cpu;
    std::string ram;
    std::string gpu;
    std::string storage;
    std::string graphics_api;
    std::string notes;

    friend bool operator==(const Requirements&, const Requirements&) = default;
    static constexpr auto json_fields() {
        using R = Requirements;
        return json::record<R>("Requirements", json::defaulted("os", &R::os), json::defaulted("cpu", &R::cpu),
                               json::defaulted("ram", &R::ram), json::defaulted("gpu", &R::gpu),
                               json::defaulted("storage", &R::storage),
                               json::defaulted("graphics_api", &R::graphics_api), json::defaulted("notes", &R::notes));
    }
};

struct PlatformRequirements {
    // Neither tier can be absent. An unfilled one is a Requirements with empty texts, so a reader
    // checks the content instead of a null.
    Requirements minimum;
    Requirements recommended;

    friend bool operator==(const PlatformRequirements&, const PlatformRequirements&) = default;
    static constexpr auto json_fields() {
        using R = PlatformRequirements;
        return json::record<R>("PlatformRequirements", json::defaulted("minimum", &R::minimum),
                               json::defaulted("recommended", &R::recommended));
    }
};

struct SystemRequirements {
    PlatformRequirements windows;
    // On Linux targets, the GNU dialects of GCC and Clang predefine linux as a macro. This member
    // name therefore needs a build where that macro is not defined, such as the strict -std=c++20
    // mode.
    PlatformRequirements linux;

    friend bool operator==(const SystemRequirements&, const SystemRequirements&) = default;
    static constexpr auto json_fields() {
        using R = SystemRequirements;
        return json::record<R>("SystemRequirements", json::defaulted("windows", &R::windows),
                               json::defaulted("linux", &R::linux));
    }
};

// The details of a game's store page.
struct StorePage {
    std::string library_cover_url;
    std::string library_hero_url;
    std::string logo_url;
    std::string icon_url;
    // An id and not a URL, unlike the image members above it, so it cannot be opened as an address
    // by itself.
    std::string trailer_youtube_id;
    std::vector<std::string> genres;
    std::vector<std::string> features;
    // Order matters to operator==: the same languages listed in another order make two pages
    // unequal. The same holds for genres and features.
    std::vector<Language> languages;
    std::string developer;
    std::string publisher;
    AgeRating age_rating;
    Links links;
    // Holds up to four tiers, reached by platform and then by level, for example
    // requirements.linux.minimum.cpu.
    SystemRequirements requirements;

    friend bool operator==(const StorePage&, const StorePage&) = default;
    static constexpr auto json_fields() {
        using R = StorePage;
        return json::record<R>(
            "StorePage", json::defaulted("library_cover_url", &R::library_cover_url),
            json::defaulted("library_hero_url", &R::library_hero_url), json::defaulted("logo_url", &R::logo_url),
            json::defaulted("icon_url", &R::icon_url), json::defaulted("trailer_youtube_id", &R::trailer_youtube_id),
            json::defaulted("genres", &R::genres), json::defaulted("features", &R::features),
            json::defaulted("languages", &R::languages), json::defaulted("developer", &R::developer),
            json::defaulted("publisher", &R::publisher), json::defaulted("age_rating", &R::age_rating),
            json::defaulted("links", &R::links), json::defaulted("requirements", &R::requirements));
    }
};

// One game of the store (GET /api/store/catalog answers with a list of them).
struct StoreGame {
    std::string id;
    // Signed here, but GameEntry in the catalogue has an unsigned app_id. Comparing the two
    // converts this one to unsigned, so -1 would equal 4294967295; check the sign first.
    std::optional<std::int32_t> app_id;
    std::string title;
    std::string tagline;
    std::string description;
    // Whole cents in an integer, which avoids rounding: 1999 stands for 19.99. Divide by 100 for
    // display only.
    std::int32_t price_cents = 0;  // 0 is free
    std::string banner_url;
    std::string thumbnail_url;
    // Split at the commas before matching a tag. A plain substring search for "rpg" would also
    // find "jrpg,indie".
    std::string tags;  // comma-separated, one text
    bool is_featured = false;
    std::string release_date;
    std::string author;
    // Stored beside price_cents and original_price_cents, and nothing here keeps the three
    // consistent. Integer arithmetic truncates: 15 percent of 1999 is 299.85, which becomes 299.
    std::int32_t discount_percent = 0;
    std::int32_t original_price_cents = 0;
    std::vector<std::string> screenshots;
    // The one flag that starts as true: StoreGame{} claims Windows support and no Linux support.
    // Changing this initializer changes what a record says before any value is assigned to it.
    bool supports_windows = true;
    bool supports_linux = false;
    // Free text, separate from the structured page.requirements. The record does not derive either
    // from the other, so both may be filled, or just one.
    std::string requirements_min;
    std::string requirements_recommended;
    // Compare with the exact text "coming_soon"; any other value, empty text included, carries no
    // special meaning.
    std::string visibility;  // "coming_soon" is the one value with a meaning
    // Always present as an object, so page.links and the like can be read without a check; the
    // texts inside may still be empty.
    StorePage page;
    bool has_achievements = false;
    bool has_cloud_saves = false;
    std::optional<std::string> org_name;

    friend bool operator==(const StoreGame&, const StoreGame&) = default;
    static constexpr auto json_fields() {
        using R = StoreGame;
        return json::record<R>(
            "StoreGame", json::required("id", &R::id), json::optional("app_id", &R::app_id),
            json::required("title", &R::title), json::defaulted("tagline", &R::tagline),
            json::defaulted("description", &R::description), json::defaulted("price_cents", &R::price_cents),
            json::defaulted("banner_url", &R::banner_url), json::defaulted("thumbnail_url", &R::thumbnail_url),
            json::defaulted("tags", &R::tags), json::defaulted("is_featured", &R::is_featured),
            json::defaulted("release_date", &R::release_date), json::defaulted("author", &R::author),
            json::defaulted("discount_percent", &R::discount_percent),
            json::defaulted("original_price_cents", &R::original_price_cents),
            json::defaulted("screenshots", &R::screenshots), json::defaulted("supports_windows", &R::supports_windows),
            json::defaulted("supports_linux", &R::supports_linux),
            json::defaulted("requirements_min", &R::requirements_min),
            json::defaulted("requirements_recommended", &R::requirements_recommended),
            json::defaulted("visibility", &R::visibility), json::defaulted("page", &R::page),
            json::defaulted("has_achievements", &R::has_achievements),
            json::defaulted("has_cloud_saves", &R::has_cloud_saves), json::optional("org_name", &R::org_name));
    }
};

// One item of a user's inventory (GET /api/inventory/me answers with a list of them).
struct InventoryItem {
    std::string id;
    std::string user_id;
    // Names the definition, while id names this item. The test for the badge therefore goes by
    // this member and not by id or by the display name.
    std::string item_def_id;  // "founder-badge" marks the founder badge
    std::string name;
    std::string description;
    std::string item_type;
    std::string rarity;
    std::optional<std::string> icon_url;
    // As opaque text it can be shown or compared for equality, but sorting by it is not guaranteed
    // to follow time.
    std::string acquired_at;  // opaque text

    friend bool operator==(const InventoryItem&, const InventoryItem&) = default;
    static constexpr auto json_fields() {
        using R = InventoryItem;
        return json::record<R>("InventoryItem", json::required("id", &R::id), json::required("user_id", &R::user_id),
                               json::required("item_def_id", &R::item_def_id), json::required("name", &R::name),
                               json::required("description", &R::description),
                               json::required("item_type", &R::item_type), json::required("rarity", &R::rarity),
                               json::optional("icon_url", &R::icon_url),
                               json::required("acquired_at", &R::acquired_at));
    }
};

// Reply of claiming the founder bundle.
struct ClaimResponse {
    std::optional<std::string> message;
    // Two levels of nothing: an unset optional means no list was given, while a set one may hold
    // an empty list. The two compare unequal, so test has_value() before looping over *items.
    std::optional<std::vector<InventoryItem>> items;

    friend bool operator==(const ClaimResponse&, const ClaimResponse&) = default;
    static constexpr auto json_fields() {
        using R = ClaimResponse;
        return json::record<R>("ClaimResponse", json::optional("message", &R::message),
                               json::optional("items", &R::items));
    }
};

}  // namespace halvenport::api
