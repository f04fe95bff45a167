#include "overlay/window.hpp"

#include "base/module_logger.hpp"
#include "orvek/protocol.hpp"

#include <QtQuick/private/qquickwindow_p.h>
#include <QtQuick/private/qsgsoftwarerenderer_p.h>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickRenderTarget>
#include <QQuickWindow>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace halvenport::overlay {

namespace {

// The log target keeps the name earlier versions wrote, which log filters and reports name.
constexpr auto window_log = base::module_logger<"halvenport::overlay_host">;

constexpr std::uint32_t kMaxLogicalSide = 4096;
// Room for the frame's kind byte, header length and JSON header inside one message.
constexpr std::uint64_t kFrameOverhead = 5 + 256;

struct KindTraits {
    // The QML module that holds the kind's content root, and the root's type there.
    const char* module;
    const char* root;
    const char* title;
    std::uint32_t min_height;
    std::uint32_t drag_height;
    std::uint32_t drag_right_inset;
};

KindTraits traits(OverlayWindowKind kind) {
    switch (kind) {
        case OverlayWindowKind::Friends:
            return {"Halvenport.Social", "FriendsWindowRoot", "Amigos", 480, 36, 100};
        case OverlayWindowKind::Chat:
            return {"Halvenport.Social", "ChatWindowRoot", "Chat - %1", 480, 60, 80};
        case OverlayWindowKind::Profile:
            return {"Halvenport.Overlay", "OverlayWindowRoot", "Perfil - %1", 480, 38, 90};
    }
    return {"", "", "", 480, 0, 0};
}

Qt::MouseButton mouse_button(const std::string& button) {
    if (button == "right") return Qt::RightButton;
    if (button == "middle") return Qt::MiddleButton;
    return Qt::LeftButton;
}

int key_code(const orvek::KeyInput& key) {
    static const std::pair<const char*, int> kKeys[] = {{"backspace", Qt::Key_Backspace},
                                                        {"delete", Qt::Key_Delete},
                                                        {"enter", Qt::Key_Return},
                                                        {"tab", Qt::Key_Tab},
                                                        {"escape", Qt::Key_Escape},
                                                        {"left", Qt::Key_Left},
                                                        {"right", Qt::Key_Right},
                                                        {"up", Qt::Key_Up},
                                                        {"down", Qt::Key_Down},
                                                        {"home", Qt::Key_Home},
                                                        {"end", Qt::Key_End},
                                                        {"shift", Qt::Key_Shift},
                                                        {"control", Qt::Key_Control}};
    for (const auto& [name, code] : kKeys)
        if (key.kind == name) return code;
    // Typed text: a letter or digit keeps its key code, anything else is known by its text alone.
    const QString text = QString::fromStdString(key.value.value_or(""));
    if (text.size() == 1 && text.at(0).unicode() < 128 && text.at(0).isLetterOrNumber())
        return text.at(0).toUpper().unicode();
    return Qt::Key_unknown;
}

QString key_text(const orvek::KeyInput& key) {
    if (key.kind == "text") return QString::fromStdString(key.value.value_or(""));
    if (key.kind == "backspace") return QStringLiteral("\b");
    if (key.kind == "enter") return QStringLiteral("\r");
    if (key.kind == "tab") return QStringLiteral("\t");
    if (key.kind == "escape") return QString(QChar(0x1b));
    if (key.kind == "delete") return QString(QChar(0x7f));
    return {};
}

}  // namespace

bool acceptable_input(const orvek::GameMessage& message) {
    return std::visit(
        [](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, orvek::PointerMove> || std::is_same_v<M, orvek::PointerDown> ||
                          std::is_same_v<M, orvek::PointerUp>) {
                return std::isfinite(m.x) && std::isfinite(m.y);
            } else if constexpr (std::is_same_v<M, orvek::Scroll>) {
                return std::isfinite(m.x) && std::isfinite(m.y) && std::isfinite(m.dx) && std::isfinite(m.dy);
            } else if constexpr (std::is_same_v<M, orvek::Key>) {
                return !m.key.value || orvek::count_chars(*m.key.value) <= kMaxKeyTextChars;
            } else {
                return true;
            }
        },
        message.value);
}

namespace {

int whole_pixels(double& remainder, float amount) {
    constexpr double kMaxStep = 1'000'000;
    if ((remainder < 0 && amount > 0) || (remainder > 0 && amount < 0)) remainder = 0;
    remainder = std::clamp(remainder + static_cast<double>(amount), -kMaxStep, kMaxStep);
    const double whole = std::trunc(remainder);
    remainder -= whole;
    return static_cast<int>(whole);
}

}  // namespace

