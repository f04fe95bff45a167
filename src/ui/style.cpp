/*
 * Gives the application its dark look and QML a few text and number conversions. apply_app_style()
 * sets style and palette for the whole application, taking the colours from dark_palette(), while
 * prepare_ui_engine() works on the engine it is given, though its thread pool setting reaches the
 * whole process. The Hp methods keep no state: they hand their argument to a parser, formatter,
 * boundary finder or lookup and return the result.
 */
#include "ui/style.hpp"

#include "base/format.hpp"

#include "ui/image_cache.hpp"
#include "ui/symbol_icons.hpp"

#include <QGuiApplication>
#include <QQuickStyle>
#include <QTextBoundaryFinder>
#include <QThreadPool>

namespace halvenport::ui {

std::optional<QColor> parse_rgba_hex(QStringView text) {
    if (!text.startsWith(u'#') || (text.size() != 7 && text.size() != 9)) return std::nullopt;
    bool ok = false;
    // Eight hex digits fill 32 bits exactly, so after the length check the value cannot overflow.
    const uint value = text.mid(1).toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    // toUInt() in base 16 also accepts a sign or a "0x" prefix, so "#0x12ab" gets this far and is
    // turned down here.
    for (const QChar c : text.mid(1))
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f')) return std::nullopt;
    if (text.size() == 7) return QColor::fromRgb(value >> 16 & 0xff, value >> 8 & 0xff, value & 0xff);
    // Alpha is the lowest byte: "#000000cc" gives black with alpha 0xcc, 204 of 255.
    return QColor::fromRgb(value >> 24 & 0xff, value >> 16 & 0xff, value >> 8 & 0xff, value & 0xff);
}

QColor Hp::rgba(const QString& text) const {
    return parse_rgba_hex(text).value_or(QColor(Qt::transparent));
}

QString Hp::percent(double fraction) const {
    return QString::fromStdString(base::format_percent(fraction));
}

// The finder starts at 0 and returns the end of each cluster, then -1. An "e" followed by a
// combining accent yields 2, then -1, and counts as one; empty text counts as 0.
int Hp::grapheme_count(const QString& text) const {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0) ++count;
    return count;
}

QString Hp::symbol_icon(const QString& symbol) const {
    return symbol_icon_source(symbol);
}

QPalette dark_palette() {
    QPalette palette;
    const QColor window(0x15, 0x15, 0x15);
    const QColor base(0x1b, 0x1b, 0x1b);
    const QColor raised(0x22, 0x22, 0x22);
    const QColor text(0xd9, 0xd9, 0xd9);
    const QColor dim(0x6f, 0x6f, 0x6f);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, raised);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, dim);
    palette.setColor(QPalette::Button, raised);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x3b, 0x82, 0xf6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Light, QColor(0x38, 0x38, 0x38));
    palette.setColor(QPalette::Midlight, QColor(0x2b, 0x2b, 0x2b));
    palette.setColor(QPalette::Mid, QColor(0x26, 0x26, 0x26));
    palette.setColor(QPalette::Dark, QColor(0x0e, 0x0e, 0x0e));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::ToolTipBase, raised);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Link, QColor(0x60, 0xa5, 0xfa));
    // Must follow the calls above: setColor() without a group writes all groups, Disabled
    // included, and would undo the dimming.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, dim);
    return palette;
}

void apply_app_style() {
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    QGuiApplication::setPalette(dark_palette());
}

void prepare_ui_engine(QQmlEngine& engine) {
    // The module lives at qrc:/Halvenport/ (resource prefix "/"), which Qt 6.4 does not search.
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The engine takes ownership of the provider, so nothing here deletes it.
    engine.addImageProvider(QString::fromLatin1(ImageCache::kProviderId), new ImageCacheProvider(ImageCache::shared()));
    // Qt converts and scales large pictures on its global pool, one thread per core, each kept for 30 s
    // after its last job; a launcher at rest keeps none.
    QThreadPool::globalInstance()->setExpiryTimeout(2000);
}

}  // namespace halvenport::ui
