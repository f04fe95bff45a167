/*
 * Keeps the host's windows in one vector ordered bottom to top, which painting walks forwards and
 * hit testing walks backwards. Windows enter through open, and frames then fill their images; a
 * frame whose window is not open is refused, so open has to come first. Positions are logical
 * while images are in device pixels, and size_of is the one place that converts between them.
 * Calls naming an unknown id change nothing.
 */
#include "overlay_scene.hpp"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace halvenport::testing {

namespace {

// Where the cascade starts and how far each new window steps from the previous one.
constexpr double kCascadeOrigin = 40;
constexpr double kCascadeStep = 36;
constexpr int kCascadeLength = 8;
// How much of a dragged window stays on the screen, so it can always be taken again.
constexpr double kKeptVisible = 48;

}  // namespace

// A scale of zero or below becomes 1, because size_of divides by it.
OverlayScene::OverlayScene(QSizeF viewport, double scale) : m_viewport(viewport), m_scale(scale > 0 ? scale : 1.0) {}

// The pointer refers into m_windows, so use it before anything adds, erases or reorders windows.
SceneWindow* OverlayScene::find_mutable(std::uint32_t id) {
    const auto it = std::ranges::find(m_windows, id, &SceneWindow::id);
    return it == m_windows.end() ? nullptr : &*it;
}

const SceneWindow* OverlayScene::find(std::uint32_t id) const {
    const auto it = std::ranges::find(m_windows, id, &SceneWindow::id);
    return it == m_windows.end() ? nullptr : &*it;
}

QSizeF OverlayScene::size_of(const SceneWindow& window) const {
    if (window.image.isNull()) return window.announced_size;
    return QSizeF(window.image.width() / m_scale, window.image.height() / m_scale);
}

QPointF OverlayScene::clamped(QPointF position, QSizeF size) const {
    // At least 48 units stay visible sideways: a 300 wide window on a 1280 wide viewport may have
    // x from -252 to 1232.
    const double x = std::clamp(position.x(), kKeptVisible - size.width(), m_viewport.width() - kKeptVisible);
    // y never goes below 0, which keeps the drag band along the top edge reachable. The inner max
    // keeps the upper bound from falling under the lower one on a viewport shorter than 48.
    const double y = std::clamp(position.y(), 0.0, std::max(0.0, m_viewport.height() - kKeptVisible));
    return {x, y};
}

void OverlayScene::open(const orvek::WindowOpened& opened) {
    if (SceneWindow* known = find_mutable(opened.window)) {
        known->title = QString::fromStdString(opened.title);
        known->announced_size = QSizeF(opened.width, opened.height);
        known->drag_height = opened.drag_height;
        known->drag_right_inset = opened.drag_right_inset;
        return;
    }
    SceneWindow window;
    window.id = opened.window;
    window.title = QString::fromStdString(opened.title);
    window.announced_size = QSizeF(opened.width, opened.height);
    window.drag_height = opened.drag_height;
    window.drag_right_inset = opened.drag_right_inset;
    // Counts windows ever placed since the last clear, not those open, so closing one does not
    // free its step. Offsets run from 40 to 292, and the ninth window starts again at 40.
    const double offset = kCascadeOrigin + kCascadeStep * (m_placed++ % kCascadeLength);
    // Placed whole on the screen where it fits.
    window.position = QPointF(std::max(0.0, std::min(offset, m_viewport.width() - window.announced_size.width())),
                              std::max(0.0, std::min(offset, m_viewport.height() - window.announced_size.height())));
    m_windows.push_back(std::move(window));
}

void OverlayScene::close(std::uint32_t id) {
    std::erase_if(m_windows, [id](const SceneWindow& window) { return window.id == id; });
}

void OverlayScene::minimize(std::uint32_t id) {
    if (SceneWindow* window = find_mutable(id)) window->minimized = true;
}

void OverlayScene::raise(std::uint32_t id) {
    const auto it = std::ranges::find(m_windows, id, &SceneWindow::id);
    if (it == m_windows.end()) return;
    it->minimized = false;
    // Moves the window to the end and keeps the order of the others: raising A in A, B, C gives B,
    // C, A.
    std::rotate(it, it + 1, m_windows.end());
}

void OverlayScene::restore_all() {
    for (SceneWindow& window : m_windows) window.minimized = false;
}

void OverlayScene::clear() {
    m_windows.clear();
    m_placed = 0;
}

bool OverlayScene::apply(const orvek::OverlayFrame& frame) {
    SceneWindow* window = find_mutable(frame.header.window);
    if (window == nullptr) return false;
    const auto& h = frame.header;
    const QSize whole(static_cast<int>(h.width), static_cast<int>(h.height));
    // The fill matters because a new QImage holds uninitialised pixels and the frame may cover
    // only part of it.
    if (window->image.size() != whole) {
        window->image = QImage(whole, QImage::Format_RGBA8888_Premultiplied);
        window->image.fill(Qt::transparent);
    }
    // The protocol's reader has checked that the rectangle lies inside the image and that the pixels fill it.
    const std::size_t row_bytes = std::size_t{h.rect_width} * 4;
    // Copied row by row, since the frame's rows are packed to the rectangle's width while the
    // image's rows span the whole window.
    for (std::uint32_t row = 0; row < h.rect_height; ++row) {
        std::memcpy(window->image.scanLine(static_cast<int>(h.y + row)) + std::size_t{h.x} * 4,
                    frame.pixels.data() + row * row_bytes, row_bytes);
    }
    return true;
}

void OverlayScene::move(std::uint32_t id, QPointF delta) {
    if (SceneWindow* window = find_mutable(id)) window->position = clamped(window->position + delta, size_of(*window));
}

std::optional<SceneHit> OverlayScene::hit(QPointF point) const {
    for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it) {
        if (it->minimized) continue;
        const QSizeF size = size_of(*it);
        const QPointF local = point - it->position;
        // The right and bottom edges are exclusive, so a 300 wide window takes local x from 0 up
        // to but not including 300.
        if (local.x() < 0 || local.y() < 0 || local.x() >= size.width() || local.y() >= size.height()) continue;
        const bool in_drag_area = local.y() < it->drag_height && local.x() < size.width() - it->drag_right_inset;
        return SceneHit{it->id, local, in_drag_area};
    }
    return std::nullopt;
}

void OverlayScene::paint(QPainter& painter) const {
    for (const SceneWindow& window : m_windows) {
        // A window without a frame yet is not drawn, though hit already finds it by its announced
        // size.
        if (window.minimized || window.image.isNull()) continue;
        painter.drawImage(QRectF(window.position, size_of(window)), window.image);
    }
}

}  // namespace halvenport::testing
