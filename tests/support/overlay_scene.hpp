#pragma once

// What the overlay viewer shows of the host's windows: one image per window, where each sits on the
// viewer's screen, their stacking order, and which window a point falls in. Positions and sizes are
// logical (the viewer's own coordinates); images are in device pixels, `scale` of them per unit.
//
//     OverlayScene scene({1280, 720}, 1.0);
//     scene.open(window_opened);                 // placed in a cascade, on top
//     scene.apply(frame);                        // the frame's rectangle copied into its image
//     if (auto hit = scene.hit(pointer)) ...     // topmost shown window under the pointer

#include "orvek/overlay.hpp"

#include <QImage>
#include <QPointF>
#include <QSizeF>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

namespace halvenport::testing {

struct SceneWindow {
    std::uint32_t id = 0;
    QString title;
    // The window's whole image, premultiplied RGBA; null until its first frame.
    QImage image;
    // The size announced in window_opened, used until the first frame brings an image.
    QSizeF announced_size;
    QPointF position;
    std::uint32_t drag_height = 0;
    std::uint32_t drag_right_inset = 0;
    bool minimized = false;
};

struct SceneHit {
    std::uint32_t window = 0;
    // The point in the window's own logical coordinates.
    QPointF local;
    // Inside the band along the top edge by which the window is moved.
    bool in_drag_area = false;
};

class OverlayScene {
public:
    OverlayScene(QSizeF viewport, double scale);

    // A new window is placed below and right of the last one placed and goes on top; a window
    // announced again (after a new connection) keeps its place and image.
    void open(const orvek::WindowOpened& opened);
    void close(std::uint32_t id);
    void minimize(std::uint32_t id);
    // Shows the window again and puts it on top.
    void raise(std::uint32_t id);
    void restore_all();
    void clear();
    // Copies the frame's rectangle into its window's image (made anew, transparent, when the frame's
    // whole size differs); false when no such window is open.
    bool apply(const orvek::OverlayFrame& frame);
    // Moves a window by `delta`, keeping enough of it on the screen to be taken again.
    void move(std::uint32_t id, QPointF delta);

    std::optional<SceneHit> hit(QPointF point) const;
    const SceneWindow* find(std::uint32_t id) const;
    // Bottom to top.
    const std::vector<SceneWindow>& windows() const { return m_windows; }
    // The logical size a window is drawn at: its image divided by the scale.
    QSizeF size_of(const SceneWindow& window) const;

    // Draws the shown windows in their stacking order.
    void paint(QPainter& painter) const;

private:
    SceneWindow* find_mutable(std::uint32_t id);
    QPointF clamped(QPointF position, QSizeF size) const;

    QSizeF m_viewport;
    double m_scale;
    std::vector<SceneWindow> m_windows;
    int m_placed = 0;
};

}  // namespace halvenport::testing
