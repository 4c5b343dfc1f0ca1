/*
 * Backs the attached object through which QML reads and overrides values that an item inherits
 * from its outer items. Most getters go through read(), which looks the key up and records both
 * its bit and the value handed out, while setters and resetters go through write() and reset().
 * When the observer reports a change, environmentChanged() looks up only the recorded keys again
 * and signals those whose value differs, so a property must have been read before it can notify.
 * The static readers give C++ callers the same lookup without that record. For openUrl,
 * takePicture and quickPreview, QML gets a small caller object that finds the current action or
 * binding when it is used.
 */
#include "ui/Environment.h"

#include "sdk/MainMivoraChatSDK.h"
#include "sdk/MivoraChatProvider.h"
#include "ui/ObservableEnvironment.h"
#include "ui/OrientationManager.h"
#include "ui/SystemPalette.h"
#include "ui/TextSliderStyles.h"
#include "ui/OpenUrlAction.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace mivora {

// The default is asked for at each read because the application's scheme can change while the
// program runs; a default kept from the first read would go stale.
const EnvironmentKey Environment::colorSchemeKey(
    "colorScheme", [] { return QVariant::fromValue(SystemPalette::applicationScheme()); },
    EnvironmentKey::Default::eachRead);
const EnvironmentKey Environment::backgroundStyleKey("backgroundStyle", nullptr);
// The default style is the engine's own plain style component, found at read time.
const EnvironmentKey Environment::textSliderStyleKey("textSliderStyle", nullptr);
// The standard style is copied once, so a later change to it does not reach items that fall back
// to this default.
const EnvironmentKey Environment::colorPickerBarStyleKey(
    "colorPickerBarStyle", [] { return QVariant::fromValue(ColorPickerBarStyle::standard()); });

const EnvironmentKey Environment::colorPickerBarConfigKey(
    "colorPickerBarConfig", [] { return QVariant::fromValue(ColorPickerBarConfig::standard()); });
// Held weakly: a backdrop that is gone reads as none.
const EnvironmentKey Environment::backdropKey("backdrop", nullptr);
// Held weakly; the default is read anew each time (the latest entry object).
const EnvironmentKey Environment::mivoraChatKey(
    "mivoraChat",
    [] { return QVariant::fromValue(QPointer<QObject>(MivoraChatProvider::defaultValue().get())); },
    EnvironmentKey::Default::eachRead);
const EnvironmentKey Environment::useNavigationStackKey(
    "useNavigationStack", [] { return QVariant::fromValue(UseNavigationStackPolicy::whenAvailable); });
const EnvironmentKey Environment::isWithinNavigationStackKey(
    "isWithinNavigationStack", [] { return QVariant(false); });
// Held weakly: a presentation that is gone reads as none.
const EnvironmentKey Environment::dismissKey("dismiss", nullptr);
const EnvironmentKey Environment::openUrlKey("openUrl", [] { return QVariant::fromValue(OpenUrlAction()); });
const EnvironmentKey Environment::redactedKey("redacted", [] { return QVariant(false); });
const EnvironmentKey Environment::navigationBarAppearanceKey("navigationBarAppearance", nullptr);
const EnvironmentKey Environment::takePictureKey(
    "takePicture", [] { return QVariant::fromValue(TakePictureAction()); });
// One constant binding serves as the default for good. QuickPreviewValue compares bindings by
// identity, so a new one at each read could look like a change when nothing was set.
const EnvironmentKey Environment::quickPreviewKey("quickPreview",
    [] { return QVariant::fromValue(QuickPreviewValue {QuickPreviewBinding::constant(std::nullopt)}); });

namespace {

// What QML reads as Environment.openUrl: opens through the action its item
// sees at the time of the call.
class OpenUrlCaller : public QObject
{
    Q_OBJECT

public:
    OpenUrlCaller(QQuickItem *item, QObject *parent)
        : QObject(parent)
        , m_item(item)
    { }

