/*
 * Renders a Qt Quick item into a QImage through a temporary window, scene graph and OpenGL context
 * that exist for one drawing only. uiImage() checks the thread, the content and the scale, finds
 * or creates the item, and passes it to draw(), which borrows the item for one frame, reads the
 * texture back and tears everything down again. The setters only store a value and notify, so no
 * image is cached between reads. A drawing that cannot be done yields a null image.
 */
#include "media/ImageRenderer.h"

#include "core/LoggingCategories.h"
#include "ui/Screen.h"

#include <QCoreApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQuickGraphicsDevice>
#include <QQuickItem>
#include <QQuickRenderControl>
#include <QQuickRenderTarget>
#include <QQuickWindow>
#include <QScreen>
#include <QThread>

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace mivora {

namespace {

// The flag is shared by all callers and reasons: once one reason has been logged, a different one
// later in the process stays silent.
void logUnavailableOnce(const char *reason)
{
    static std::once_flag once;
    std::call_once(once, [reason] {
        qCWarning(lcImageRenderer) << "Views cannot be drawn into images:" << reason;
    });
}

// Puts an item into the drawing window, at its origin, and back where it was:
// under its parent, between the same siblings (a positioner places it as
// before), at its position.
class Borrowed
{
public:
    // The neighbours have to be noted before setParentItem(), which takes the item out of the
    // parent's child list. With children A, item, C the index is 1, so A is remembered as before
    // and C as after; a first or last child leaves one of them null.
    Borrowed(QQuickItem *item, QQuickItem *into)
        : m_item(item)
        , m_parent(item->parentItem())
        , m_position(item->position())
    {
        if (m_parent) {
            const QList<QQuickItem *> siblings = m_parent->childItems();
            const qsizetype at = siblings.indexOf(item);
            if (at > 0)
                m_before = siblings.at(at - 1);
            if (at >= 0 && at + 1 < siblings.size())
                m_after = siblings.at(at + 1);
        }
        item->setParentItem(into);
        item->setPosition(QPointF());
    }
    ~Borrowed()
    {
        // The pointers are QPointers, so an item, parent or sibling deleted in the meantime reads
        // as null here instead of dangling.
        if (!m_item)
            return;
        m_item->setPosition(m_position);
        m_item->setParentItem(m_parent);
        if (!m_parent)
            return;
        // Reparenting appends the item as the last child, so its place has to be restored by
        // stacking. That works only between siblings, hence the parent checks; the earlier sibling
        // serves when there was no later one or it has moved away.
        if (m_after && m_after->parentItem() == m_parent)
            m_item->stackBefore(m_after);
        else if (m_before && m_before->parentItem() == m_parent)
            m_item->stackAfter(m_before);
    }
    // A copy would put the item back a second time.
    Borrowed(const Borrowed &) = delete;
    Borrowed &operator=(const Borrowed &) = delete;

private:
    QPointer<QQuickItem> m_item;
    QPointer<QQuickItem> m_parent;
    QPointF m_position;
    QPointer<QQuickItem> m_before; // the sibling before it
    QPointer<QQuickItem> m_after; // the sibling after it
};

// Draws `item` at `size` points and `scale` pixels per point through a scene
// graph of its own on an OpenGL texture; null when that cannot be done.
QImage draw(QQuickItem *item, const QSizeF &size, qreal scale, bool opaque)
{
    // Rounds up so that a fractional edge still gets a pixel: 10.5 x 20 points at scale 1.5 are
    // 15.75 x 30, which becomes 16 x 30.
    const QSize pixels(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale)));
    QOpenGLContext context;
    if (!context.create()) {
        logUnavailableOnce("no OpenGL context");
        return {};
    }
    QOffscreenSurface surface;
    // Uses the format the context actually received from create(), since makeCurrent() needs a
    // surface compatible with it.
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface)) {
        logUnavailableOnce("the OpenGL context cannot be made current");
        return {};
    }
    QOpenGLFunctions *gl = context.functions();
    GLuint texture = 0;
    gl->glGenTextures(1, &texture);
    gl->glBindTexture(GL_TEXTURE_2D, texture);
    gl->glTexImage2D(
        GL_TEXTURE_2D, 0, GL_RGBA, pixels.width(), pixels.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl->glBindTexture(GL_TEXTURE_2D, 0);

    QImage image;
    {
        auto control = std::make_unique<QQuickRenderControl>();
        auto window = std::make_unique<QQuickWindow>(control.get());
        window->setColor(opaque ? QColor(Qt::black) : QColor(Qt::transparent));
        // Has to come before initialize(), so that the scene graph adopts this context; the
        // texture made above belongs to it.
        window->setGraphicsDevice(QQuickGraphicsDevice::fromOpenGLContext(&context));
        if (control->initialize()) {
            QQuickRenderTarget target = QQuickRenderTarget::fromOpenGLTexture(texture, pixels);
            // Lets the scene graph lay out in points while filling pixels: at scale 2 an item 40
            // points wide covers 80 pixels of the texture.
            target.setDevicePixelRatio(scale);
            window->setRenderTarget(target);
            window->setGeometry(0, 0, int(std::ceil(size.width())), int(std::ceil(size.height())));
            window->contentItem()->setSize(size);
            {
                // The inner scope returns the item to its own parent as soon as the frame has
                // ended, before the window and its scene graph are destroyed.
                const Borrowed borrowed(item, window->contentItem());
                // The order matters: polishing finishes pending layout, sync() copies the item
                // state into the scene graph, and render() draws that copy. The last two belong
                // between beginFrame() and endFrame().
                control->polishItems();
                control->beginFrame();
                control->sync();
                control->render();
                control->endFrame();
            }
            // Rendering may have left another context, or none, current, and the raw OpenGL calls
            // below need this one.
            context.makeCurrent(&surface);
            GLuint framebuffer = 0;
            // glReadPixels reads from a framebuffer, not from a texture, so the texture is
            // attached to a temporary one.
            gl->glGenFramebuffers(1, &framebuffer);
            gl->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
            gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
            // The scene graph writes premultiplied colour, so the image has to say so. At four
            // bytes a pixel its rows have no padding, which matches the tight layout glReadPixels
            // writes.
            QImage read(pixels, QImage::Format_RGBA8888_Premultiplied);
            gl->glReadPixels(0, 0, pixels.width(), pixels.height(), GL_RGBA, GL_UNSIGNED_BYTE, read.bits());
            gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
            gl->glDeleteFramebuffers(1, &framebuffer);
            // OpenGL rows run bottom up.
            image = read.mirrored().convertToFormat(
                opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        } else {
            logUnavailableOnce("the scene graph does not draw with OpenGL");
        }
        // The scene graph goes first, then the window.
        control.reset();
    }
    // Tearing down the scene graph can change the current context, and the texture can be deleted
    // only with its own context current.
    context.makeCurrent(&surface);
    gl->glDeleteTextures(1, &texture);
    context.doneCurrent();
    return image;
}

} // namespace

