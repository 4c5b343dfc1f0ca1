/*
 * Draws a rounded piece of another item, blurred, at the place where the sampler lies over it.
 * While it is appeared in the backdrop's window, a BackdropSampler holds a BackdropBlur, which
 * samplers with the same backdrop and radius share through a counted registry. The blur is a
 * hidden QML chain that supplies a texture; updatePaintNode() maps the sampler's rectangle into
 * that texture and a SampleNode draws it. follow() asks for a repaint when the sampler has moved
 * against the backdrop. The registry has no lock, so blurs are acquired and released on the GUI
 * thread.
 */
#include "ui/BackdropSampler.h"

#include "core/LoggingCategories.h"
#include "ui/Appearance.h"

#include <QHash>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTextureMaterial>
#include <QSGTextureProvider>

#include <cmath>

namespace mivora {

// One blur of one backdrop at one radius, shared by its samplers: a FastBlur
// of the backdrop rendered into a hidden ShaderEffectSource whose texture the
// samplers draw from. Lives while samplers use it, and two frames longer (so
// that no drawn node still refers to its texture).
class BackdropBlur : public QObject
{
public:
    // Gives the registered blur for this pair or builds one, and adds one user. Each non-null
    // result must be paired with one release(). Null means that the chain could not be built;
    // nothing is registered then, so a later call tries again.
    static BackdropBlur *acquire(QQuickItem *backdrop, qreal radius)
    {
        const Key key {backdrop, radius};
        BackdropBlur *blur = registry().value(key);
        if (!blur) {
            blur = new BackdropBlur(backdrop, radius);
            if (!blur->m_provider) {
                delete blur;
                return nullptr;
            }
            registry().insert(key, blur);
        }
        ++blur->m_users;
        return blur;
    }

    void release()
    {
        if (--m_users > 0)
            return;
        // key() returns a default Key when this blur is no longer registered, as after its
        // backdrop was destroyed; the comparison makes sure that only its own entry is removed.
        // Leaving the registry right away means that a new acquire() builds a fresh blur instead
        // of picking up one that is about to be deleted.
        if (registry().value(registry().key(this)) == this)
            registry().remove(registry().key(this));
        if (m_chain)
            m_chain->setVisible(false);
        QQuickWindow *window = m_chain ? m_chain->window() : nullptr;
        if (window) {
            // Two frames: the first may have been under way when the last user left.
            connect(
                window, &QQuickWindow::frameSwapped, this,
                [this, window] {
                    // The first swap counts 1 and asks for another frame, the second counts 2 and
                    // deletes. Without the request an idle window might draw no further frame, and
                    // the blur would linger.
                    if (++m_swapsSinceRelease == 2)
                        deleteLater();
                    else
                        window->update();
                },
                Qt::QueuedConnection);
            // A window destroyed before the second swap sends no more of them, so its end triggers
            // the deletion instead.
            connect(window, &QObject::destroyed, this, &QObject::deleteLater);
            window->update();
        } else {
            deleteLater();
        }
    }

    // Counts registered blurs only; released ones still waiting for their frames are not included.
    static int count() { return static_cast<int>(registry().size()); }

    QQuickItem *provider() const { return m_provider; }
    // Turns null when the backdrop is destroyed, even while samplers still hold the blur, so
    // callers have to check it.
    QQuickItem *backdrop() const { return m_backdrop; }

