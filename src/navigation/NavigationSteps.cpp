/*
 * Applies a path change that needs two or more pushes as a timed series of list writes, and lets a
 * caller wait for the series to end. Each entry point reads the current list, runs the caller's
 * transform on a copy and hands start and target to planChange, which either writes at once or
 * returns the writes for startStepping. A Stepping then works through them on MainScheduler turns.
 * The map behind running() is the shared state: it holds one stepping per key, keeps it alive
 * between turns and lets a newer change find and end the older one.
 */
#include "navigation/NavigationSteps.h"

#include "ui/MainScheduler.h"

#include <QCoro/QCoroSignal>
#include <QHash>

#include <memory>

namespace mivora::navigation::detail {

namespace {

using Key = QPair<quintptr, QByteArray>;

// The address serves only as an identity here and is not dereferenced. The property name is part
// of the key, so two properties of one object step independently; a binding uses an empty name.
Key keyOf(const StepHolder &holder)
{
    return {reinterpret_cast<quintptr>(holder.holder), holder.property};
}

// One running stepped change.
class Stepping : public std::enable_shared_from_this<Stepping>
{
public:
    Stepping(Key key, QList<StepWrite> writes, std::function<void()> done, CancellationToken token)
        : m_key(std::move(key))
        , m_writes(std::move(writes))
        , m_done(std::move(done))
        , m_token(std::move(token))
    { }

    static QHash<Key, std::shared_ptr<Stepping>> &running()
    {
        static QHash<Key, std::shared_ptr<Stepping>> steppings;
        return steppings;
    }

    void start()
    {
        running().insert(m_key, shared_from_this());
        // Callbacks hold a weak reference, so the map entry is the lasting owner: once release()
        // has erased it, a callback finds nothing and returns.
        const std::weak_ptr<Stepping> weak = weak_from_this();
        m_pending = MainScheduler::shared().schedule(std::chrono::milliseconds(0), [weak] {
            if (const std::shared_ptr<Stepping> self = weak.lock()) {
                // Step 0 only pops or replaces, so writing step 1 in the same turn still makes a
                // single push: from [a, b] to [x, y, z] this turn writes [x, y] and then [x, y,
                // z].
                if (self->write(0))
                    self->continueFrom(1);
            }
        });
    }

    // Ends without writing more; the completion runs on a later turn.
    void supersede()
    {
        m_pending.cancel();
        // Taking m_done out leaves nothing for a later finish() to run. It is posted, not called,
        // so that the superseding change gets written or registered before the completion runs.
        std::function<void()> done = std::exchange(m_done, {});
        release();
        if (done)
            MainScheduler::shared().schedule(std::chrono::milliseconds(0), std::move(done));
    }

private:
    bool write(qsizetype index)
    {
        if (m_writes.at(index)())
            return true;
        finish();
        return false;
    }

    void continueFrom(qsizetype index)
    {
        // With the steps [a], [a, b], [a, b, c], index 2 is written 650 ms after index 1, and
        // index 3 is found past the end another 650 ms later.
        if (index >= m_writes.size()) {
            finish();
            return;
        }
        if (!write(index))
            return;
        const std::weak_ptr<Stepping> weak = weak_from_this();
        m_pending = MainScheduler::shared().schedule(NavigationSteps::pause, [weak, index] {
            const std::shared_ptr<Stepping> self = weak.lock();
            if (!self)
                return;
            // The token is not looked at before this point, so a stepping cancelled before its
            // first turn still makes its first two writes.
            if (self->m_token.isCancelled())
                self->finish();
            else
                self->continueFrom(index + 1);
        });
    }

    void finish()
    {
        std::function<void()> done = std::exchange(m_done, {});
        // release() can drop the map's reference, so this one holds the object until the method
        // returns. Releasing before done() lets the completion start a new stepping on the same
        // holder without meeting this one in the map.
        const std::shared_ptr<Stepping> keep = shared_from_this();
        release();
        if (done)
            done();
    }

    void release()
    {
        const auto it = running().constFind(m_key);
        // The pointer check spares a newer stepping that has taken over the key. Erasing can drop
        // the last reference, so callers must hold one of their own.
        if (it != running().cend() && it->get() == this)
            running().erase(it);
    }

    Key m_key;
    QList<StepWrite> m_writes;
    std::function<void()> m_done;
    CancellationToken m_token;
    ScheduledAction m_pending;
};

// Tells an awaiting caller that its stepping ended.
class SteppingEnd : public QObject
{
    Q_OBJECT

signals:
    void ended();
};

} // namespace

void supersede(const StepHolder &holder)
{
    const auto it = Stepping::running().constFind(keyOf(holder));
    if (it != Stepping::running().cend()) {
        // A copy of the pointer is needed because supersede() erases the very entry the iterator
        // refers to.
        const std::shared_ptr<Stepping> stepping = *it;
        stepping->supersede();
    }
}

void startStepping(
    const StepHolder &holder, QList<StepWrite> writes, std::function<void()> done, CancellationToken token)
{
    // Inserting over a running stepping would drop it without running its completion, so it is
    // ended first.
    supersede(holder);
    std::make_shared<Stepping>(keyOf(holder), std::move(writes), std::move(done), std::move(token))->start();
}

QCoro::Task<> stepped(StepHolder holder, QList<StepWrite> writes, CancellationToken token)
{
    // Lives in the coroutine frame, so the sender outlasts the wait. The signal comes on a later
    // turn than startStepping(), by which time the co_await below is listening.
    const auto end = std::make_shared<SteppingEnd>();
    const QPointer<SteppingEnd> signal = end.get();
    startStepping(
        holder, std::move(writes), [end] { emit end->ended(); }, std::move(token));
    co_await qCoro(signal.data(), &SteppingEnd::ended);
}

QList<QVariant> readListProperty(const QObject *object, const char *property)
{
    // A missing property gives an invalid variant and so an empty list. The object must not be
    // null.
    const QVariant value = object->property(property);
    if (value.metaType() == QMetaType::fromType<NBNavigationPath>())
        return value.value<NBNavigationPath>().elements;
    return value.toList();
}

bool writeListProperty(QObject *object, const char *property, const QList<QVariant> &list)
{
    if (!object)
        return false;
    // The type held now decides the form written back; for an NBNavigationPath only the elements
    // are replaced.
    const QVariant current = object->property(property);
    if (current.metaType() == QMetaType::fromType<NBNavigationPath>()) {
        NBNavigationPath path = current.value<NBNavigationPath>();
        path.elements = list;
        object->setProperty(property, QVariant::fromValue(path));
    } else {
        object->setProperty(property, QVariant(list));
    }
    return true;
}

} // namespace mivora::navigation::detail

