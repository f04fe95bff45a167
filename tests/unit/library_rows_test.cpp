/*
 * Checks the helpers that turn backend records into the text and order the library page shows:
 * branch labels, achievement percentages and unlock dates, the sorted achievement list, and the
 * game a purchase notice names. Each test builds its input in memory and compares the helper's
 * return value, so no window or server is involved and the tests can run in any order. Within a
 * test, one record is often changed and passed in again, so its later expectations depend on the
 * fields set before them.
 */
#include "library/library_rows.hpp"

#include <QDateTime>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

namespace api = halvenport::api;
using halvenport::library::achievement_percent_text;
using halvenport::library::achievement_unlock_text;
using halvenport::library::beta_item;
using halvenport::library::build_achievement_rows;
using halvenport::library::game_named_first;
using halvenport::library::LibraryGameItem;

TEST(BetaItemFromBranch, LabelsAndDetails) {
    api::BranchInfo branch;
    branch.name = "default";
    EXPECT_EQ(beta_item(branch).label, "Versão pública (recomendada)");
    EXPECT_EQ(beta_item(branch).details, "");
    branch.name = "experimental";
    branch.version = "1.4.0";
    branch.description = "Novo mapa";
    const auto item = beta_item(branch);
    EXPECT_EQ(item.label, "experimental · beta");
    EXPECT_EQ(item.details, "v1.4.0 — Novo mapa");
    EXPECT_EQ(item.name, "experimental");
    // With the version gone, the "v" prefix and the dash go too, leaving the description alone.
    branch.version.reset();
    EXPECT_EQ(beta_item(branch).details, "Novo mapa");
}

api::AchievementView achievement_view(std::string name, std::optional<std::string> unlocked_at, double percent) {
    api::AchievementView view;
    // The name is copied here before the next line moves from it; swapped, the api name would be
    // read from a moved-from string.
    view.api_name = name;
    view.display_name = std::move(name);
    view.unlocked_at = std::move(unlocked_at);
    view.global_percent = percent;
    return view;
}

TEST(AchievementTexts, PercentagesRoundHalvesToEvenAndDatesReadAsRfc3339) {
    // Zero and negative shares give no text, and 0.3 reads "<1%" where rounding would show 0%.
    // Ties go to the even neighbour: 12.5 gives 12, 13.5 gives 14.
    const std::pair<double, const char*> percents[] = {
        {0.0, ""},
        {-3.0, ""},
        {0.3, "<1% dos jogadores"},
        {1.0, "1% dos jogadores"},
        {12.5, "12% dos jogadores"},
        {13.5, "14% dos jogadores"},
        {37.4, "37% dos jogadores"},
        {99.6, "100% dos jogadores"},
    };
    for (const auto& [percent, text] : percents) EXPECT_EQ(achievement_percent_text(percent), text) << percent;

    const QString noon_utc = achievement_unlock_text(QStringLiteral("2024-03-05T12:00:00Z"));
    // The expected day is converted to local time as well, because noon UTC already falls on the
    // next day in zones far enough east.
    EXPECT_EQ(noon_utc, QDateTime(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC).toLocalTime().toString("dd/MM/yyyy"));
    EXPECT_EQ(achievement_unlock_text(QStringLiteral("ontem")), "Desbloqueada");
    EXPECT_EQ(achievement_unlock_text(QStringLiteral("2024-03-05T12:00:00")), "Desbloqueada");  // no offset
}

TEST(AchievementRowsBuild, UnlockedNewestFirstThenLockedByShareAndCountsFromTheReply) {
    api::GameAchievements reply;
    reply.total = 3;
    // June has a smaller share than May (40 against 50) yet must come first, so the date decides
    // among unlocked rows; the locked ones go by share, 80 before 12.5.
    reply.achievements = {
        achievement_view("rare", std::nullopt, 12.5),
        achievement_view("may", "2024-05-01T10:00:00Z", 50.0),
        achievement_view("common", std::nullopt, 80.0),
        achievement_view("june", "2024-06-01T09:00:00Z", 40.0),
    };
    auto rows = build_achievement_rows(reply);
    ASSERT_EQ(rows.rows.size(), 4);
    EXPECT_EQ(rows.rows[0].display_name, "june");
    EXPECT_EQ(rows.rows[1].display_name, "may");
    EXPECT_EQ(rows.rows[2].display_name, "common");
    EXPECT_EQ(rows.rows[3].display_name, "rare");
    EXPECT_TRUE(rows.rows[0].unlocked);
    EXPECT_FALSE(rows.rows[2].unlocked);
    EXPECT_EQ(rows.total, 4);     // more listed than the reply's total
    EXPECT_EQ(rows.unlocked, 2);  // counted: the reply has no "unlocked"

    // A count given in the reply wins over the two unlocked rows listed, and a total of 10 stands
    // because it exceeds the four rows.
    reply.unlocked = 7;
    reply.total = 10;
    rows = build_achievement_rows(reply);
    EXPECT_EQ(rows.total, 10);
    EXPECT_EQ(rows.unlocked, 7);
}

// A purchase notice names its game by the title it starts with, as a whole word; the longest title wins.
TEST(GameNamedFirst, TheTitleThatStartsTheNoticeAsAWholeWord) {
    auto row = [](const char* id, const char* title) {
        LibraryGameItem item;
        item.id = QString::fromUtf8(id);
        item.title = QString::fromUtf8(title);
        return item;
    };
    // Every text starts with the empty title, so the unmatched notices below also prove that an
    // untitled game is never picked.
    const QList<LibraryGameItem> rows{row("emberfold", "Emberfold"), row("lantern", "Lantern"),
                                      row("lanterns", "Lanterns"), row("untitled", "")};
    const struct {
        const char* notice;
        const char* id;
    } cases[] = {
        {"Emberfold foi adicionado à sua biblioteca.", "emberfold"},
        {"Lanterns foi adicionado à sua biblioteca.", "lanterns"},
        {"Lantern foi adicionado à sua biblioteca.", "lantern"},
        {"Lanterns", "lanterns"},
        {"Lanternsx foi adicionado.", ""},
        {"Starfall foi adicionado à sua biblioteca.", ""},
        {"O jogo foi vinculado à sua conta Orvek Studios!", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(game_named_first(QString::fromUtf8(c.notice), rows), QString::fromUtf8(c.id)) << c.notice;
}

}  // namespace
