// The overlay viewer's window bookkeeping: frames copied into window images, stacking and hit-testing
// in logical coordinates with the drag band, and where windows are placed and moved.
#include "overlay_scene.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>

namespace halvenport::testing {
namespace {

// The size goes in twice, so the fifth and sixth fields repeat it. The defaults describe a drag
// band 36 high that leaves out the rightmost 100 units.
orvek::WindowOpened announced(std::uint32_t id, std::uint32_t width, std::uint32_t height,
                              std::uint32_t drag_height = 36, std::uint32_t drag_right_inset = 100) {
    return {id, "Janela", width, height, width, height, drag_height, drag_right_inset};
}

// A frame of one colour over the rectangle (x, y, rect_width, rect_height) of a width x height image.
orvek::OverlayFrame frame(std::uint32_t id, std::uint32_t width, std::uint32_t height, std::uint32_t x, std::uint32_t y,
                          std::uint32_t rect_width, std::uint32_t rect_height, std::array<std::uint8_t, 4> rgba) {
    // The rectangle's place and size go into the header and the pixel list starts empty. The loop
    // then appends four bytes per pixel, so a 3 x 2 rectangle carries 24 bytes, with no padding
    // between rows.
    orvek::OverlayFrame out{{id, width, height, x, y, rect_width, rect_height}, {}};
    for (std::uint32_t i = 0; i < rect_width * rect_height; ++i)
        out.pixels.insert(out.pixels.end(), rgba.begin(), rgba.end());
    return out;
}

std::array<std::uint8_t, 4> pixel_at(const SceneWindow& window, int x, int y) {
    std::array<std::uint8_t, 4> out{};
    // The row is found through the image, which may pad its lines, and x * 4 holds only for a
    // format of four bytes per pixel. RGBA8888 keeps its bytes in red, green, blue, alpha order on
    // every platform, so they compare directly with the array. The point must lie inside the
    // image.
    std::memcpy(out.data(), window.image.constScanLine(y) + x * 4, 4);
    return out;
}

TEST(OverlayScene, FramesReplaceTheirRectangleAndKeepTheRestOfTheImage) {
    OverlayScene scene({1280, 720}, 1.0);
    scene.open(announced(1, 8, 6));
    const std::array<std::uint8_t, 4> blue{0x10, 0x20, 0x80, 0x80};  // premultiplied, half transparent
    const std::array<std::uint8_t, 4> white{0xff, 0xff, 0xff, 0xff};
    ASSERT_TRUE(scene.apply(frame(1, 8, 6, 0, 0, 8, 6, blue)));
    // A rectangle touching the right and bottom edges.
    ASSERT_TRUE(scene.apply(frame(1, 8, 6, 5, 4, 3, 2, white)));
    const SceneWindow& window = *scene.find(1);
    EXPECT_EQ(window.image.format(), QImage::Format_RGBA8888_Premultiplied);
    // The white rectangle covers x 5 to 7 and y 4 to 5. (5, 4) and (7, 5) are its opposite
    // corners, and (4, 5) is the pixel just left of it, which must still be blue.
    EXPECT_EQ(pixel_at(window, 0, 0), blue);
    EXPECT_EQ(pixel_at(window, 4, 5), blue);
    EXPECT_EQ(pixel_at(window, 5, 4), white);
    EXPECT_EQ(pixel_at(window, 7, 5), white);

    // A new whole size (the host's scale changed) starts a fresh, transparent image.
    ASSERT_TRUE(scene.apply(frame(1, 16, 12, 0, 0, 2, 2, white)));
    EXPECT_EQ(scene.find(1)->image.size(), QSize(16, 12));
    // (1, 1) is the last pixel the 2 x 2 rectangle fills; (8, 8) lies outside it and must read as
    // zero in all four bytes.
    EXPECT_EQ(pixel_at(*scene.find(1), 1, 1), white);
    EXPECT_EQ(pixel_at(*scene.find(1), 8, 8), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));