    // The chain has no QObject parent, so it is freed here; the provider is part of it and goes
    // too.
    ~BackdropBlur() override { delete m_chain.data(); }

private:
    struct Key
    {
        const QQuickItem *backdrop;
        // Compared exactly: radii of 10 and 10.5 on one backdrop give two blurs.
        qreal radius;
        bool operator==(const Key &) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.backdrop, key.radius);
        }
    };
    static QHash<Key, BackdropBlur *> &registry()
    {
        static QHash<Key, BackdropBlur *> blurs;
        return blurs;
    }

    BackdropBlur(QQuickItem *backdrop, qreal radius)
        : m_backdrop(backdrop)
    {
        QQmlEngine *engine = qmlEngine(backdrop);
        QQuickWindow *window = backdrop->window();
        // Leaves m_provider null, which is how acquire() recognises a failed construction.
        if (!engine || !window)
            return;
        QQmlComponent component(engine);
        // The aliases are the interface to C++: backdrop and radius are set from outside, provider
        // is read back. hideSource keeps the FastBlur itself off the screen, so that only its
        // texture is used.
        component.setData(R"(
            import QtQuick
            import Qt5Compat.GraphicalEffects
            Item {
                property alias backdrop: blur.source
                property alias radius: blur.radius
                readonly property alias provider: provider
                FastBlur {
                    id: blur
                    width: source ? source.width : 0
                    height: source ? source.height : 0
                }
                ShaderEffectSource {
                    id: provider
                    width: blur.width
                    height: blur.height
                    sourceItem: blur
                    hideSource: true
                    visible: false
                }
            }
        )",
            QUrl(QStringLiteral("qrc:/mivora/BackdropBlur.qml")));
        QVariantMap properties {
            {QStringLiteral("backdrop"), QVariant::fromValue(backdrop)},
            {QStringLiteral("radius"), radius},
        };
        auto *chain = qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties));
        if (!chain) {
            qCWarning(lcCore) << "material: no backdrop blur:" << component.errorString();
            return;
        }
        // Keeps the engine's garbage collector away from an object that this class deletes itself.
        QQmlEngine::setObjectOwnership(chain, QQmlEngine::CppOwnership);
        // A visual parent only: it puts the chain into the backdrop's window, where it can be
        // rendered, without handing over ownership.
        chain->setParentItem(window->contentItem());
        m_chain = chain;
        m_provider = chain->property("provider").value<QQuickItem *>();
        // The blur must not outlive its source: it would read a dead item.
        connect(backdrop, &QObject::destroyed, this, [this] {
            // The key holds a bare address. If the entry stayed, a new item created at that
            // address would be given this dead blur.
            registry().remove(registry().key(this));
            if (m_chain) {
                m_chain->setVisible(false);
                m_chain->setProperty("backdrop", QVariant());
            }
        });
    }

    QPointer<QQuickItem> m_backdrop;
    QPointer<QQuickItem> m_chain;
    QPointer<QQuickItem> m_provider;
    int m_users = 0;
    int m_swapsSinceRelease = 0;
};

namespace {

// A rounded rectangle textured with a part of the blurred backdrop.
class SampleNode : public QSGGeometryNode
{
public:
    // Geometry and material are members and the ownership flags stay unset, so the scene graph
    // does not try to delete them. There are no vertices until update() allocates them.
    SampleNode()
        : m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0)
    {
        m_geometry.setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(&m_geometry);
        m_material.setFiltering(QSGTexture::Linear);
        setMaterial(&m_material);
        // Without this flag the renderer does not call preprocess().
        setFlag(UsePreprocess);
    }

    void preprocess() override
    {
        // A dynamic texture is refreshed only when its user asks, so skipping this could draw
        // stale content. For other textures the cast gives null.
        if (auto *texture = qobject_cast<QSGDynamicTexture *>(m_material.texture()))
            texture->updateTexture();
    }

