#pragma once

// Builders of the UI rows from the backend's records. Pure functions: they run on the UI thread
// but read nothing but their arguments.

#include "api/records.hpp"

#include <QColor>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace halvenport::ui {

// The letter on an avatar tile: the first character of `source`, ASCII a-z upper-cased (other
// characters as they are), "U" for an empty text.
QString avatar_letter(const QString& source);

// Money as the store shows it: "R$ 19,90", "R$ 1234,56" (two decimals, no thousands separator).
QString money_text(std::int64_t cents);

// "hh:mm" of the local time now, as own and pushed chat messages show it.
QString local_time_hhmm();

// A comment's age as its row shows it, seen from `now`: "agora" (a stamp in the future too), "há N min",
// "há N h", "há N d", from thirty days on the local date "dd/mm/yyyy"; a stamp that is not RFC 3339 is
// shown as received.
QString comment_age_text(const std::string& created_at, std::chrono::system_clock::time_point now);

}  // namespace halvenport::ui
