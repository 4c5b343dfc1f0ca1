#pragma once

#include "core/Export.h"
#include "ui/ColorPickerBarConfig.h"
#include "ui/ColorPickerBarStyle.h"
#include "ui/EnvironmentValues.h"
#include "ui/OpenUrlAction.h"
#include "ui/TakePictureAction.h"
#include "ui/UiEnums.h"
#include "ui/ValueBinding.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <initializer_list>

class QQuickItem;

namespace mivora {

class MainMivoraChatSDK;

namespace detail {
// Whether each value is one bit, and no two are the same.
constexpr bool distinctBits(std::initializer_list<unsigned> bits)
{
    unsigned seen = 0;
    for (const unsigned bit : bits) {
        if (bit == 0 || (bit & (bit - 1)) != 0 || (seen & bit) != 0)
            return false;
        seen |= bit;
    }
    return true;
}
} // namespace detail

// The environment in QML, on any item:
//     Environment.colorScheme: Ui.ColorScheme.dark      // this item and all inside
//     color: Environment.colorScheme === Ui.ColorScheme.dark ? "white" : "black"
//     Environment.colorScheme = undefined            // back to the outer value
// Reading gives the value set on the item itself or on the nearest outer item,
// else the key's default; bindings that read it follow every change.
// Keys:
//   colorScheme          default: the application palette's scheme; setting it
//                        also sets the item's Qt Quick palette from
//                        SystemPalette_, for the Controls inside
//   backgroundStyle      a colour or material the content draws its background
//                        with; default: none (undefined)
//   textSliderStyle      a Component drawing a text slider from its
//                        `configuration`; default: TextSliderStyles.plain
//   colorPickerBarStyle  default: a copy of ColorPickerBarStyles.standard taken
//                        when first needed
//   colorPickerBarConfig default: a copy of ColorPickerBarConfigs.standard taken
//                        when first needed
//   orientation          the OrientationManager views follow; default: the
//                        shared one (the same as ObservableEnvironment gives)
//   backdrop             the item materials inside blur (MaterialFill); it must
//                        hold no material itself (it would draw itself inside
//                        its own blur); default: none
//   mivoraChat           the SDK entry object (MainMivoraChatSDK) views work
//                        for; default: the shared one at the time of reading;
//                        assigning none (or another kind of object) is ignored
//   useNavigationStack   the route policy of navigation stacks inside
//                        (Ui.UseNavigationStackPolicy); default: whenAvailable
//   isWithinNavigationStack  whether the item lies in a navigation stack on its
//                        system route (set by the stack); default: false
//   openUrl              opens a link: Environment.openUrl(url) hands it to the
//                        nearest handler set, else to SafeUrlOpener; true when
//                        it was handled or opened. Set a function of the URL
//                        (as text) that returns an openUrlResult
//                        (OpenUrlResults), e.g.
//                        Environment.openUrl: url => OpenUrlResults.safari(url)
//   redacted             draw text as placeholder bars, not characters (loading
//                        skeletons); default: false
//   navigationBarAppearance  the look our navigation bars take (a value with
//                        titleColor, titleFont, largeTitleColor, hairlineColor,
//                        blurStyle); default: none (undefined), the system look
//   takePicture          the camera screen's capture action:
//                        Environment.takePicture() runs the action the item
//                        sees; default: does nothing. Set a function
//                        (CameraView sets its own)
//   quickPreview         the file quick look is to show, as a binding: reading
//                        gives an object whose get() returns the URL (empty for
//                        none) and set(url) writes it, through the binding the
//                        item sees at the call; default: holds nothing, ignores
//                        writes. Set an object with get() and set(url), e.g.
//                        Environment.quickPreview: ({ get: () => shown, set: url => shown = url })
//   dismiss()            closes the presentation (sheet, cover) the item is
//                        shown in; does nothing outside one. Presentations place
//                        themselves under `dismissKey` (an object with a
//                        `dismiss()` method, held weakly).
// Layout direction is Qt's own: LayoutMirroring.enabled as the item sees it.
// GUI thread only.
class MIVORA_EXPORT Environment : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Environment is an attached property")
    QML_ATTACHED(Environment)
    Q_PROPERTY(mivora::Ui::ColorScheme colorScheme READ colorScheme WRITE setColorScheme RESET
            resetColorScheme NOTIFY colorSchemeChanged)
    Q_PROPERTY(QVariant backgroundStyle READ backgroundStyle WRITE setBackgroundStyle RESET
            resetBackgroundStyle NOTIFY backgroundStyleChanged)
    Q_PROPERTY(QQmlComponent *textSliderStyle READ textSliderStyle WRITE setTextSliderStyle RESET
            resetTextSliderStyle NOTIFY textSliderStyleChanged)
    Q_PROPERTY(mivora::ColorPickerBarStyle colorPickerBarStyle READ colorPickerBarStyle WRITE
            setColorPickerBarStyle RESET resetColorPickerBarStyle NOTIFY colorPickerBarStyleChanged)
    Q_PROPERTY(mivora::ColorPickerBarConfig colorPickerBarConfig READ colorPickerBarConfig WRITE
            setColorPickerBarConfig RESET resetColorPickerBarConfig NOTIFY colorPickerBarConfigChanged)
    Q_PROPERTY(
        QQuickItem *backdrop READ backdrop WRITE setBackdrop RESET resetBackdrop NOTIFY backdropChanged)
    Q_PROPERTY(QObject *orientation READ orientation WRITE setOrientation RESET resetOrientation NOTIFY
            orientationChanged)
    Q_PROPERTY(QObject *mivoraChat READ mivoraChat WRITE setMivoraChat RESET resetMivoraChat NOTIFY
            mivoraChatChanged)
    Q_PROPERTY(mivora::Ui::UseNavigationStackPolicy useNavigationStack READ useNavigationStack WRITE
            setUseNavigationStack RESET resetUseNavigationStack NOTIFY useNavigationStackChanged)
    Q_PROPERTY(bool isWithinNavigationStack READ isWithinNavigationStack WRITE setIsWithinNavigationStack
            RESET resetIsWithinNavigationStack NOTIFY isWithinNavigationStackChanged)
    Q_PROPERTY(QJSValue openUrl READ openUrl WRITE setOpenUrl RESET resetOpenUrl NOTIFY openUrlChanged)
    Q_PROPERTY(bool redacted READ redacted WRITE setRedacted RESET resetRedacted NOTIFY redactedChanged)
    Q_PROPERTY(QVariant navigationBarAppearance READ navigationBarAppearance WRITE setNavigationBarAppearance
            RESET resetNavigationBarAppearance NOTIFY navigationBarAppearanceChanged)
    Q_PROPERTY(QJSValue takePicture READ takePicture WRITE setTakePicture RESET resetTakePicture NOTIFY
            takePictureChanged)
    Q_PROPERTY(QJSValue quickPreview READ quickPreview WRITE setQuickPreview RESET resetQuickPreview NOTIFY
            quickPreviewChanged)

public:
    static const EnvironmentKey colorSchemeKey;
    static const EnvironmentKey backgroundStyleKey;
    static const EnvironmentKey textSliderStyleKey;
    static const EnvironmentKey colorPickerBarStyleKey;
    static const EnvironmentKey colorPickerBarConfigKey;
    static const EnvironmentKey backdropKey;
    static const EnvironmentKey mivoraChatKey;
    static const EnvironmentKey useNavigationStackKey;
    static const EnvironmentKey isWithinNavigationStackKey;
    static const EnvironmentKey dismissKey;
    // An OpenUrlAction.
    static const EnvironmentKey openUrlKey;
    static const EnvironmentKey redactedKey;
    static const EnvironmentKey navigationBarAppearanceKey;
    // A TakePictureAction.
    static const EnvironmentKey takePictureKey;
    // A QuickPreviewBinding: the file quick look is to show; default a
    // constant binding that holds nothing and ignores writes (made once).
    static const EnvironmentKey quickPreviewKey;

