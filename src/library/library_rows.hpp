#pragma once

// The library's rows (owned games, downloads, achievements and a game's content branches) and their builders.

#include "api/records.hpp"
#include "ui/gadget_macros.hpp"
#include "ui/image_ref.hpp"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>

namespace halvenport::library {

// One owned game in the library list.
struct LibraryGameItem {
    Q_GADGET
    QML_VALUE_TYPE(libraryGameItem)
    HP_FIELD(QString, id)
    HP_FIELD(QString, title)
    HP_FIELD(QString, status)
    HP_FIELD(halvenport::ui::ImageRef, icon)
    HP_FIELD(bool, available, false)
    HP_FIELD(bool, selected, false)
    HP_FIELD(bool, installed, false)

public:
    bool operator==(const LibraryGameItem&) const = default;
};

// One game of the downloads page's queue or recently completed lists.
struct DownloadListItem {
    Q_GADGET
    QML_VALUE_TYPE(downloadListItem)
    HP_FIELD(QString, game_id)
    /// The queue row's second line; empty shows the page's own text.
    HP_FIELD(QString, detail)
    HP_FIELD(QString, name)
    /// Short text at the queue row's right end.
    HP_FIELD(QString, trailing_text)

public:
    bool operator==(const DownloadListItem&) const = default;
};

// One achievement of the selected game, as the library's achievements section shows it.
struct AchievementItem {
    Q_GADGET
    QML_VALUE_TYPE(achievementItem)
    HP_FIELD(halvenport::ui::ImageRef, icon)
    HP_FIELD(QString, display_name)
    HP_FIELD(QString, description)
    HP_FIELD(QString, global_percent_text)
    HP_FIELD(QString, unlocked_at_text)
    HP_FIELD(bool, unlocked, false)

public:
    bool operator==(const AchievementItem&) const = default;
};

// One content branch of a game, as the betas tab offers it.
struct BetaItem {
    Q_GADGET
    QML_VALUE_TYPE(betaItem)
    HP_FIELD(QString, details)
    HP_FIELD(QString, label)
    HP_FIELD(QString, name)

public:
    bool operator==(const BetaItem&) const = default;
};

BetaItem beta_item(const api::BranchInfo& branch);

// The id of the game of `rows` whose title starts `text` as a whole word ("Emberfold foi adicionado à sua
// biblioteca."), the longest such title when several do; "" when none does. A purchase notice names its
// game only this way.
QString game_named_first(const QString& text, const QList<LibraryGameItem>& rows);

// The list row's second line: a game that cannot run here, one being started or running, installed or not.
QString library_row_status(bool available, bool installed, bool running);

// The achievements of one game as the library shows them: unlocked first (latest unlock first), then
// locked (most common first); pictures stay empty for the image loader.
struct AchievementRows {
    QList<AchievementItem> rows;
    // Each row's picture address: the locked icon of a locked achievement when it has one, else its icon.
    QStringList icon_urls;
    int total = 0;
    int unlocked = 0;
};

AchievementRows build_achievement_rows(const api::GameAchievements& reply);

// "<1% dos jogadores", "37% dos jogadores" (halves to the even neighbour); empty for 0 or less.
QString achievement_percent_text(double percent);

// The unlock time as a local date "dd/mm/yyyy", or "Desbloqueada" when it cannot be read.
QString achievement_unlock_text(const QString& unlocked_at);

}  // namespace halvenport::library
