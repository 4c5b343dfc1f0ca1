#pragma once

#include "core/Export.h"

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// Fills the item with one of the library's template images (ImageResource by name)
// repeated at its natural size from the top-left corner, drawn in `color` (the
// image's alpha times the colour's). Draws nothing for an unknown name. GUI thread.
class MIVORA_EXPORT TintedTiles : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString imageName READ imageName WRITE setImageName NOTIFY imageNameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit TintedTiles(QQuickItem *parent = nullptr);

    QString imageName() const { return m_imageName; }
    void setImageName(const QString &name);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

signals:
    void imageNameChanged();
    void colorChanged();

private:
    QString m_imageName;
    QColor m_color = Qt::black;
    // The tinted tile, made in paint() and kept while name, colour and pixel ratio stay.
    QImage m_tile;
    QString m_tileName;
    QColor m_tileColor;
    qreal m_tileRatio = 0;
};

} // namespace mivora
