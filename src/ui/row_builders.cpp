/*
 * Turns raw values into the short texts the UI rows show: an avatar's letter, an amount of money,
 * the time of day and a comment's age. The functions share no state and call each other nowhere;
 * each returns a new string.
 */
#include "ui/row_builders.hpp"

#include "base/format.hpp"
#include "json/date_time.hpp"

#include <QDateTime>
#include <QHash>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace halvenport::ui {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

}  // namespace

QString avatar_letter(const QString& source) {
    if (source.isEmpty()) return QStringLiteral("U");
    // A character outside the basic plane, such as an emoji, takes two UTF-16 units; keeping only
    // the first would leave half a character.
    const qsizetype length = source.at(0).isHighSurrogate() && source.size() > 1 ? 2 : 1;
    const QString first = source.left(length);
    const QChar c = first.at(0);
    if (c >= u'a' && c <= u'z') return QString(QChar(c.unicode() - u'a' + u'A'));
    return first;
}

QString money_text(std::int64_t cents) {
    // The sign is set apart because division loses it for small amounts: -5 cents gives 0 and 5,
    // shown as "R$ -0,05".
    const std::int64_t magnitude = std::llabs(cents);
    return QStringLiteral("R$ %1%2,%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

QString local_time_hhmm() {
    return QTime::currentTime().toString(QStringLiteral("HH:mm"));
}

QString comment_age_text(const std::string& created_at, std::chrono::system_clock::time_point now) {
    const auto stamp = json::parse_rfc3339(created_at);
    if (!stamp) return text(created_at);
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - stamp->as_sys_time()).count();
    // The tests run from the shortest age up, and each division rounds down: 7199 seconds is still
    // "há 1 h". A negative age, from a stamp ahead of `now`, stops here.
    if (elapsed < 60) return QStringLiteral("agora");
    if (elapsed < 3600) return QStringLiteral("há %1 min").arg(elapsed / 60);
    if (elapsed < 86400) return QStringLiteral("há %1 h").arg(elapsed / 3600);
    if (elapsed < 30 * 86400) return QStringLiteral("há %1 d").arg(elapsed / 86400);
    const std::time_t time = std::chrono::system_clock::to_time_t(
        std::chrono::time_point_cast<std::chrono::system_clock::duration>(stamp->as_sys_time()));
    std::tm local{};
    localtime_r(&time, &local);
    // tm_mon counts from 0 and tm_year from 1900, hence the additions.
    return QStringLiteral("%1/%2/%3")
        .arg(local.tm_mday, 2, 10, QLatin1Char('0'))
        .arg(local.tm_mon + 1, 2, 10, QLatin1Char('0'))
        .arg(local.tm_year + 1900, 4, 10, QLatin1Char('0'));
}

}  // namespace halvenport::ui
