// The updater and About windows as a user sees them: sizes, texts, the bottom block that follows a
// failure, and what each button raises.

#include "qml_harness.hpp"

#include "system/about_window_state.hpp"
#include "system/updater_window_state.hpp"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

using namespace halvenport::ui;
using namespace halvenport::ui::testing;

// Each callback appends its name to `raised`, so a test can compare both which callbacks ran and
// in what order. Members are destroyed in reverse order, so `state` outlives the harness that was
// handed its address.
class UpdaterWindowView : public ::testing::Test {
protected:
    void SetUp() override {
        state.on_open_launcher().set_handler([this] { raised << QStringLiteral("open_launcher"); });
        state.on_retry_update().set_handler([this] { raised << QStringLiteral("retry_update"); });
        window =
            harness.load_window(QStringLiteral("qrc:/Halvenport/System/qml/UpdaterWindow.qml"), &state, {520, 330});
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests use `window`
        // and `root` without checking them again.
        ASSERT_NE(window, nullptr);
        root = window->contentItem();
    }

    // The tests take a null result as proof that a block isn't in the tree. text() dereferences
    // the result, so its name has to exist at that moment.
    QQuickItem* item(const char* name) { return find(root, QString::fromLatin1(name)); }
    QString text(const char* name) { return item(name)->property("text").toString(); }

    halvenport::system::UpdaterWindowState state;
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QQuickItem* root = nullptr;
    QStringList raised;
};

TEST_F(UpdaterWindowView, AFixedWindowWithTheVersionBadgeAndTheProgressBlock) {
    EXPECT_EQ(window->title(), "Atualização do Halvenport");
    EXPECT_EQ(window->minimumSize(), QSize(520, 330));
    EXPECT_EQ(window->maximumSize(), QSize(520, 330));
    EXPECT_TRUE(window->flags() & Qt::FramelessWindowHint);
    EXPECT_EQ(text("version_badge_text"), "ATUALIZAÇÃO");
    state.set_update_version(QStringLiteral("1.4.0"));
    EXPECT_EQ(text("version_badge_text"), "VERSÃO 1.4.0");
    EXPECT_EQ(text("heading_label"), "Atualizando o Halvenport");
    EXPECT_EQ(text("status_label"), "Preparando download da nova versão...");
    // The 24 px padding gives these numbers: 520 - 2 * 24 leaves 472 for the row, and the close
    // button ends at 470 + 26 = 496, the same right edge.
    EXPECT_EQ(window_rect(item("header_row")), QRectF(24, 24, 472, 28));
    EXPECT_EQ(window_rect(item("close_button")), QRectF(470, 24, 26, 26));
    ASSERT_NE(item("updaterDownloadProgress"), nullptr);
    EXPECT_EQ(item("updaterFailureActions"), nullptr);
    EXPECT_EQ(text("restart_notice_label"), "O launcher será reiniciado automaticamente após a instalação.");
    EXPECT_EQ(window_rect(item("progress_track")).width(), 472);
    // The block sits at the bottom of the padded column.
    EXPECT_EQ(window_rect(item("updaterDownloadProgress")).bottom(), 330 - 24);
}

// 0.125 is exact in binary, so 12.5 is a true tie and has to become 13, where rounding half to
// even would give 12. The limit applies to the bar and not to the text: 1.2 reads "120%" while the
// fill stops at 472, and -0.2 reads "-20%" with a fill of 0.
TEST_F(UpdaterWindowView, ThePercentageRoundsHalfAwayFromZeroAndTheBarIsLimited) {
    struct Case {
        double progress;
        const char* percent;
        double fill;
    };
    for (const Case& c : {Case{0, "0%", 0}, Case{0.125, "13%", 59}, Case{0.12, "12%", 56.64}, Case{1, "100%", 472},
                          Case{1.2, "120%", 472}, Case{-0.2, "-20%", 0}}) {
        state.set_download_progress(c.progress);
        harness.settle();
        EXPECT_EQ(text("progress_percent"), c.percent) << c.progress;
        // The fill is 472 * progress, so 0.125 gives 59 and 0.12 gives 56.64; the tolerance is
        // there because 0.12 has no exact double.
        EXPECT_NEAR(item("updaterDownloadProgress")->property("fill_width").toDouble(), c.fill, 0.01) << c.progress;
    }
}

TEST_F(UpdaterWindowView, AFailureShowsTheErrorAndItsTwoActions) {
    state.set_update_failed(true);
    state.set_error_text(QStringLiteral("Erro ao atualizar: hash SHA-256 não confere"));
    harness.settle();
    EXPECT_EQ(item("updaterDownloadProgress"), nullptr);
    ASSERT_NE(item("updaterFailureActions"), nullptr);
    EXPECT_EQ(text("failure_message_text"), "Erro ao atualizar: hash SHA-256 não confere");
    EXPECT_EQ(window_rect(item("retry_button")).size(), QSizeF(140, 34));
    harness.click_item(item("retry_button"));
    harness.click_item(item("open_launcher_button"));
    // Closing the window after a failure raises the same callback as the open-launcher button,
    // which is why "open_launcher" is expected twice.
    harness.click_item(item("close_button"));
    EXPECT_EQ(raised, (QStringList{"retry_update", "open_launcher", "open_launcher"}));
    // The error text stays set here, so the return of the progress block shows that the flag, not
    // the text, picks the block.
    state.set_update_failed(false);
    harness.settle();
    EXPECT_EQ(item("updaterFailureActions"), nullptr);
    EXPECT_NE(item("updaterDownloadProgress"), nullptr);
}

