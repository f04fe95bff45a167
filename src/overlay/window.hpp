#pragma once

// One overlay window inside the host: a window state, its QML content root in an off-screen
// QQuickWindow driven by a QQuickRenderControl, rendering with the software renderer into an image of
// the game's pixel size, and the bookkeeping that turns a render into the frame of what changed.

#include "orvek/overlay.hpp"

#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QQmlEngine;
class QQuickItem;
class QQuickRenderControl;
class QQuickWindow;

namespace halvenport::overlay {

enum class OverlayWindowKind { Friends, Chat, Profile };

struct OverlayWindowSpec {
    OverlayWindowKind kind = OverlayWindowKind::Friends;
    std::uint32_t id = 0;
    // The user the window belongs to; empty for the friends window.
    QString key;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t min_width = 0;
    // An image of more bytes counts as one the system could not allocate (tests lower it); by
    // default only the allocation itself decides.
    std::uint64_t image_byte_limit = std::numeric_limits<std::uint64_t>::max();
};

// A rectangle of a window's image, in device pixels.
struct PixelRect {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The pixel size of a logical size at a scale: rounded half away from zero, at least 1.
std::uint32_t physical_size(std::uint32_t logical, float scale);

// The image size for a logical size at a scale, its height cut so that one whole frame of it fits in
// one overlay message.
std::pair<std::uint32_t, std::uint32_t> image_size(std::uint32_t width, std::uint32_t height, float scale);

// The largest logical size within `width` x `height`, and not below the smallest size, whose image
// at `scale` takes at most `room` bytes; the smallest size when even that does not fit.
std::pair<std::uint32_t, std::uint32_t> fit_logical_size(std::uint32_t width, std::uint32_t height,
                                                         std::uint32_t min_width, std::uint32_t min_height, float scale,
                                                         std::uint64_t room);

// The bounding box of the pixels that differ between two images of the same size (rows of
// `width` pixels); nothing when they are equal. Frames take the renderer's own account of what it
// changed; this is the check of that account, for tests and tools.
std::optional<PixelRect> changed_rect(const std::uint8_t* now, const std::uint8_t* before, std::uint32_t width,
                                      std::uint32_t height);

// The longest text one key message may type, in characters: what one chat message may hold.
inline constexpr std::size_t kMaxKeyTextChars = 2000;

// False for input the windows must not get: a position or scroll amount that is not finite, or key
// text over kMaxKeyTextChars. The host drops such a message and keeps the connection.
bool acceptable_input(const orvek::GameMessage& message);

// Scroll amounts come in logical pixels, fractions included, and the toolkit's wheel events carry
// whole pixels: what is left of an amount is kept and added to the next one in the same direction,
// so a run of small steps scrolls as far as their sum. One event moves at most a million pixels.
class ScrollRemainder {
public:
    // The whole pixels to scroll now for an amount; finite amounts only.
    QPoint add(float dx, float dy);

private:
    double m_x = 0;
    double m_y = 0;
};

class OverlayHostWindow : public QObject {
    Q_OBJECT

public:
    // The window for a state object (FriendsWindowState, ChatWindowState or OverlayWindowState), with
    // its kind's content root; an invalid window when the root cannot be made.
    static std::unique_ptr<OverlayHostWindow> create(QQmlEngine& engine, const OverlayWindowSpec& spec,
                                                     std::unique_ptr<QObject> state);
    ~OverlayHostWindow() override;

    bool valid() const { return m_root != nullptr; }
    OverlayWindowKind kind() const { return m_spec.kind; }
    std::uint32_t id() const { return m_spec.id; }
    const QString& key() const { return m_spec.key; }
    QObject* state() const { return m_state.get(); }
    QQuickWindow* quick_window() const { return m_window.get(); }
    std::uint32_t logical_width() const { return m_width; }
    std::uint32_t logical_height() const { return m_height; }
    std::uint32_t pixel_width() const { return m_pixel_width; }
    std::uint32_t pixel_height() const { return m_pixel_height; }
    // False after an image (or its copy of what was sent) could not be allocated: the window is
    // skipped by frame passes until a later size or scale gets one.
    bool has_image() const { return !m_image.isNull(); }

    orvek::WindowOpened opened_message() const;

    // A new scale: a new, transparent image and a whole frame next. `room` is what the image may
    // take in bytes; a window too large for it at this scale gets the largest size that fits.
    void set_scale(float scale, std::uint64_t room = std::numeric_limits<std::uint64_t>::max());
    // The game's size request, clamped to the smallest size and 4096, then to `room` bytes of image;
    // false when nothing changed.
    bool resize_logical(std::uint32_t width, std::uint32_t height,
                        std::uint64_t room = std::numeric_limits<std::uint64_t>::max());
    // The bytes its image takes (0 without one).
    std::uint64_t image_bytes() const {
        return m_image.isNull() ? 0 : static_cast<std::uint64_t>(m_image.sizeInBytes());
    }
    // Pointer, wheel, key and focus messages, at the window's logical coordinates.
    void dispatch(const orvek::GameMessage& message);

    // Renders when something asked for it and writes the frame the game needs (the whole image after
    // a change of size or scale, else the changed rectangle); false when the write failed.
    bool send_frame(int fd);
    // Renders if needed and returns the rectangle a frame would carry (for tests and tools).
    std::optional<PixelRect> render_pending();
    const QImage& image() const { return m_image; }

signals:
    // The scene changed: the host should run a frame pass.
    void needs_render();

private:
    OverlayHostWindow(const OverlayWindowSpec& spec, std::unique_ptr<QObject> state);
    void make_image(std::uint64_t room);
    // Applies a logical size that differs from the current one.
    void set_logical_size(std::uint32_t width, std::uint32_t height);
    void render();

    OverlayWindowSpec m_spec;
    std::unique_ptr<QObject> m_state;
    std::unique_ptr<QQuickRenderControl> m_control;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QQuickItem> m_root;
    std::uint32_t m_width;
    std::uint32_t m_height;
    std::uint32_t m_min_height = 480;
    std::uint32_t m_pixel_width = 1;
    std::uint32_t m_pixel_height = 1;
    float m_scale = 1.0F;
    QImage m_image;
    // What the renderer changed since the last frame sent, in device pixels.
    std::optional<PixelRect> m_pending;
    bool m_full_frame = true;
    bool m_dirty = true;
    ScrollRemainder m_scroll;
    Qt::MouseButtons m_buttons;
    Qt::KeyboardModifiers m_modifiers;
};

}  // namespace halvenport::overlay
