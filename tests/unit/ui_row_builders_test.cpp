/*
 * Pins the short display texts built for rows: avatar letter, price and comment age. The age test
 * passes the current time in as an argument, so only the local time zone affects its result.
 */
#include "ui/row_builders.hpp"

#include <QDateTime>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

namespace {

using namespace halvenport::ui;

TEST(AvatarLetter, FirstCharacterWithAsciiUpperCased) {
    // The emoji takes two QChar units, so cutting after one would split it. "é" keeps its case
    // because only ASCII is raised, and an empty name falls back to "U".
    const std::pair<QString, QString> cases[] = {
        {"", "U"}, {"marina", "M"}, {"Zeta", "Z"}, {"élan", "é"}, {"9lives", "9"}, {"😀smile", "😀"},
    };
    for (const auto& [source, letter] : cases) EXPECT_EQ(avatar_letter(source), letter) << source.toStdString();
}

TEST(MoneyText, TwoDecimalsWithCommaAndNoThousandsSeparator) {
    EXPECT_EQ(money_text(0), "R$ 0,00");
    EXPECT_EQ(money_text(5), "R$ 0,05");
    // Amounts are in cents: 1990 splits into 19 and 90.
    EXPECT_EQ(money_text(1990), "R$ 19,90");
    EXPECT_EQ(money_text(123456), "R$ 1234,56");
    EXPECT_EQ(money_text(-250), "R$ -2,50");
}

TEST(CommentAgeText, ElapsedTimeBucketsThenTheLocalDate) {
    using std::chrono::seconds;
    const auto stamp = std::chrono::sys_days{std::chrono::year{2026} / 3 / 9} + std::chrono::hours{12};
    const std::string text = "2026-03-09T12:00:00Z";
    // Pairs sit on both sides of each limit, such as 59 s and 60 s. A stamp 30 s in the future
    // counts as now.
    const std::pair<seconds, QString> cases[] = {
        {seconds(-30), "agora"},      {seconds(59), "agora"},           {seconds(60), "há 1 min"},
        {seconds(3599), "há 59 min"}, {seconds(3600), "há 1 h"},        {seconds(86399), "há 23 h"},
        {seconds(86400), "há 1 d"},   {seconds(29 * 86400), "há 29 d"},
    };
    for (const auto& [elapsed, expected] : cases)
        EXPECT_EQ(comment_age_text(text, stamp + elapsed), expected) << elapsed.count();

    // From thirty days on: the stamp's own day in the local zone, with the year.
    const std::time_t time = std::chrono::system_clock::to_time_t(stamp);
    // Built from the machine's own zone, since noon UTC can already be the next day far to the
    // east.
    std::tm local{};
    localtime_r(&time, &local);
    const QString date = QStringLiteral("%1/%2/%3")
                             .arg(local.tm_mday, 2, 10, QLatin1Char('0'))
                             .arg(local.tm_mon + 1, 2, 10, QLatin1Char('0'))
                             .arg(local.tm_year + 1900);
    EXPECT_EQ(comment_age_text(text, stamp + seconds(30 * 86400)), date);

    // Text that is no timestamp comes back unchanged.
    EXPECT_EQ(comment_age_text("ontem à noite", stamp), "ontem à noite");
    EXPECT_EQ(comment_age_text("", stamp), "");
}

}  // namespace