// Arranged like the updater fixture, except that open_link carries a key, recorded with the name
// to tell the three link buttons apart.
class AboutWindowView : public ::testing::Test {
protected:
    void SetUp() override {
        state.on_close_window().set_handler([this] { raised << QStringLiteral("close_window"); });
        state.on_open_link().set_handler([this](const QString& key) { raised << "open_link " + key; });
        state.on_update_now().set_handler([this] { raised << QStringLiteral("update_now"); });
        state.on_open_system_info().set_handler([this] { raised << QStringLiteral("open_system_info"); });
        window = harness.load_window(QStringLiteral("qrc:/Halvenport/System/qml/AboutWindow.qml"), &state, {500, 600});
        ASSERT_NE(window, nullptr);
        root = window->contentItem();
    }

    QQuickItem* item(const char* name) { return find(root, QString::fromLatin1(name)); }
    QString text(const char* name) { return item(name)->property("text").toString(); }

    halvenport::system::AboutWindowState state;
    QmlHarness harness;
    QQuickWindow* window = nullptr;
    QQuickItem* root = nullptr;
    QStringList raised;
};

TEST_F(AboutWindowView, TheFrameAndTheVersionLine) {
    EXPECT_EQ(window->title(), "Sobre o Halvenport");
    EXPECT_EQ(window->minimumSize(), QSize(500, 600));
    EXPECT_EQ(window->maximumSize(), QSize(500, 600));
    // An empty version and platform leave the separators in place: one space after the word and
    // two before the bullet make three in a row.
    EXPECT_EQ(text("version_line_text"), QStringLiteral("Versão   \u2022  "));
    state.set_version_text(QStringLiteral("0.3.19"));
    state.set_platform_text(QStringLiteral("Linux x86_64"));
    EXPECT_EQ(text("version_line_text"), QStringLiteral("Versão 0.3.19  \u2022  Linux x86_64"));
    // The column ends at 57 + 482 = 539 and the footer starts at 540, which leaves one pixel row
    // between them. The logo is centred: (500 - 84) / 2 = 208.
    EXPECT_EQ(window_rect(item("content_column")), QRectF(0, 57, 500, 482));
    EXPECT_EQ(window_rect(item("footer_bar")), QRectF(0, 540, 500, 60));
    EXPECT_EQ(window_rect(item("logo_image")), QRectF(208, 79, 84, 84));
    EXPECT_EQ(find(item("title_bar"), QStringLiteral("minimizeButton"))->property("active").toBool(), false);
    EXPECT_GE(window_rect(item("site_link_button")).width(), 96);
    EXPECT_EQ(window_rect(item("support_link_button")).width(), 96);
}

TEST_F(AboutWindowView, TheUpdateButtonExistsWhileAnUpdateWaits) {
    EXPECT_EQ(item("update_button"), nullptr);
    EXPECT_TRUE(item("close_button")->property("primary").toBool());
    // Copied before the update button appears and compared afterwards: the new button has to fit
    // in beside the close button without shifting this one.
    const QRectF system_info = window_rect(item("system_info_button"));
    EXPECT_EQ(system_info.left(), 20);
    EXPECT_EQ(window_rect(item("close_button")).right(), 480);
    state.set_update_available(true);
    state.set_update_status_text(QStringLiteral("Nova versão disponível: v1.4.0"));
    harness.settle();
    ASSERT_NE(item("update_button"), nullptr);
    EXPECT_FALSE(item("close_button")->property("primary").toBool());
    EXPECT_EQ(window_rect(item("update_button")).right() + 10, window_rect(item("close_button")).left());
    EXPECT_EQ(window_rect(item("system_info_button")), system_info);
    EXPECT_EQ(item("update_status_label")->property("color").value<QColor>(), QColor("#22c55e"));
}

TEST_F(AboutWindowView, EachButtonRaisesItsCallback) {
    // The update button doesn't exist without this flag, so the loop below would have nothing to
    // click for it.
    state.set_update_available(true);
    harness.settle();
    for (const char* name : {"site_link_button", "terms_link_button", "support_link_button", "system_info_button",
                             "update_button", "close_button"})
        harness.click_item(item(name));
    // The title bar's closeButton and the footer's close_button are two items that raise the same
    // callback, so close_window ends the list twice.
    harness.click_item(find(item("title_bar"), QStringLiteral("closeButton")));
    EXPECT_EQ(raised, (QStringList{"open_link site", "open_link about", "open_link support", "open_system_info",
                                   "update_now", "close_window", "close_window"}));
}

}  // namespace
