#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QPalette>
#include <QQmlEngine>
#include <QString>

#include <optional>

namespace halvenport::ui {

// "#rrggbbaa" (the colour notation of our designs) or "#rrggbb" as a colour; QML's own
// "#aarrggbb" reading of eight digits would swap the channels.
std::optional<QColor> parse_rgba_hex(QStringView text);

// The dark palette the Basic style's controls (text fields, scroll bars, menus) draw with.
QPalette dark_palette();

// Selects the Basic style and the dark palette for the whole application; call once after the
// QGuiApplication exists and before the first QML is loaded.
void apply_app_style();

// Prepares an engine for our windows: the import path of our module and the image://
// provider over the shared image cache.
void prepare_ui_engine(QQmlEngine& engine);

// QML helpers: `Hp.rgba("#000000cc")`, `Hp.percent(0.456)`, `Hp.grapheme_count(body)`,
// `Hp.symbol_icon("🎮")`.
class Hp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    // The colour for "#rrggbbaa" or "#rrggbb"; transparent for anything else.
    Q_INVOKABLE QColor rgba(const QString& text) const;
    // A progress fraction as the status line writes it: "46%" (base::format_percent).
    Q_INVOKABLE QString percent(double fraction) const;
    // User-perceived characters of `text` (grapheme clusters), never UTF-16 units as JavaScript counts.
    Q_INVOKABLE int grapheme_count(const QString& text) const;
    // The SVG that draws a pictograph shown as an icon; "" when it is drawn as text (symbol_icon_source).
    Q_INVOKABLE QString symbol_icon(const QString& symbol) const;
};

}  // namespace halvenport::ui
