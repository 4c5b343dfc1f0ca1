#pragma once

#include "core/Bundle.h"
#include "core/Export.h"

#include <QHashFunctions>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <span>

namespace mivora {

// The system sounds, each a file under the system-sounds folder
// (Audio::systemSoundsRoot()).
enum class SystemSound {
    busyToneANSI,
    busyToneCEPT,
    callWaitingToneANSI,
    callWaitingToneCEPT,
    ctCallWaiting,
    dtmf0,
    dtmf1,
    dtmf2,
    dtmf3,
    dtmf4,
    dtmf5,
    dtmf6,
    dtmf7,
    dtmf8,
    dtmf9,
    dtmfPound,
    dtmfStar,
    endCallToneCEPT,
    headphone,
    healthNotificationUrgent,
    mediaHandoff,
    mediaPaused,
    micMute,
    micUnmute,
    micUnmuteFail,
    multiwayJoin,
    multiwayLeave,
    pushToTalkJoined,
    pushToTalkLeft,
    pushToTalkMute,
    pushToTalkUnmute,
    pushToTalkUnmuteFail,
    ringbackToneANSI,
    ringbackToneAUS,
    ringbackToneCEPT,
    ringbackToneHK,
    ringbackToneUK,
    screenCapture,
    screenSharingStarted,
    vcEnded,
    vcInvitationAccepted,
    vcRinging,
    vcRingingWatch,
    workoutCompleteAutodetect,
    workoutPaceAbove,
    workoutPaceBelow,
    workoutPausedAutoDetect,
    workoutResumedAutoDetect,
    workoutStartAutodetect,
    critical,
    accessScanComplete,
    acknowledgmentReceived,
    acknowledgmentSent,
    alarm,
    beginRecord,
    cameraTimerCountdown,
    cameraTimerFinalSecond,
    connectPower,
    ctBusy,
    ctCongestion,
    ctError,
    ctKeytone2,
    ctPathACK,
    deviceShutdown,
    doorbell,
    endRecord,
    focusChangeAppIcon,
    focusChangeKeyboard,
    focusChangeLarge,
    focusChangeSmall,
    gotoSleepAlert,
    healthNotification,
    jblAmbiguous,
    jblBegin,
    jblBeginShort,
    jblBeginShortCarplay,
    jblCancel,
    jblConfirm,
    jblNoMatch,
    keyPressClick,
    keyPressDelete,
    keyPressModifier,
    keyboardPressClear,
    keyboardPressDelete,
    keyboardPressNormal,
    lock,
    longLowShortHigh,
    lowPower,
    mailSent,
    middle9ShortDoubleLow,
    multiwayInvitation,
    navigationPop,
    navigationPush,
    navigationGenericManeuver,
    newMail,
    nfcScanComplete,
    nfcScanFailure,
    paymentFailure,
    paymentSuccess,
    paymentReceived,
    paymentReceivedFailure,
    photoShutter,
    pinDelete,
    pinDeleteAX,
    pinEnterDigit,
    pinEnterDigitAX,
    pinSubmitAX,
    pinUnexpected,
    receivedMessage,
    ringerChanged,
    sentMessage,
    shake,
    shortDoubleHigh,
    shortDoubleLow,
    shortLowHigh,
    simToolkitCallDropped,
    simToolkitGeneralBeep,
    simToolkitNegativeACK,
    simToolkitPositiveACK,
    simToolkitSMS,
    smsReceived1,
    smsReceived2,
    smsReceived3,
    smsReceived4,
    smsReceived5,
    smsReceived6,
    swish,
    tink,
    tock,
    tweetSent,
    ussd,
    warsaw,
    webcamStart,
    wheelsOfTime,
    anticipate,
    bloom,
    calypso,
    chooChoo,
    descent,
    fanfare,
    ladder,
    minuet,
    newsFlash,
    noir,
    sherwoodForest,
    spell,
    suspense,
    telegraph,
    tiptoes,
    typewriters,
    update,
    cameraShutterBurst,
    cameraShutterBurstBegin,
    cameraShutterBurstEnd
};

struct SystemSoundEntry
{
    SystemSound sound;
    const char16_t *name; // the member name: "receivedMessage"
    const char16_t *file; // relative to the folder: "ReceivedMessage.caf", "nano/dtmf-0.caf"
};

// A sound, named by its file URL (a local file or a "qrc:" resource). Equal
// and hashed by URL; `id` is the URL's path, so two unequal values may share
// an id. In QML a value (audio). Any thread.
class MIVORA_EXPORT Audio
{
    Q_GADGET
    QML_VALUE_TYPE(audio)
    Q_PROPERTY(QUrl url READ url CONSTANT)
    Q_PROPERTY(QString id READ id CONSTANT)

public:
    // No sound: playing it fails.
    Audio() = default;

    // The sound at `url`; nothing is checked.
    static Audio custom(const QUrl &url);
    // The sound file of exactly this name (with its extension: "alert.wav")
    // among the sounds of `bundle`; nothing when it has none.
    static std::optional<Audio> customNamed(const QString &name, const Bundle &bundle = Bundle::framework());

    // A system sound; its file need not exist (then playing it fails).
    static Audio system(SystemSound sound);
    // The system sound of a member name ("tink"); nothing for another name.
    static std::optional<Audio> systemNamed(const QString &name);
    // Every system sound, in catalogue order.
    static std::span<const SystemSoundEntry> systemSounds();
    // The folder of the system sounds: "/System/Library/Audio/UISounds/"
    // unless a host set its own (with a final "/"); absent on most systems.
    static QString systemSoundsRoot();
    static void setSystemSoundsRoot(const QString &folder);

    QUrl url() const { return m_url; }
    QString id() const { return m_url.path(); }

    // Plays this sound through AudioPlayer::shared(); throws AudioError. GUI thread.
    void play() const;

    bool operator==(const Audio &) const = default;

private:
    explicit Audio(QUrl url)
        : m_url(std::move(url))
    { }
    QUrl m_url;
};

inline size_t qHash(const Audio &audio, size_t seed = 0)
{
    return ::qHash(audio.url(), seed);
}

} // namespace mivora