    explicit Environment(QObject *parent = nullptr);
    static Environment *qmlAttachedProperties(QObject *object) { return new Environment(object); }

    // C++ readers: what `item` sees.
    static ColorScheme colorSchemeOf(const QQuickItem *item);
    static ColorPickerBarStyle colorPickerBarStyleOf(const QQuickItem *item);
    static ColorPickerBarConfig colorPickerBarConfigOf(const QQuickItem *item);
    static QQuickItem *backdropOf(const QQuickItem *item);
    static MainMivoraChatSDK *mivoraChatOf(const QQuickItem *item);
    static UseNavigationStackPolicy useNavigationStackOf(const QQuickItem *item);
    static bool isWithinNavigationStackOf(const QQuickItem *item);
    static OpenUrlAction openUrlOf(const QQuickItem *item);
    static TakePictureAction takePictureOf(const QQuickItem *item);
    using QuickPreviewBinding = ValueBinding<std::optional<QUrl>>;
    // What the key holds.
    struct QuickPreviewValue
    {
        std::optional<QuickPreviewBinding> binding;

        // The same binding (by identity) is no change.
        bool operator==(const QuickPreviewValue &other) const
        {
            if (binding.has_value() != other.binding.has_value())
                return false;
            return !binding || binding->identity() == other.binding->identity();
        }
    };
    static QuickPreviewBinding quickPreviewOf(const QQuickItem *item);
    static void setQuickPreview(QQuickItem *item, const QuickPreviewBinding &binding);
    // Closes the presentation `item` is shown in; false when it is in none.
    static bool dismissFrom(const QQuickItem *item);