    Q_INVOKABLE bool call(const QUrl &url) const
    {
        // A script may keep the function longer than the item lives. The QPointer is null by then,
        // and the URL goes to a default-constructed action, the same as the key's default.
        return m_item ? Environment::openUrlOf(m_item)(url) : OpenUrlAction()(url);
    }

private:
    QPointer<QQuickItem> m_item;
};

// What QML reads as Environment.takePicture: runs the action its item sees at
// the time of the call.
class TakePictureCaller : public QObject
{
    Q_OBJECT

public:
    TakePictureCaller(QQuickItem *item, QObject *parent)
        : QObject(parent)
        , m_item(item)
    { }

    Q_INVOKABLE void call() const
    {
        // With the item gone there is no environment to look in, so the call does nothing.
        if (m_item)
            Environment::takePictureOf(m_item)();
    }

private:
    QPointer<QQuickItem> m_item;
};

// What QML reads as Environment.quickPreview: get() and set(url) through the
// binding its item sees at the time of the call.
class QuickPreviewCaller : public QObject
{
    Q_OBJECT

public:
    QuickPreviewCaller(QQuickItem *item, QObject *parent)
        : QObject(parent)
        , m_item(item)
    { }

    Q_INVOKABLE QUrl get() const
    {
        // Scripts have no optional type, so "no file" becomes an empty URL here, and set() turns
        // an empty URL back into nullopt.
        return m_item ? Environment::quickPreviewOf(m_item).value().value_or(QUrl()) : QUrl();
    }
    Q_INVOKABLE void set(const QUrl &url) const
    {
        // The binding is looked up at each call, so a write reaches whichever binding the item
        // sees now, even if it was replaced after the script obtained this object.
        if (m_item)
            Environment::quickPreviewOf(m_item).setValue(url.isEmpty() ? std::nullopt : std::optional<QUrl>(url));
    }

private:
    QPointer<QQuickItem> m_item;
};

} // namespace

// The parent is the object the property is attached to. If it is not a QQuickItem, m_item stays
// null and no observer is made: getters then give the defaults, writes to the environment are
// dropped, and no change signal comes from environmentChanged().
Environment::Environment(QObject *parent)
    : QObject(parent)
    , m_item(qobject_cast<QQuickItem *>(parent))
{
    if (m_item) {
        m_observer = new EnvironmentObserver(m_item, this);
        connect(m_observer, &EnvironmentObserver::changed, this, &Environment::environmentChanged);
    }
}

ColorScheme Environment::colorSchemeOf(const QQuickItem *item)
{
    return EnvironmentValues::value(item, colorSchemeKey).value<ColorScheme>();
}

ColorPickerBarStyle Environment::colorPickerBarStyleOf(const QQuickItem *item)
{
    return EnvironmentValues::value(item, colorPickerBarStyleKey).value<ColorPickerBarStyle>();
}

ColorPickerBarConfig Environment::colorPickerBarConfigOf(const QQuickItem *item)
{
    return EnvironmentValues::value(item, colorPickerBarConfigKey).value<ColorPickerBarConfig>();
}

// Gives null both when no backdrop is set and when the one set has been destroyed, since the key
// holds a QPointer.
QQuickItem *Environment::backdropOf(const QQuickItem *item)
{
    return EnvironmentValues::value(item, backdropKey).value<QPointer<QQuickItem>>();
}

UseNavigationStackPolicy Environment::useNavigationStackOf(const QQuickItem *item)
{
    return EnvironmentValues::value(item, useNavigationStackKey).value<UseNavigationStackPolicy>();
}

bool Environment::isWithinNavigationStackOf(const QQuickItem *item)
{
    return EnvironmentValues::value(item, isWithinNavigationStackKey).toBool();
}

// The method is called by name, so a presentation can be any QObject, from C++ or QML, with an
// invokable dismiss(). True means that the call could be made, not that the presentation has
// closed; false means there is no living presentation or it has no such method.
bool Environment::dismissFrom(const QQuickItem *item)
{
    QObject *presentation = EnvironmentValues::value(item, dismissKey).value<QPointer<QObject>>();
    return presentation && QMetaObject::invokeMethod(presentation, "dismiss");
}