    // `rect` in item coordinates; `source` the same rectangle in normalised
    // texture coordinates.
    void update(QSGTexture *texture, const QRectF &rect, const QRectF &source, qreal radius)
    {
        if (m_material.texture() != texture) {
            m_material.setTexture(texture);
            markDirty(DirtyMaterial);
        }
        constexpr int segments = 8;
        // Limits the radius to half the shorter side: for a rectangle of 100 by 40, a radius of 30
        // becomes 20. Larger arcs would overlap.
        const qreal r = std::clamp<qreal>(radius, 0, std::min(rect.width(), rect.height()) / 2);
        QList<QPointF> outline;
        // Centres of the corner arcs, clockwise from the top right, so that the arcs join into one
        // continuous outline.
        const QPointF corners[] = {{rect.right() - r, rect.top() + r}, {rect.right() - r, rect.bottom() - r},
            {rect.left() + r, rect.bottom() - r}, {rect.left() + r, rect.top() + r}};
        for (int c = 0; c < 4; ++c) {
            const int steps = r > 0 ? segments : 0;
            for (int s = 0; s <= steps; ++s) {
                // Each corner covers a quarter turn, with y pointing down. Corner 0 goes from -90
                // degrees (straight up) at step 0 to 0 degrees (right) at step 8, and corner 1
                // carries on from there. With r at 0 there is one point per corner and the angle
                // has no effect.
                const qreal angle = (c - 1 + (steps ? qreal(s) / steps : 0.5)) * M_PI / 2;
                outline.append(corners[c] + QPointF(r * std::cos(angle), r * std::sin(angle)));
            }
        }
        // One triangle per outline point: 4 corners of 9 points give 36 triangles and 108
        // vertices, square corners 4 triangles and 12 vertices.
        m_geometry.allocate(static_cast<int>(outline.size()) * 3);
        QSGGeometry::TexturedPoint2D *v = m_geometry.vertexDataAsTexturedPoint2D();
        const auto vertex = [&](QPointF p) {
            // Moves the point's relative position in rect to the same position in source: halfway
            // across, with source starting at 0.25 and 0.5 wide, gives 0.5. The caller has to rule
            // out an empty rect, as its width and height are divisors.
            const qreal u = source.left() + (p.x() - rect.left()) / rect.width() * source.width();
            const qreal t = source.top() + (p.y() - rect.top()) / rect.height() * source.height();
            (v++)->set(float(p.x()), float(p.y()), float(u), float(t));
        };
        const QPointF centre = rect.center();
        for (qsizetype i = 0; i < outline.size(); ++i) {
            vertex(centre);
            vertex(outline[i]);
            // The remainder closes the ring by joining the last point to the first. A fan around
            // the centre covers the shape without gaps because a rounded rectangle is convex.
            vertex(outline[(i + 1) % outline.size()]);
        }
        markDirty(DirtyGeometry);
    }

private:
    QSGGeometry m_geometry;
    QSGTextureMaterial m_material;
};

} // namespace

BackdropSampler::BackdropSampler(QQuickItem *parent)
    : QQuickItem(parent)
{
    // Without this flag Qt Quick does not call updatePaintNode().
    setFlag(ItemHasContents);
    m_watcher = new AppearanceWatcher(this, this);
    connect(m_watcher, &AppearanceWatcher::appeared, this, &BackdropSampler::reacquire);
    connect(m_watcher, &AppearanceWatcher::disappeared, this, &BackdropSampler::reacquire);
}

BackdropSampler::~BackdropSampler()
{
    if (m_blur)
        m_blur->release();
}

int BackdropSampler::blurCount()
{
    return BackdropBlur::count();
}

void BackdropSampler::setBackdrop(QQuickItem *backdrop)
{
    if (m_backdrop == backdrop)
        return;
    m_backdrop = backdrop;
    reacquire();
    emit backdropChanged();
}

void BackdropSampler::setBlurRadius(qreal radius)
{
    if (m_blurRadius == radius)
        return;
    m_blurRadius = radius;
    reacquire();
    emit blurRadiusChanged();
}

void BackdropSampler::setRadius(qreal radius)
{
    if (m_radius == radius)
        return;
    m_radius = radius;
    update();
    emit radiusChanged();
}