    EXPECT_FALSE(scene.apply(frame(7, 8, 6, 0, 0, 1, 1, white))) << "no window 7";
    scene.close(1);
    EXPECT_FALSE(scene.apply(frame(1, 8, 6, 0, 0, 1, 1, white))) << "closed";
}

TEST(OverlayScene, TheTopmostShownWindowTakesThePointerInItsLogicalCoordinates) {
    // At scale 2 a 340 x 600 window has a 680 x 1200 image and still covers 340 x 600 of the screen.
    OverlayScene scene({1280, 720}, 2.0);
    scene.open(announced(1, 340, 600, 36, 100));
    scene.open(announced(2, 440, 540, 60, 80));
    // One pixel is enough, because the header alone gives the image its 680 x 1200 size. The image
    // is wholly transparent and window 2 gets no frame at all, yet both are hit below, so hits go
    // by the window's area and not by what is drawn there.
    ASSERT_TRUE(scene.apply(frame(1, 680, 1200, 0, 0, 1, 1, {0, 0, 0, 0})));
    const QPointF first = scene.find(1)->position;
    const QPointF second = scene.find(2)->position;
    EXPECT_EQ(scene.size_of(*scene.find(1)), QSizeF(340, 600));

    // The points sit on the edges of half-open ranges. Window 1 is 340 wide with an inset of 100,
    // so x = 240 is the first column that no longer drags. Window 2's band is 60 high, so y = 59
    // drags and y = 60 does not. Window 1 is 600 high, so y = 600 is already outside.
    const struct {
        const char* name;
        QPointF point;
        std::optional<std::uint32_t> window;
        QPointF local;
        bool drag;
    } cases[] = {
        {"only the first", first + QPointF(5, 100), 1, {5, 100}, false},
        {"in the first's drag band", first + QPointF(5, 10), 1, {5, 10}, true},
        {"in the first's title buttons", first + QPointF(339 - 99, 10), 1, {240, 10}, false},
        {"where both are: the later on top", second + QPointF(10, 59), 2, {10, 59}, true},
        {"just below the second's band", second + QPointF(10, 60), 2, {10, 60}, false},
        {"just below the first", first + QPointF(5, 600), std::nullopt, {}, false},
        {"beside both", QPointF(1200, 700), std::nullopt, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto hit = scene.hit(c.point);
        ASSERT_EQ(hit.has_value(), c.window.has_value());
        if (!hit) continue;
        EXPECT_EQ(hit->window, *c.window);
        EXPECT_EQ(hit->local, c.local);
        EXPECT_EQ(hit->in_drag_area, c.drag);
    }

    // This point lies inside both windows, so the window returned for it shows the stacking order
    // after each step.
    const QPointF overlap = second + QPointF(10, 100);
    scene.raise(1);
    EXPECT_EQ(scene.hit(overlap)->window, 1u);
    EXPECT_EQ(scene.windows().back().id, 1u) << "drawn last";
    scene.minimize(1);
    EXPECT_EQ(scene.hit(overlap)->window, 2u) << "a minimised window is not there";
    scene.raise(1);
    EXPECT_EQ(scene.hit(overlap)->window, 1u) << "raised, it shows again";
    scene.minimize(2);
    scene.restore_all();
    EXPECT_FALSE(scene.find(2)->minimized);
    // With window 1 gone, the hit must fall to window 2, which is possible only because
    // restore_all showed it again.
    scene.close(1);
    EXPECT_EQ(scene.hit(overlap)->window, 2u);
}

TEST(OverlayScene, WindowsCascadeKeepTheirPlaceWhenAnnouncedAgainAndStayReachableWhenMoved) {
    OverlayScene scene({1280, 720}, 1.0);
    scene.open(announced(1, 340, 600));
    scene.open(announced(2, 440, 540));
    const QPointF first = scene.find(1)->position;
    const QPointF second = scene.find(2)->position;
    EXPECT_GT(second.x(), first.x());
    EXPECT_GT(second.y(), first.y());
    EXPECT_LE(first.y() + 600, 720) << "placed whole on the screen";

    // move takes an offset from the present position, not a new position.
    scene.move(2, {25, -5});
    EXPECT_EQ(scene.find(2)->position, second + QPointF(25, -5));
    // Opening an id that is already there updates the title of the same entry. The moved position
    // stays, and the list still holds two windows.
    scene.open({2, "Chat - Amiga", 440, 540, 380, 480, 60, 80});
    EXPECT_EQ(scene.find(2)->position, second + QPointF(25, -5));
    EXPECT_EQ(scene.find(2)->title, "Chat - Amiga");
    EXPECT_EQ(scene.windows().size(), 2u);

    // Thrown far off any edge, a window keeps its top band and a stretch of it on the screen.
    for (const QPointF far : {QPointF(-5000, -5000), QPointF(5000, 5000)}) {
        SCOPED_TRACE(far.x());
        scene.move(1, far);
        const QPointF at = scene.find(1)->position;
        // For the 340-wide window the limits work out to x from -292 to 1232 and y from 0 to 672,
        // so at least 48 units remain within reach. The second throw starts from where the first
        // was stopped, and 5000 still carries it far past the opposite edges.
        EXPECT_GE(at.y(), 0);
        EXPECT_LE(at.y(), 720 - 48);
        EXPECT_GE(at.x() + 340, 48);
        EXPECT_LE(at.x(), 1280 - 48);
    }
}

}  // namespace
}  // namespace halvenport::testing