OpenUrlAction Environment::openUrlOf(const QQuickItem *item)
{
    return EnvironmentValues::value(item, openUrlKey).value<OpenUrlAction>();
}

TakePictureAction Environment::takePictureOf(const QQuickItem *item)
{
    return EnvironmentValues::value(item, takePictureKey).value<TakePictureAction>();
}

Environment::QuickPreviewBinding Environment::quickPreviewOf(const QQuickItem *item)
{
    const auto value = EnvironmentValues::value(item, quickPreviewKey).value<QuickPreviewValue>();
    // A value without a binding is replaced by the constant one, so callers can use the result
    // without checking it.
    return value.binding ? *value.binding : QuickPreviewBinding::constant(std::nullopt);
}

void Environment::setQuickPreview(QQuickItem *item, const QuickPreviewBinding &binding)
{
    EnvironmentValues::set(item, quickPreviewKey, QVariant::fromValue(QuickPreviewValue {binding}));
}

// The key holds a plain QObject pointer, so the type is checked on the way out; a destroyed object
// or one of another type gives null.
MainMivoraChatSDK *Environment::mivoraChatOf(const QQuickItem *item)
{
    return qobject_cast<MainMivoraChatSDK *>(
        EnvironmentValues::value(item, mivoraChatKey).value<QPointer<QObject>>());
}

// Const because property getters call it, hence the mutable record. Bits add up: reading
// colorScheme (1) and then openUrl (1024) leaves m_read at 1025. m_seen is indexed by the key's
// address, so a key passed here must outlive this object, as the static keys do.
QVariant Environment::read(const EnvironmentKey &key, Read bit) const
{
    m_read |= bit;
    QVariant value = m_item ? EnvironmentValues::value(m_item, key) : key.defaultValue();
    m_seen.insert(&key, value);
    return value;
}

// No signal is emitted here: readers hear of a write through environmentChanged(), which also
// covers writes made on outer items.
void Environment::write(const EnvironmentKey &key, const QVariant &value)
{
    if (m_item)
        EnvironmentValues::set(m_item, key, value);
}

void Environment::reset(const EnvironmentKey &key)
{
    if (m_item)
        EnvironmentValues::reset(m_item, key);
}

void Environment::environmentChanged()
{
    struct Watched
    {
        Read bit;
        const EnvironmentKey *key;
        void (Environment::*signal)();
    };
    // A new key needs a row here as well as a bit, or its readers are never notified. Orientation
    // has no row because it is handled after the loop.
    static const Watched watched[] = {
        {readColorScheme, &colorSchemeKey, &Environment::colorSchemeChanged},
        {readBackground, &backgroundStyleKey, &Environment::backgroundStyleChanged},
        {readTextSlider, &textSliderStyleKey, &Environment::textSliderStyleChanged},
        {readColorPicker, &colorPickerBarStyleKey, &Environment::colorPickerBarStyleChanged},
        {readColorPickerConfig, &colorPickerBarConfigKey, &Environment::colorPickerBarConfigChanged},
        {readBackdrop, &backdropKey, &Environment::backdropChanged},
        {readMivoraChat, &mivoraChatKey, &Environment::mivoraChatChanged},
        {readNavigationPolicy, &useNavigationStackKey, &Environment::useNavigationStackChanged},
        {readWithinNavigationStack, &isWithinNavigationStackKey,
            &Environment::isWithinNavigationStackChanged},
        {readOpenUrl, &openUrlKey, &Environment::openUrlChanged},
        {readRedacted, &redactedKey, &Environment::redactedChanged},
        {readNavigationBarAppearance, &navigationBarAppearanceKey, &Environment::navigationBarAppearanceChanged},
        {readTakePicture, &takePictureKey, &Environment::takePictureChanged},
        {readQuickPreview, &quickPreviewKey, &Environment::quickPreviewChanged},
    };
    // A slot run by one of the signals may destroy this object, so the guard is tested after each
    // emit, before any member is touched again.
    const QPointer<Environment> guard(this);
    for (const Watched &w : watched) {
        // With m_read at 1025, the row for bit 1 is checked, while the row for bit 2 is skipped
        // without looking its key up.
        if (!(m_read & w.bit))
            continue;
        const QVariant before = m_seen.value(w.key);
        const QVariant now = EnvironmentValues::value(m_item, *w.key);
        // Values without an equality of their own always count as changed.
        if (before == now)
            continue;
        // Stored before the emit, so that a change arriving from inside a slot is compared with
        // the new value and not signalled again for the old one.
        m_seen.insert(w.key, now);
        emit(this->*w.signal)();
        if (!guard)
            return;
    }
    if (m_read & readOrientation) {
        // Placed through ObservableEnvironment, under the manager type's key.
        QObject *now = currentOrientation();
        // Only a different manager object counts as a change; changes inside the same manager are
        // not signalled here.
        if (now != m_seenOrientation) {
            m_seenOrientation = now;
            emit orientationChanged();
        }
    }
}

