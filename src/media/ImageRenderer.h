#pragma once

#include "core/Export.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace mivora {

// A size offered to a view; an absent dimension is unspecified.
struct MIVORA_EXPORT ProposedViewSize
{
    std::optional<qreal> width;
    std::optional<qreal> height;

    ProposedViewSize() = default;
    ProposedViewSize(std::optional<qreal> width, std::optional<qreal> height)
        : width(width)
        , height(height)
    { }
    explicit ProposedViewSize(const QSizeF &size)
        : width(size.width())
        , height(size.height())
    { }

    static ProposedViewSize zero() { return {0.0, 0.0}; }
    static ProposedViewSize infinity();
    static ProposedViewSize unspecified() { return {}; }

    // Each unspecified dimension taken from `size`.
    QSizeF replacingUnspecifiedDimensions(const QSizeF &size) const
    {
        return {width.value_or(size.width()), height.value_or(size.height())};
    }

    // Dimension by dimension: two absent ones are equal, an absent one equals
    // no number, numbers compare as floating point (NaN equals nothing).
    bool operator==(const ProposedViewSize &other) const = default;
};

// Draws a QML view into an image, offscreen. `content` is an item or a
// component making one; the image has the item's size, which is its implicit
// size unless a size was set. Reading `uiImage` draws anew each time; a field written with
// a new value sends `changed` once, a read sends nothing. `proposedSize` and
// `colorMode` are kept but do not steer the drawing.
// Needs an OpenGL context (none under the software scene graph): without one
// `uiImage` is a null image, and that is logged once. GUI thread only.
//     ImageRenderer { id: renderer; content: Rectangle { width: 40; height: 20; color: "red" } }
//     ... renderer.uiImage
class MIVORA_EXPORT ImageRenderer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject *content READ content WRITE setContent NOTIFY changed)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY changed)
    Q_PROPERTY(qreal scale READ scale WRITE setScale NOTIFY changed)
    Q_PROPERTY(bool isOpaque READ isOpaque WRITE setIsOpaque NOTIFY changed)
    Q_PROPERTY(ColorRenderingMode colorMode READ colorMode WRITE setColorMode NOTIFY changed)
    Q_PROPERTY(QImage uiImage READ uiImage NOTIFY changed)

public:
    enum class ColorRenderingMode { nonLinear, linear, extendedLinear };
    Q_ENUM(ColorRenderingMode)
    // The colour range of an image's pixels.
    enum class FormatRange { automatic, standard, extended };
    Q_ENUM(FormatRange)

    // `content` is not owned. Scale: the primary screen's device pixel ratio
    // (1 without a screen); not opaque; no label; nothing proposed; non-linear.
    explicit ImageRenderer(QObject *content = nullptr, QObject *parent = nullptr);

    QObject *content() const { return m_content; }
    void setContent(QObject *content);
    // Kept as the image's "Description" text; empty: none.
    QString label() const { return m_label; }
    void setLabel(const QString &label);
    ProposedViewSize proposedSize() const { return m_proposedSize; }
    void setProposedSize(const ProposedViewSize &size);
    qreal scale() const { return m_scale; }
    void setScale(qreal scale);
    bool isOpaque() const { return m_isOpaque; }
    void setIsOpaque(bool opaque);
    ColorRenderingMode colorMode() const { return m_colorMode; }
    void setColorMode(ColorRenderingMode mode);

    // The content drawn at `scale` (the image's device pixel ratio); where it
    // draws nothing transparent, unless opaque (then black). Null without a
    // content, with an empty size or without OpenGL. An item shown elsewhere
    // leaves its parent for the drawing and comes back to its place among its
    // siblings, at its position.
    QImage uiImage() const;

signals:
    void changed();

private:
    QPointer<QObject> m_content;
    QString m_label;
    ProposedViewSize m_proposedSize;
    qreal m_scale = 1;
    bool m_isOpaque = false;
    ColorRenderingMode m_colorMode = ColorRenderingMode::nonLinear;
};

using ColorRenderingMode = ImageRenderer::ColorRenderingMode;

// The range of an image for a colour mode: linear standard, extended linear
// extended, any other automatic.
MIVORA_EXPORT ImageRenderer::FormatRange range(ColorRenderingMode mode);

} // namespace mivora