    ColorScheme colorScheme() const;
    void setColorScheme(ColorScheme scheme);
    void resetColorScheme();

    QVariant backgroundStyle() const;
    void setBackgroundStyle(const QVariant &style);
    void resetBackgroundStyle();

    // Null only outside a QML engine.
    QQmlComponent *textSliderStyle() const;
    void setTextSliderStyle(QQmlComponent *style);
    void resetTextSliderStyle();

    ColorPickerBarStyle colorPickerBarStyle() const;
    void setColorPickerBarStyle(const ColorPickerBarStyle &style);
    void resetColorPickerBarStyle();

    ColorPickerBarConfig colorPickerBarConfig() const;
    void setColorPickerBarConfig(const ColorPickerBarConfig &config);
    void resetColorPickerBarConfig();

    QQuickItem *backdrop() const;
    void setBackdrop(QQuickItem *item);
    void resetBackdrop();

    QObject *orientation() const;
    void setOrientation(QObject *manager);
    void resetOrientation();

    QObject *mivoraChat() const;
    void setMivoraChat(QObject *sdk);
    void resetMivoraChat();

    UseNavigationStackPolicy useNavigationStack() const;
    void setUseNavigationStack(UseNavigationStackPolicy policy);
    void resetUseNavigationStack();

    bool isWithinNavigationStack() const;
    void setIsWithinNavigationStack(bool within);
    void resetIsWithinNavigationStack();

    // A function opening its URL through what the item sees when it is called;
    // undefined outside a QML engine. Assigning a function sets the handler,
    // anything else resets it.
    QJSValue openUrl() const;
    void setOpenUrl(const QJSValue &handler);
    void resetOpenUrl();

    bool redacted() const;
    void setRedacted(bool redacted);
    void resetRedacted();

    QVariant navigationBarAppearance() const;
    void setNavigationBarAppearance(const QVariant &appearance);
    void resetNavigationBarAppearance();
    // A function running the action the item sees when it is called.
    QJSValue takePicture() const;
    void setTakePicture(const QJSValue &handler);
    void resetTakePicture();
    // An object with get() and set(url) going through what the item sees at the call.
    QJSValue quickPreview() const;
    // An object with callable get and set installs them as the binding; anything
    // else resets it.
    void setQuickPreview(const QJSValue &binding);
    void resetQuickPreview();

    Q_INVOKABLE bool dismiss() const;

signals:
    void colorSchemeChanged();
    void backgroundStyleChanged();
    void textSliderStyleChanged();
    void colorPickerBarStyleChanged();
    void colorPickerBarConfigChanged();
    void backdropChanged();
    void orientationChanged();
    void mivoraChatChanged();
    void useNavigationStackChanged();
    void isWithinNavigationStackChanged();
    void openUrlChanged();
    void redactedChanged();
    void navigationBarAppearanceChanged();
    void takePictureChanged();
    void quickPreviewChanged();

private:
    // The keys this object has been read for: only those are read again (and
    // notified) on a change, so reading one key makes no other key's default.
    enum Read : unsigned {
        readColorScheme = 1,
        readBackground = 2,
        readTextSlider = 4,
        readColorPicker = 8,
        readOrientation = 16,
        readColorPickerConfig = 32,
        readBackdrop = 64,
        readMivoraChat = 128,
        readNavigationPolicy = 256,
        readWithinNavigationStack = 512,
        readOpenUrl = 1024,
        readRedacted = 2048,
        readNavigationBarAppearance = 4096,
        readTakePicture = 8192,
        readQuickPreview = 16384,
    };
    // One bit per key: a key that shares a bit signals the readers of the other.
    static_assert(detail::distinctBits({readColorScheme, readBackground, readTextSlider, readColorPicker,
                      readOrientation, readColorPickerConfig, readBackdrop, readMivoraChat, readNavigationPolicy,
                      readWithinNavigationStack, readOpenUrl, readRedacted,
                      readNavigationBarAppearance, readTakePicture, readQuickPreview}),
        "every Environment::Read key needs a bit of its own");
    QVariant read(const EnvironmentKey &key, Read bit) const;
    void write(const EnvironmentKey &key, const QVariant &value);
    void reset(const EnvironmentKey &key);
    void environmentChanged();
    QObject *currentOrientation() const;

    QPointer<QQuickItem> m_item;
    EnvironmentObserver *m_observer = nullptr;
    mutable unsigned m_read = 0;
    mutable QHash<const EnvironmentKey *, QVariant> m_seen;
    mutable QPointer<QObject> m_seenOrientation;
    mutable QObject *m_openUrlCaller = nullptr;
    mutable QObject *m_takePictureCaller = nullptr;
    mutable QObject *m_quickPreviewCaller = nullptr;
};

} // namespace mivora