namespace mivora {

using namespace navigation::detail;

namespace {

// Writes a path's elements, keeping the rest of the bound path.
std::function<bool(const QList<QVariant> &)> pathWriter(const ValueBinding<NBNavigationPath> &binding)
{
    return [binding](const QList<QVariant> &elements) {
        NBNavigationPath path = binding.value();
        path.elements = elements;
        binding.setValue(path);
        return true;
    };
}

std::function<bool(const QList<QVariant> &)> propertyWriter(
    const QPointer<QObject> &object, const QByteArray &property)
{
    // Once the object is gone data() is null, the write returns false and the stepping finishes.
    return [object, property](const QList<QVariant> &value) {
        return writeListProperty(object.data(), property.constData(), value);
    };
}

} // namespace

void withDelaysIfUnsupported(const ValueBinding<NBNavigationPath> &binding,
    const std::function<void(NBNavigationPath &)> &transform, const std::function<void()> &onCompletion)
{
    if (!isGuiThread()) {
        runOnMain([binding, transform, onCompletion] {
            withDelaysIfUnsupported(binding, transform, onCompletion);
        });
        return;
    }
    // During a stepping this is the last step written, not its target: with [a, b] reached on the
    // way to [a, b, c], a transform appending d gives [a, b, d], which fits one update and ends
    // the stepping.
    NBNavigationPath path = binding.value();
    const QList<QVariant> start = path.elements;
    transform(path);
    const StepHolder holder {binding.identity(), {}};
    std::optional<QList<StepWrite>> writes = planChange(holder, start, path.elements, pathWriter(binding));
    if (writes)
        startStepping(holder, std::move(*writes), onCompletion);
}

QCoro::Task<> withDelaysIfUnsupportedAsync(ValueBinding<NBNavigationPath> binding,
    std::function<void(NBNavigationPath &)> transform, CancellationToken token)
{
    co_await ToGuiThread();
    // From this read until the plan is made there is no suspension point, so start and target
    // belong to the same state of the path.
    NBNavigationPath path = binding.value();
    const QList<QVariant> start = path.elements;
    transform(path);
    const StepHolder holder {binding.identity(), {}};
    std::optional<QList<StepWrite>> writes = planChange(holder, start, path.elements, pathWriter(binding));
    if (!writes)
        co_return;
    // Called apart from the co_await (see the template in the header).
    QCoro::Task<> stepping = stepped(holder, std::move(*writes), std::move(token));
    co_await std::move(stepping);
}

void withDelaysIfUnsupported(QObject *object, const char *property,
    const std::function<void(QList<QVariant> &)> &transform, const std::function<void()> &onCompletion)
{
    // The posted call may run after the object is deleted or the caller's name buffer is gone,
    // hence the weak pointer and the copied name.
    const QPointer<QObject> guarded = object;
    const QByteArray name = property;
    if (!isGuiThread()) {
        runOnMain([guarded, name, transform, onCompletion] {
            if (guarded)
                withDelaysIfUnsupported(guarded.data(), name.constData(), transform, onCompletion);
        });
        return;
    }
    const QList<QVariant> start = readListProperty(object, property);
    QList<QVariant> target = start;
    transform(target);
    const StepHolder holder {object, name};
    std::optional<QList<StepWrite>> writes = planChange(holder, start, target, propertyWriter(guarded, name));
    if (writes)
        startStepping(holder, std::move(*writes), onCompletion);
}

QCoro::Task<> withDelaysIfUnsupportedAsync(QPointer<QObject> object, QByteArray property,
    std::function<void(QList<QVariant> &)> transform, CancellationToken token)
{
    co_await ToGuiThread();
    // Checked after the thread change, since the object may have been deleted during that wait.
    if (!object)
        co_return;
    const QList<QVariant> start = readListProperty(object.data(), property.constData());
    QList<QVariant> target = start;
    transform(target);
    const StepHolder holder {object.data(), property};
    std::optional<QList<StepWrite>> writes
        = planChange(holder, start, target, propertyWriter(object, property));
    if (!writes)
        co_return;
    QCoro::Task<> stepping = stepped(holder, std::move(*writes), std::move(token));
    co_await std::move(stepping);
}

} // namespace mivora

#include "NavigationSteps.moc"