QPoint ScrollRemainder::add(float dx, float dy) {
    const int x = whole_pixels(m_x, dx);
    const int y = whole_pixels(m_y, dy);
    return {x, y};
}

std::uint32_t physical_size(std::uint32_t logical, float scale) {
    const double product = std::round(static_cast<double>(logical) * static_cast<double>(scale));
    const double limited = std::clamp(product, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max()));
    const auto pixels = static_cast<std::uint32_t>(limited);
    return pixels == 0 ? 1 : pixels;
}

std::pair<std::uint32_t, std::uint32_t> image_size(std::uint32_t width, std::uint32_t height, float scale) {
    const std::uint32_t w = physical_size(width, scale);
    std::uint32_t h = physical_size(height, scale);
    const std::uint64_t max_pixels = (orvek::kMaxOverlayMessageBytes - kFrameOverhead) / 4;
    if (std::uint64_t{w} * h > max_pixels) h = static_cast<std::uint32_t>(std::max<std::uint64_t>(1, max_pixels / w));
    return {w, h};
}

std::pair<std::uint32_t, std::uint32_t> fit_logical_size(std::uint32_t width, std::uint32_t height,
                                                         std::uint32_t min_width, std::uint32_t min_height, float scale,
                                                         std::uint64_t room) {
    const auto bytes = [scale](std::uint32_t w, std::uint32_t h) {
        const auto [pw, ph] = image_size(w, h, scale);
        return std::uint64_t{pw} * ph * 4;
    };
    if (bytes(width, height) <= room) return {width, height};
    // Both sides shrink by the same factor first; whatever rounding leaves over comes off the side
    // with more room above its smallest size.
    const double factor = std::sqrt(static_cast<double>(room) / static_cast<double>(bytes(width, height)));
    std::uint32_t w = std::max(min_width, static_cast<std::uint32_t>(width * factor));
    std::uint32_t h = std::max(min_height, static_cast<std::uint32_t>(height * factor));
    while (bytes(w, h) > room && (w > min_width || h > min_height)) {
        if (h > min_height && (w <= min_width || h - min_height >= w - min_width))
            --h;
        else
            --w;
    }
    return {w, h};
}

std::optional<PixelRect> changed_rect(const std::uint8_t* now, const std::uint8_t* before, std::uint32_t width,
                                      std::uint32_t height) {
    const std::size_t row_bytes = std::size_t{width} * 4;
    std::uint32_t top = height;
    std::uint32_t bottom = 0;
    std::uint32_t left = width;
    std::uint32_t right = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto* a = reinterpret_cast<const std::uint32_t*>(now + y * row_bytes);
        const auto* b = reinterpret_cast<const std::uint32_t*>(before + y * row_bytes);
        if (std::memcmp(a, b, row_bytes) == 0) continue;
        top = std::min(top, y);
        bottom = y + 1;
        std::uint32_t first = 0;
        while (a[first] == b[first]) ++first;
        std::uint32_t last = width;
        while (a[last - 1] == b[last - 1]) --last;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top >= bottom) return std::nullopt;
    return PixelRect{left, top, right - left, bottom - top};
}

OverlayHostWindow::OverlayHostWindow(const OverlayWindowSpec& spec, std::unique_ptr<QObject> state)
    : m_spec(spec), m_state(std::move(state)), m_width(spec.width), m_height(spec.height) {}

std::unique_ptr<OverlayHostWindow> OverlayHostWindow::create(QQmlEngine& engine, const OverlayWindowSpec& spec,
                                                             std::unique_ptr<QObject> state) {
    std::unique_ptr<OverlayHostWindow> window(new OverlayHostWindow(spec, std::move(state)));
    const KindTraits t = traits(spec.kind);
    window->m_min_height = t.min_height;
    window->m_control = std::make_unique<QQuickRenderControl>();
    window->m_window = std::make_unique<QQuickWindow>(window->m_control.get());
    window->m_window->setColor(Qt::transparent);
    window->m_window->resize(static_cast<int>(spec.width), static_cast<int>(spec.height));

    QQmlComponent component(&engine);
    component.setData(QStringLiteral("import QtQuick\nimport %1\n%2 {}\n")
                          .arg(QLatin1String(t.module), QLatin1String(t.root))
                          .toUtf8(),
                      QUrl());
    std::unique_ptr<QObject> object(
        component.createWithInitialProperties({{QStringLiteral("win"), QVariant::fromValue(window->m_state.get())}}));
    auto* item = qobject_cast<QQuickItem*>(object.get());
    if (item == nullptr) {
        window_log().warn("overlay ui-host: {} could not be made: {}", t.root, component.errorString().toStdString());
        return window;
    }
    object.release();
    window->m_root.reset(item);
    item->setParentItem(window->m_window->contentItem());
    item->setSize(QSizeF(spec.width, spec.height));
    // The software renderer needs no initialize(): it draws straight into the image target.
    auto* raw = window.get();
    const auto changed = [raw] {
        raw->m_dirty = true;
        emit raw->needs_render();
    };
    QObject::connect(window->m_control.get(), &QQuickRenderControl::renderRequested, raw, changed);
    QObject::connect(window->m_control.get(), &QQuickRenderControl::sceneChanged, raw, changed);
    return window;
}

