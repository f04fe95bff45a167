#pragma once

#include <QtQml/qqmlregistration.h>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

namespace halvenport::ui {

// An image clipped to a rounded rectangle (Qt Quick can only clip to rectangles without
// shaders). `source` is an image reference URL (image://hp/..., qrc:, file:); "" draws nothing.
// A downloaded picture is decoded at the size the item shows it, off the UI thread, and again when the
// item grows past it or shrinks well below it.
class RoundedImage : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE set_source NOTIFY source_changed)
    Q_PROPERTY(double radius READ radius WRITE set_radius NOTIFY radius_changed)
    Q_PROPERTY(FillMode fill_mode READ fill_mode WRITE set_fill_mode NOTIFY fill_mode_changed)
    /// Whether the source decoded to a picture.
    Q_PROPERTY(bool loaded READ loaded NOTIFY loaded_changed)

public:
    enum FillMode { Cover, Contain, Stretch };
    Q_ENUM(FillMode)

    explicit RoundedImage(QQuickItem* parent = nullptr);
    ~RoundedImage() override;

    QString source() const { return m_source; }
    double radius() const { return m_radius; }
    FillMode fill_mode() const { return m_fill_mode; }
    bool loaded() const { return !m_image.isNull(); }
    void set_source(const QString& source);
    void set_radius(double radius);
    void set_fill_mode(FillMode mode);

    void paint(QPainter* painter) override;
    QSGNode* updatePaintNode(QSGNode* old_node, UpdatePaintNodeData* data) override;

    // Where an image of `image_size` is drawn inside `bounds` for the fill mode.
    static QRectF target_rect(QSizeF image_size, QRectF bounds, FillMode mode);
    // The size a picture of `image_size` is decoded at to fill `pixels` (the item's size in device
    // pixels) in the fill mode, never beyond its own size.
    static QSize decode_size(QSize image_size, QSizeF pixels, FillMode mode);

    // The pixel size of the picture drawn now; for tests.
    QSize image_size() const { return m_image.size(); }

protected:
    void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void updatePolish() override;

signals:
    void source_changed();
    void radius_changed();
    void fill_mode_changed();
    void loaded_changed();

private:
    // Asks for the picture at the size shown now, unless it is drawn at that size or already asked for.
    void request_image();
    void show_image(QImage image);

    QString m_source;
    QImage m_image;
    QSize m_asked;
    double m_radius = 0;
    FillMode m_fill_mode = Cover;
};

}  // namespace halvenport::ui
