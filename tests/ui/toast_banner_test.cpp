// The main window's toast banner: its icon, drawn from our SVG set for a pictograph and as text for a
// letter, and its place in the window, where it never covers the page's action row or a dialog's buttons.
#include "qml_harness.hpp"

#include "ui/svg_icon.hpp"
#include "ui/symbol_icons.hpp"

#include <QAccessible>
#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

using namespace halvenport::ui;
using namespace halvenport::ui::testing;

// Whether the fonts the launcher installs draw every character of `text` by themselves, in the
// regular and the bold face (the toast's icon letter is bold). Presentation selectors draw nothing.
bool bundled_fonts_cover(const QString& text) {
    for (const QFont::Weight weight : {QFont::Normal, QFont::Bold}) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setWeight(weight);
        font.setStyleStrategy(QFont::NoFontMerging);
        if (QFontInfo(font).family() != QStringLiteral("DejaVu Sans")) return false;
        const QFontMetrics metrics(font);
        for (const uint c : text.toUcs4())
            if (c != 0xFE0F && c != 0xFE0E && !metrics.inFontUcs4(c)) return false;
    }
    return true;
}

QString accessible_name(QQuickItem* item) {
    QAccessibleInterface* node = item == nullptr ? nullptr : QAccessible::queryAccessibleInterface(item);
    return node == nullptr ? QStringLiteral("<none>") : node->text(QAccessible::Name);
}

// Visible texts below `root` holding a character the bundled fonts do not draw.
QStringList texts_outside_the_fonts(QQuickItem* root) {
    QStringList found;
    if (!root->isVisible()) return found;
    const QString text = root->property("text").toString();
    if (!text.isEmpty() && !bundled_fonts_cover(text)) found << text;
    for (QQuickItem* child : root->childItems()) found << texts_outside_the_fonts(child);
    return found;
}

// Every icon value the program hands to a toast (kind aside) or shows as a button's sign.
TEST(SymbolIcons, EveryIconShownDrawsFromTheIconSetOrTheBundledFonts) {
    const char* const icons[] = {
        // toasts: purchase, join, achievement, join and connection errors, cloud saves, invitation sent,
        // wishlist, presence, payment, notices and the letters of the help pages and the brand
        "🎮", "🏆", "❌", "☁", "✉️", "♥", "✓", "X", "$", "!", "?", "O", "H", "J", "S", "P", "L", "A", "R",
        // button signs drawn as text or icon
        "⛔", "✕", "✔", "▾", "▸", "←", "↗", "›", "♡"};
    for (const char* icon : icons) {
        const QString value = QString::fromUtf8(icon);
        const QString source = symbol_icon_source(value);
        if (source.isEmpty()) {
            EXPECT_TRUE(bundled_fonts_cover(value)) << icon << " is drawn as text the bundled fonts lack";
            continue;
        }
        EXPECT_TRUE(QFile::exists(source.mid(3))) << icon << " " << source.toStdString();
        EXPECT_FALSE(SvgIcon::render(QUrl(source), {24, 24}, Qt::white).isNull()) << icon;
    }
    // Letters and the symbols the fonts have stay text.
    for (const char* text : {"O", "!", "✓", "♥"}) EXPECT_EQ(symbol_icon_source(QString::fromUtf8(text)), "") << text;
}

TEST(ToastBannerView, PictographsDrawFromTheIconSetAndLettersStayText) {
    const struct {
        const char* icon;
        const char* drawn;  // the SVG drawn, or "" for text
    } cases[] = {{"🎮", "gamepad"},   {"🏆", "trophy"}, {"❌", "x"}, {"☁", "cloud"},
                 {"✉️", "mail"}, {"O", ""},       {"!", ""}};
    for (const auto& c : cases) {
        QmlHarness harness;
        QQuickItem* banner = harness.load(QStringLiteral("ToastBanner"),
                                          {{QStringLiteral("icon"), QString::fromUtf8(c.icon)},
                                           {QStringLiteral("title"), QStringLiteral("JOGO ADQUIRIDO COM SUCESSO")},
                                           {QStringLiteral("message"), QStringLiteral("O jogo foi vinculado.")}});
        ASSERT_NE(banner, nullptr);
        QQuickItem* symbol = find(banner, QStringLiteral("toastIconSymbol"));
        QQuickItem* letter = find(banner, QStringLiteral("toastIconText"));
        ASSERT_NE(symbol, nullptr);
        ASSERT_NE(letter, nullptr);
        const bool drawn = *c.drawn != '\0';
        EXPECT_EQ(symbol->isVisible(), drawn) << c.icon;
        EXPECT_EQ(letter->isVisible(), !drawn) << c.icon;
        if (drawn) {
            EXPECT_EQ(symbol->property("source").toUrl(),
                      QUrl(QStringLiteral("qrc:/Halvenport/icons/%1.svg").arg(QLatin1String(c.drawn))))
                << c.icon;
            EXPECT_EQ(accessible_name(symbol), QString::fromUtf8(c.icon)) << c.icon;
        }
        EXPECT_EQ(texts_outside_the_fonts(banner), QStringList()) << c.icon;
    }
}

}  // namespace