// Settles which blur the sampler should hold now; changes of backdrop, blur radius and appearance
// all lead here. Its conditions also cover giving the blur up, so no separate path is needed for
// disappearing.
void BackdropSampler::reacquire()
{
    BackdropBlur *before = m_blur;
    m_blur = nullptr;
    // The windows must match because a scene graph texture belongs to the window that rendered it.
    if (m_backdrop && m_blurRadius > 0 && m_watcher->isAppeared() && m_backdrop->window() == window())
        m_blur = BackdropBlur::acquire(m_backdrop, m_blurRadius);
    // Released only after the new blur is acquired. If both are the same, the user count goes from
    // 1 to 2 and back to 1; the other order would drop it to 0 and rebuild the blur for nothing.
    if (before)
        before->release();
    watchFrames();
    update();
    if (before != m_blur)
        emit samplingChanged();
}

void BackdropSampler::watchFrames()
{
    // Dropped first, so repeated calls do not pile up connections and a former window is no longer
    // followed.
    disconnect(m_frameWatch);
    disconnect(m_swapWatch);
    if (m_blur && window()) {
        // Moves of any item around (scrolling) change the sampled rectangle:
        // read before each frame, and after it for moves made by layouts.
        m_frameWatch = connect(window(), &QQuickWindow::afterAnimating, this, &BackdropSampler::follow);
        // With the threaded render loop this signal comes from the render thread; the queued
        // connection brings follow() back to the GUI thread.
        m_swapWatch = connect(
            window(), &QQuickWindow::frameSwapped, this, &BackdropSampler::follow, Qt::QueuedConnection);
    }
}

void BackdropSampler::follow()
{
    if (!m_blur || !m_blur->backdrop())
        return;
    // Compared with the rectangle last drawn, which updatePaintNode() stores, so a sampler that
    // has not moved causes no repaint.
    const QRectF sampled = mapRectToItem(m_blur->backdrop(), boundingRect());
    if (sampled != m_sampled)
        update();
}

void BackdropSampler::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    // The base class has to run, as it sends the geometry signals and updates anchored items.
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

// With the threaded render loop this runs on the render thread while the GUI thread is blocked,
// which is why it may read the items and write m_sampled without a lock.
QSGNode *BackdropSampler::updatePaintNode(QSGNode *old, UpdatePaintNodeData *)
{
    auto *node = static_cast<SampleNode *>(old);
    QQuickItem *backdrop = m_blur ? m_blur->backdrop() : nullptr;
    QSGTextureProvider *provider
        = m_blur && m_blur->provider() ? m_blur->provider()->textureProvider() : nullptr;
    QSGTexture *texture = provider ? provider->texture() : nullptr;
    // Sizes of zero are refused because the backdrop's size is a divisor below and the item's size
    // is one in SampleNode::update().
    if (!backdrop || !texture || width() <= 0 || height() <= 0 || backdrop->width() <= 0
        || backdrop->height() <= 0) {
        // Returning null does not free the old node, so it is deleted here; deleting null does
        // nothing.
        delete node;
        if (provider) // The texture may come later.
            connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update,
                Qt::UniqueConnection);
        return nullptr;
    }
    if (!node) {
        node = new SampleNode;
        // A new blur of the backdrop is drawn anew.
        connect(
            provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update, Qt::UniqueConnection);
    }
    m_sampled = mapRectToItem(backdrop, boundingRect());
    // As fractions of the backdrop: a sampler at x 50 and 100 wide over a backdrop 400 wide gives
    // 0.125 and 0.25.
    const QRectF normalised(m_sampled.x() / backdrop->width(), m_sampled.y() / backdrop->height(),
        m_sampled.width() / backdrop->width(), m_sampled.height() / backdrop->height());
    // The image may fill only part of its texture. With a part starting at 0.5 and 0.5 wide, the
    // fractions 0.125 and 0.25 become 0.5625 and 0.125; for a full texture they stay as they are.
    const QRectF sub = texture->normalizedTextureSubRect();
    const QRectF source(sub.x() + normalised.x() * sub.width(), sub.y() + normalised.y() * sub.height(),
        normalised.width() * sub.width(), normalised.height() * sub.height());
    node->update(texture, boundingRect(), source, m_radius);
    return node;
}

} // namespace mivora

#include "moc_BackdropSampler.cpp"