ColorScheme Environment::colorScheme() const
{
    return read(colorSchemeKey, readColorScheme).value<ColorScheme>();
}

void Environment::setColorScheme(ColorScheme scheme)
{
    write(colorSchemeKey, QVariant::fromValue(scheme));
    // Controls take their colours from the Qt Quick palette and not from this key, so both have to
    // be set together. The palette call gets parent(), so it is made even when the attached object
    // is not an item and the write above was dropped.
    SystemPalette::applyControlsPalette(parent(), scheme);
}

void Environment::resetColorScheme()
{
    reset(colorSchemeKey);
    // Must accompany the key's reset, or the controls would keep the palette of the scheme just
    // removed.
    SystemPalette::resetControlsPalette(parent());
}

QVariant Environment::backgroundStyle() const
{
    return read(backgroundStyleKey, readBackground);
}

void Environment::setBackgroundStyle(const QVariant &style)
{
    // An invalid variant removes the item's own value, so the nearest outer style shows through
    // again. An item therefore cannot use it to force "no style" over an outer one.
    if (!style.isValid())
        reset(backgroundStyleKey);
    else
        write(backgroundStyleKey, style);
}

void Environment::resetBackgroundStyle()
{
    reset(backgroundStyleKey);
}

bool Environment::redacted() const
{
    return read(redactedKey, readRedacted).toBool();
}

void Environment::setRedacted(bool redacted)
{
    write(redactedKey, redacted);
}

void Environment::resetRedacted()
{
    reset(redactedKey);
}

QVariant Environment::navigationBarAppearance() const
{
    return read(navigationBarAppearanceKey, readNavigationBarAppearance);
}

void Environment::setNavigationBarAppearance(const QVariant &appearance)
{
    // Same rule as for the background style: an invalid variant uncovers the outer value and does
    // not override it with none.
    if (!appearance.isValid())
        reset(navigationBarAppearanceKey);
    else
        write(navigationBarAppearanceKey, appearance);
}

void Environment::resetNavigationBarAppearance()
{
    reset(navigationBarAppearanceKey);
}

QQmlComponent *Environment::textSliderStyle() const
{
    const QVariant value = read(textSliderStyleKey, readTextSlider);
    // The fallback lives here and not in the key, because a component belongs to one QML engine
    // while the key is shared by the whole program. m_seen keeps what the key gave, not the
    // fallback.
    if (auto *style = value.value<QQmlComponent *>())
        return style;
    QQmlEngine *engine = m_item ? qmlEngine(m_item) : nullptr;
    return engine ? TextSliderStyles::plainComponent(engine) : nullptr;
}

void Environment::setTextSliderStyle(QQmlComponent *style)
{
    if (!style)
        reset(textSliderStyleKey);
    else
        write(textSliderStyleKey, QVariant::fromValue(style));
}

