#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QUrl>

namespace halvenport::ui {

// An SVG drawn in one colour: the document's own paint only decides coverage, every covered
// pixel takes `color`. Made for the white-stroke 24-unit icons; `color` can be animated.
// Screen readers see a graphic named after its file ("folder" for icons/folder.svg) unless the
// QML gives it an Accessible.name of its own.
class SvgIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl source READ source WRITE set_source NOTIFY source_changed)
    Q_PROPERTY(QColor color READ color WRITE set_color NOTIFY color_changed)

public:
    explicit SvgIcon(QQuickItem* parent = nullptr);

    QUrl source() const { return m_source; }
    QColor color() const { return m_color; }
    void set_source(const QUrl& source);
    void set_color(const QColor& color);

    void paint(QPainter* painter) override;
    QSGNode* updatePaintNode(QSGNode* old_node, UpdatePaintNodeData* data) override;
    void componentComplete() override;

    // The SVG at `source` rendered at `size` pixels, tinted; null when it cannot be read.
    static QImage render(const QUrl& source, QSize size, const QColor& color);

signals:
    void source_changed();
    void color_changed();

private:
    void update_accessible_name();

    QUrl m_source;
    QColor m_color = Qt::white;
};

}  // namespace halvenport::ui