ProposedViewSize ProposedViewSize::infinity()
{
    constexpr qreal infinite = std::numeric_limits<qreal>::infinity();
    return {infinite, infinite};
}

ImageRenderer::ImageRenderer(QObject *content, QObject *parent)
    : QObject(parent)
    , m_content(content)
{
    if (QScreen *screen = Screen::mainScreen())
        m_scale = screen->devicePixelRatio();
}

void ImageRenderer::setContent(QObject *content)
{
    // Content that was deleted already reads as null here, so setting null afterwards sends no
    // signal.
    if (m_content == content)
        return;
    m_content = content;
    emit changed();
}

void ImageRenderer::setLabel(const QString &label)
{
    if (m_label == label)
        return;
    m_label = label;
    emit changed();
}

void ImageRenderer::setProposedSize(const ProposedViewSize &size)
{
    // A NaN dimension equals nothing, so setting such a size again notifies each time.
    if (m_proposedSize == size)
        return;
    m_proposedSize = size;
    emit changed();
}

// Stores the value unchecked; uiImage() is what refuses a scale it cannot draw at.
void ImageRenderer::setScale(qreal scale)
{
    if (m_scale == scale)
        return;
    m_scale = scale;
    emit changed();
}

void ImageRenderer::setIsOpaque(bool opaque)
{
    if (m_isOpaque == opaque)
        return;
    m_isOpaque = opaque;
    emit changed();
}

void ImageRenderer::setColorMode(ColorRenderingMode mode)
{
    if (m_colorMode == mode)
        return;
    m_colorMode = mode;
    emit changed();
}

QImage ImageRenderer::uiImage() const
{
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        qCWarning(lcImageRenderer) << "Images are drawn on the GUI thread only";
        return {};
    }
    // Written as a negated comparison so that a NaN scale is refused together with zero and
    // negative ones.
    if (!m_content || !(m_scale > 0))
        return {};
    // A component makes a fresh item for each drawing.
    std::unique_ptr<QObject> made;
    QQuickItem *item = qobject_cast<QQuickItem *>(m_content);
    if (auto *component = qobject_cast<QQmlComponent *>(m_content)) {
        // The created object is owned by `made` and lives until this function returns, after the
        // drawing. A failed creation or a root that is not an item leaves `item` null, which is
        // caught below.
        made.reset(component->create(component->creationContext()));
        item = qobject_cast<QQuickItem *>(made.get());
    }
    if (!item)
        return {};
    // An item's size follows its implicit size unless it was set.
    const QSizeF size = item->size();
    // True as soon as either dimension is zero or less, so draw() is not asked for a texture
    // without pixels.
    if (size.isEmpty())
        return {};
    QImage image = draw(item, size, m_scale, m_isOpaque);
    if (image.isNull())
        return image;
    // Makes the image measure in points again: 80 x 40 pixels at scale 2 count as 40 x 20.
    image.setDevicePixelRatio(m_scale);
    if (!m_label.isEmpty())
        image.setText(QStringLiteral("Description"), m_label);
    return image;
}

ImageRenderer::FormatRange range(ColorRenderingMode mode)
{
    switch (mode) {
    case ColorRenderingMode::linear:
        return ImageRenderer::FormatRange::standard;
    case ColorRenderingMode::extendedLinear:
        return ImageRenderer::FormatRange::extended;
    case ColorRenderingMode::nonLinear:
        break;
    }
    // Reached by nonLinear and by a value outside the enumerators.
    return ImageRenderer::FormatRange::automatic;
}

} // namespace mivora

#include "moc_ImageRenderer.cpp"
