/*
 * Turns catalogue and service data into the Portuguese texts and row values that the library's
 * lists show, keeping no state between calls. Achievements take the longest path: pointers into
 * the reply are sorted, then each becomes a row whose percentage and unlock date come from the two
 * text functions at the end. Icon addresses go out in a separate list that matches the rows by
 * index, so both must be appended together.
 */
#include "library/library_rows.hpp"

#include "core/content/activity.hpp"
#include "ui/qt_text.hpp"

#include <QDateTime>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace halvenport::library {

QString game_named_first(const QString& text, const QList<LibraryGameItem>& rows) {
    const LibraryGameItem* named = nullptr;
    for (const LibraryGameItem& row : rows) {
        if (row.title.isEmpty() || !text.startsWith(row.title)) continue;
        // "Lantern" does not name the game of "Lanterns foi adicionado".
        if (text.size() > row.title.size() && text.at(row.title.size()).isLetterOrNumber()) continue;
        // The longest matching title wins: with "Lantern" and "Lantern 2" listed, "Lantern 2 foi
        // adicionado" names the second. Between equal titles the earlier row stays.
        if (named == nullptr || row.title.size() > named->title.size()) named = &row;
    }
    return named != nullptr ? named->id : QString();
}

QString library_row_status(bool available, bool installed, bool running) {
    // The order of the tests is the priority: unavailable hides running, and running hides
    // installed.
    if (!available) return QStringLiteral("Indisponível no OS");
    if (running) return ui::qtext(std::string(core::content::kGameRunningTitle));
    return installed ? QStringLiteral("Instalado") : QStringLiteral("Não instalado");
}

BetaItem beta_item(const api::BranchInfo& branch) {
    BetaItem item;
    item.name = ui::qtext(branch.name);
    item.label = branch.name == "default" ? QStringLiteral("Versão pública (recomendada)")
                                          : item.name + QStringLiteral(" · beta");
    QStringList parts;
    if (branch.version) parts << QStringLiteral("v") + ui::qtext(*branch.version);
    if (branch.description) parts << ui::qtext(*branch.description);
    item.details = parts.join(QStringLiteral(" — "));
    return item;
}

AchievementRows build_achievement_rows(const api::GameAchievements& reply) {
    std::vector<const api::AchievementView*> sorted;
    sorted.reserve(reply.achievements.size());
    for (const auto& a : reply.achievements) sorted.push_back(&a);
    // Unlocked ones come first, newest first, then locked ones from most to least common; ties
    // keep the reply's order. Unlock times are compared as text, which follows time only while
    // they share one format and offset.
    std::ranges::stable_sort(sorted, [](const api::AchievementView* a, const api::AchievementView* b) {
        if (a->unlocked_at.has_value() != b->unlocked_at.has_value()) return a->unlocked_at.has_value();
        if (a->unlocked_at) return *a->unlocked_at > *b->unlocked_at;
        return a->global_percent > b->global_percent;
    });

    AchievementRows out;
    int with_unlock = 0;
    for (const api::AchievementView* a : sorted) {
        AchievementItem item;
        item.display_name = QString::fromStdString(a->display_name);
        item.description = QString::fromStdString(a->description);
        item.global_percent_text = achievement_percent_text(a->global_percent);
        item.unlocked = a->unlocked_at.has_value();
        if (item.unlocked) {
            item.unlocked_at_text = achievement_unlock_text(QString::fromStdString(*a->unlocked_at));
            ++with_unlock;
        }
        // A locked achievement without a locked icon falls back to the ordinary one.
        const std::string& icon = !item.unlocked && !a->icon_locked_url.empty() ? a->icon_locked_url : a->icon_url;
        out.icon_urls.append(QString::fromStdString(icon));
        out.rows.append(std::move(item));
    }
    const auto listed = static_cast<std::uint64_t>(reply.achievements.size());
    // A reply that says 10 but lists 12 gives 12. The cap comes before the cast, so a huge count
    // cannot turn negative.
    out.total = static_cast<int>(std::min<std::uint64_t>(std::max(reply.total, listed), INT32_MAX));
    // The reply's own count wins, even when zero; the rows counted above serve only when it is
    // absent.
    out.unlocked = reply.unlocked ? static_cast<int>(std::min<std::uint64_t>(*reply.unlocked, INT32_MAX)) : with_unlock;
    return out;
}

QString achievement_percent_text(double percent) {
    // Written as a negation so that NaN also gives empty text.
    if (!(percent > 0.0)) return {};
    if (percent < 1.0) return QStringLiteral("<1% dos jogadores");
    // nearbyint under the default rounding mode sends an exact half to the even neighbour.
    return QString::number(static_cast<long long>(std::nearbyint(percent))) + QStringLiteral("% dos jogadores");
}

QString achievement_unlock_text(const QString& unlocked_at) {
    const QDateTime when = QDateTime::fromString(unlocked_at.trimmed(), Qt::ISODateWithMs);
    // A time without an offset parses as local time, so its day is uncertain and no date is shown.
    if (!when.isValid() || when.timeSpec() == Qt::LocalTime) return QStringLiteral("Desbloqueada");
    // The day is the user's: 01:30 UTC on the 2nd shows as the 1st at UTC-3.
    return when.toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}

}  // namespace halvenport::library