void Environment::resetTextSliderStyle()
{
    reset(textSliderStyleKey);
}

ColorPickerBarStyle Environment::colorPickerBarStyle() const
{
    return read(colorPickerBarStyleKey, readColorPicker).value<ColorPickerBarStyle>();
}

void Environment::setColorPickerBarStyle(const ColorPickerBarStyle &style)
{
    write(colorPickerBarStyleKey, QVariant::fromValue(style));
}

void Environment::resetColorPickerBarStyle()
{
    reset(colorPickerBarStyleKey);
}

ColorPickerBarConfig Environment::colorPickerBarConfig() const
{
    return read(colorPickerBarConfigKey, readColorPickerConfig).value<ColorPickerBarConfig>();
}

void Environment::setColorPickerBarConfig(const ColorPickerBarConfig &config)
{
    write(colorPickerBarConfigKey, QVariant::fromValue(config));
}

void Environment::resetColorPickerBarConfig()
{
    reset(colorPickerBarConfigKey);
}

QQuickItem *Environment::backdrop() const
{
    return read(backdropKey, readBackdrop).value<QPointer<QQuickItem>>();
}

void Environment::setBackdrop(QQuickItem *item)
{
    // Wrapped in a QPointer because that is the type backdrop() and backdropOf() take out of the
    // variant, and because the key must not outlast the item with a dangling pointer.
    if (!item)
        reset(backdropKey);
    else
        write(backdropKey, QVariant::fromValue(QPointer<QQuickItem>(item)));
}

void Environment::resetBackdrop()
{
    reset(backdropKey);
}

// Used by both the getter and environmentChanged(), so the two compare the same source: the
// manager the item sees, or the shared one when there is no item.
QObject *Environment::currentOrientation() const
{
    return m_item ? ObservableEnvironment::get<OrientationManager>(m_item)
                  : OrientationManager::shared().get();
}

QObject *Environment::orientation() const
{
    // Does by hand what read() does for the other properties, since the manager is not stored
    // under one of this class's keys.
    m_read |= readOrientation;
    m_seenOrientation = currentOrientation();
    return m_seenOrientation;
}

void Environment::setOrientation(QObject *manager)
{
    // An object of another type reaches set() as null because of the cast.
    if (m_item)
        ObservableEnvironment::set<OrientationManager>(m_item, qobject_cast<OrientationManager *>(manager));
}

void Environment::resetOrientation()
{
    if (m_item)
        ObservableEnvironment::reset<OrientationManager>(m_item);
}

UseNavigationStackPolicy Environment::useNavigationStack() const
{
    return read(useNavigationStackKey, readNavigationPolicy).value<UseNavigationStackPolicy>();
}

void Environment::setUseNavigationStack(UseNavigationStackPolicy policy)
{
    write(useNavigationStackKey, QVariant::fromValue(policy));
}

void Environment::resetUseNavigationStack()
{
    reset(useNavigationStackKey);
}

bool Environment::isWithinNavigationStack() const
{
    return read(isWithinNavigationStackKey, readWithinNavigationStack).toBool();
}

void Environment::setIsWithinNavigationStack(bool within)
{
    write(isWithinNavigationStackKey, within);
}

void Environment::resetIsWithinNavigationStack()
{
    reset(isWithinNavigationStackKey);
}

QJSValue Environment::openUrl() const
{
    // Called only for its record: without it openUrlChanged would never be emitted for this
    // reader. The value is not needed, as the caller object looks the action up later.
    read(openUrlKey, readOpenUrl);
    QQmlEngine *engine = m_item ? qmlEngine(m_item) : nullptr;
    if (!engine)
        return {};
    // Created at the first read and reused. Its parent is this object, which also keeps the script
    // engine's garbage collector from deleting it.
    if (!m_openUrlCaller)
        m_openUrlCaller = new OpenUrlCaller(m_item, const_cast<Environment *>(this));
    // The method taken from the wrapper stays bound to its object, so QML can call it as a plain
    // function.
    return engine->newQObject(m_openUrlCaller).property(QStringLiteral("call"));
}