OverlayHostWindow::~OverlayHostWindow() {
    m_root.reset();
    m_window.reset();
    m_control.reset();
}

orvek::WindowOpened OverlayHostWindow::opened_message() const {
    const KindTraits t = traits(m_spec.kind);
    QString title = QString::fromLatin1(t.title);
    if (m_spec.kind == OverlayWindowKind::Chat) title = title.arg(m_state->property("friend_name").toString());
    if (m_spec.kind == OverlayWindowKind::Profile)
        title = title.arg(m_state->property("profile_display_name").toString());
    return {m_spec.id,        title.toStdString(), m_width,       m_height,
            m_spec.min_width, m_min_height,        t.drag_height, t.drag_right_inset};
}

void OverlayHostWindow::make_image(std::uint64_t room) {
    const auto [w, h] = image_size(m_width, m_height, m_scale);
    m_pixel_width = w;
    m_pixel_height = h;
    m_image = QImage();
    m_pending.reset();
    try {
        if (std::uint64_t{w} * h * 4 > std::min(room, m_spec.image_byte_limit)) throw std::bad_alloc();
        QImage image(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGBA8888_Premultiplied);
        if (image.isNull()) throw std::bad_alloc();
        image.fill(Qt::transparent);
        image.setDevicePixelRatio(m_scale);
        m_image = std::move(image);
    } catch (const std::bad_alloc&) {
        window_log().warn("overlay ui-host: no memory for a {} x {} window image", w, h);
        m_image = QImage();
        return;
    }
    QQuickRenderTarget target = QQuickRenderTarget::fromPaintDevice(&m_image);
    target.setDevicePixelRatio(m_scale);
    m_window->setRenderTarget(target);
    m_full_frame = true;
    m_dirty = true;
}

void OverlayHostWindow::set_scale(float scale, std::uint64_t room) {
    m_scale = scale;
    const auto [w, h] = fit_logical_size(m_width, m_height, m_spec.min_width, m_min_height, scale, room);
    if (w != m_width || h != m_height) set_logical_size(w, h);
    make_image(room);
    // The render target now carries the scale; items that rasterise themselves (icons, painted items)
    // redraw at it only once the window tells them its pixel ratio changed.
    QMetaObject::invokeMethod(m_window.get(), "physicalDpiChanged", Qt::DirectConnection);
}

bool OverlayHostWindow::resize_logical(std::uint32_t width, std::uint32_t height, std::uint64_t room) {
    const auto [w, h] = fit_logical_size(std::clamp(width, m_spec.min_width, kMaxLogicalSide),
                                         std::clamp(height, m_min_height, kMaxLogicalSide), m_spec.min_width,
                                         m_min_height, m_scale, room);
    if (w == m_width && h == m_height) return false;
    set_logical_size(w, h);
    make_image(room);
    return true;
}

void OverlayHostWindow::set_logical_size(std::uint32_t width, std::uint32_t height) {
    m_width = width;
    m_height = height;
    m_window->resize(static_cast<int>(width), static_cast<int>(height));
    if (m_root) m_root->setSize(QSizeF(width, height));
}

