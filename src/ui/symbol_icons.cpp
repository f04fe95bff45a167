#include "ui/symbol_icons.hpp"

#include <array>
#include <utility>

namespace halvenport::ui {

namespace {

// Every pictograph the program passes as an icon, with the file that draws it.
constexpr std::array<std::pair<char32_t, const char*>, 6> kSymbolIcons{{
    {U'\U0001F3AE', "gamepad"},  // 🎮
    {U'\U0001F3C6', "trophy"},   // 🏆
    {U'\u274C', "x"},            // ❌
    {U'\u2601', "cloud"},        // ☁
    {U'\u2709', "mail"},         // ✉
    {U'\u26D4', "block"},        // ⛔
}};

bool is_presentation_selector(char32_t c) {
    return c == U'\uFE0E' || c == U'\uFE0F';
}

}  // namespace

QString symbol_icon_source(QStringView symbol) {
    // One pictograph, optionally followed by its presentation selector.
    const QList<uint> points = symbol.toUcs4();
    qsizetype shown = points.size();
    while (shown > 0 && is_presentation_selector(points[shown - 1])) --shown;
    if (shown != 1) return {};
    for (const auto& [point, name] : kSymbolIcons)
        if (points[0] == point) return QStringLiteral("qrc:/Halvenport/icons/%1.svg").arg(QLatin1String(name));
    return {};
}

}  // namespace halvenport::ui