void Environment::setOpenUrl(const QJSValue &handler)
{
    if (handler.isCallable())
        write(openUrlKey, QVariant::fromValue(OpenUrlAction::fromScript(handler)));
    else
        reset(openUrlKey);
}

void Environment::resetOpenUrl()
{
    reset(openUrlKey);
}

QJSValue Environment::takePicture() const
{
    // As in openUrl(), the read only registers interest in the key; the action itself is fetched
    // when the function runs.
    read(takePictureKey, readTakePicture);
    QQmlEngine *engine = m_item ? qmlEngine(m_item) : nullptr;
    if (!engine)
        return {};
    if (!m_takePictureCaller)
        m_takePictureCaller = new TakePictureCaller(m_item, const_cast<Environment *>(this));
    return engine->newQObject(m_takePictureCaller).property(QStringLiteral("call"));
}

void Environment::setTakePicture(const QJSValue &handler)
{
    if (handler.isCallable())
        write(takePictureKey, QVariant::fromValue(TakePictureAction::fromScript(handler)));
    else
        reset(takePictureKey);
}

void Environment::resetTakePicture()
{
    reset(takePictureKey);
}

QJSValue Environment::quickPreview() const
{
    read(quickPreviewKey, readQuickPreview);
    QQmlEngine *engine = m_item ? qmlEngine(m_item) : nullptr;
    if (!engine)
        return {};
    if (!m_quickPreviewCaller)
        m_quickPreviewCaller = new QuickPreviewCaller(m_item, const_cast<Environment *>(this));
    // The object itself is returned, not one of its methods, because scripts need both get() and
    // set().
    return engine->newQObject(m_quickPreviewCaller);
}

void Environment::setQuickPreview(const QJSValue &binding)
{
    const QJSValue get = binding.property(QStringLiteral("get"));
    const QJSValue set = binding.property(QStringLiteral("set"));
    // Both functions are required: an object with only get resets the key just as undefined does.
    // Taking the properties before this check does no harm, since a value that is not an object
    // gives undefined for them.
    if (!binding.isObject() || !get.isCallable() || !set.isCallable()) {
        reset(quickPreviewKey);
        return;
    }
    write(quickPreviewKey,
        QVariant::fromValue(QuickPreviewValue {QuickPreviewBinding(
            [get]() -> std::optional<QUrl> {
                // The script's result is read as text, and an empty string is what stands for no
                // file.
                const QUrl url(QJSValue(get).call().toString());
                return url.isEmpty() ? std::nullopt : std::optional<QUrl>(url);
            },
            [set](const std::optional<QUrl> &url) {
                // The reverse mapping: nullopt is passed to the script as an empty string, so its
                // set function must accept one as "nothing shown".
                QJSValue(set).call({QJSValue(url ? url->toString() : QString())});
            })}));
}

void Environment::resetQuickPreview()
{
    reset(quickPreviewKey);
}

bool Environment::dismiss() const
{
    // False also when the attached object is not an item.
    return m_item && dismissFrom(m_item);
}

QObject *Environment::mivoraChat() const
{
    return read(mivoraChatKey, readMivoraChat).value<QPointer<QObject>>();
}

void Environment::setMivoraChat(QObject *sdk)
{
    // Null or an object of another type leaves the earlier value in place; going back to the outer
    // value takes resetMivoraChat(). The pointer is weak, so whoever sets the object must keep it
    // alive.
    if (qobject_cast<MainMivoraChatSDK *>(sdk))
        write(mivoraChatKey, QVariant::fromValue(QPointer<QObject>(sdk)));
}

void Environment::resetMivoraChat()
{
    reset(mivoraChatKey);
}

} // namespace mivora

#include "Environment.moc"
#include "moc_Environment.cpp"