void OverlayHostWindow::render() {
    if (m_image.isNull() || !m_dirty) return;
    m_dirty = false;
    m_control->polishItems();
    m_control->beginFrame();
    m_control->sync();
    m_control->render();
    m_control->endFrame();
    // The software renderer repaints only what changed since its last render into the image it keeps,
    // and says where; that region, in logical pixels, is what the game lacks.
    const auto* renderer = dynamic_cast<QSGSoftwareRenderer*>(QQuickWindowPrivate::get(m_window.get())->renderer);
    if (renderer == nullptr) {
        m_full_frame = true;
        return;
    }
    const QRect box = renderer->flushRegion().boundingRect();
    if (box.isEmpty()) return;
    // Every device pixel the logical box touches, within the image.
    const auto device = [this](double pixels, std::uint32_t limit) {
        return static_cast<std::uint32_t>(std::clamp(pixels, 0.0, static_cast<double>(limit)));
    };
    const double scale = m_scale;
    const std::uint32_t left = device(std::floor(box.left() * scale), m_pixel_width);
    const std::uint32_t top = device(std::floor(box.top() * scale), m_pixel_height);
    const std::uint32_t right = device(std::ceil((box.left() + box.width()) * scale), m_pixel_width);
    const std::uint32_t bottom = device(std::ceil((box.top() + box.height()) * scale), m_pixel_height);
    if (right <= left || bottom <= top) return;
    PixelRect changed{left, top, right - left, bottom - top};
    if (m_pending) {
        const std::uint32_t x = std::min(m_pending->x, changed.x);
        const std::uint32_t y = std::min(m_pending->y, changed.y);
        const std::uint32_t r = std::max(m_pending->x + m_pending->width, changed.x + changed.width);
        const std::uint32_t b = std::max(m_pending->y + m_pending->height, changed.y + changed.height);
        changed = {x, y, r - x, b - y};
    }
    m_pending = changed;
}

std::optional<PixelRect> OverlayHostWindow::render_pending() {
    if (m_image.isNull()) return std::nullopt;
    render();
    if (m_full_frame) return PixelRect{0, 0, m_pixel_width, m_pixel_height};
    return m_pending;
}

bool OverlayHostWindow::send_frame(int fd) {
    const auto rect = render_pending();
    if (!rect || rect->width == 0 || rect->height == 0) return true;
    const orvek::FrameHeader header{m_spec.id, m_pixel_width, m_pixel_height, rect->x,
                                    rect->y,   rect->width,   rect->height};
    const std::span<const std::uint8_t> pixels(m_image.constBits(), static_cast<std::size_t>(m_image.sizeInBytes()));
    if (!orvek::write_overlay_frame(fd, header, pixels)) return false;
    m_full_frame = false;
    m_pending.reset();
    return true;
}

void OverlayHostWindow::dispatch(const orvek::GameMessage& message) {
    QQuickWindow* window = m_window.get();
    const auto mouse = [&](QEvent::Type type, float x, float y, Qt::MouseButton button) {
        const QPointF at(x, y);
        QMouseEvent event(type, at, at, at, button, m_buttons, m_modifiers);
        QCoreApplication::sendEvent(window, &event);
    };
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, orvek::PointerMove>) {
                mouse(QEvent::MouseMove, m.x, m.y, Qt::NoButton);
            } else if constexpr (std::is_same_v<M, orvek::PointerDown>) {
                const auto button = mouse_button(m.button);
                m_buttons |= button;
                mouse(QEvent::MouseButtonPress, m.x, m.y, button);
            } else if constexpr (std::is_same_v<M, orvek::PointerUp>) {
                const auto button = mouse_button(m.button);
                m_buttons &= ~button;
                mouse(QEvent::MouseButtonRelease, m.x, m.y, button);
            } else if constexpr (std::is_same_v<M, orvek::PointerExit>) {
                QEvent event(QEvent::Leave);
                QCoreApplication::sendEvent(window, &event);
            } else if constexpr (std::is_same_v<M, orvek::Scroll>) {
                const QPoint delta = m_scroll.add(m.dx, m.dy);
                if (delta.isNull()) return;
                const QPointF at(m.x, m.y);
                QWheelEvent event(at, at, delta, delta, m_buttons, m_modifiers, Qt::NoScrollPhase, false);
                QCoreApplication::sendEvent(window, &event);
            } else if constexpr (std::is_same_v<M, orvek::Key>) {
                const int code = key_code(m.key);
                if (code == Qt::Key_Shift) m_modifiers.setFlag(Qt::ShiftModifier, m.pressed);
                if (code == Qt::Key_Control) m_modifiers.setFlag(Qt::ControlModifier, m.pressed);
                QKeyEvent event(m.pressed ? QEvent::KeyPress : QEvent::KeyRelease, code, m_modifiers, key_text(m.key));
                QCoreApplication::sendEvent(window, &event);
            } else if constexpr (std::is_same_v<M, orvek::Focus>) {
                // An off-screen window is never activated by a window system; text fields take keys
                // only while their window has the focus.
                QFocusEvent event(m.focused ? QEvent::FocusIn : QEvent::FocusOut, Qt::ActiveWindowFocusReason);
                QCoreApplication::sendEvent(window, &event);
            }
        },
        message.value);
}

}  // namespace halvenport::overlay
