/*
 * Turns sound names and enum members into Audio values, each of which is no more than a URL.
 * Custom sounds are looked up in a bundle, while system sounds go through one constant table that
 * pairs each enum member with its name and its file. The folder put before those file names is the
 * only state that changes here, and a lock guards it because any thread may read or set it.
 * Nothing is opened when a value is made; a missing system file shows up only once play() hands
 * the value to the shared player.
 */
#include "media/Audio.h"

#include "media/AudioPlayer.h"

#include <QFileInfo>
#include <QReadWriteLock>

namespace mivora {

namespace {

// One row for each SystemSound member, in exactly the order of the enum, because system() uses the
// member's number as the row index. For example dtmf0 is the sixth member, so its number is 5 and
// its row must be catalogue[5]. A new sound has to be added at the same place in both lists. The
// file text can't be derived from the name: pinDelete is in "PINDelete.caf", and some files sit in
// a subfolder such as "nano/" or "New/".
const SystemSoundEntry catalogue[] = {
    {SystemSound::busyToneANSI, u"busyToneANSI", u"nano/busy_tone_ansi.caf"},
    {SystemSound::busyToneCEPT, u"busyToneCEPT", u"nano/busy_tone_cept.caf"},
    {SystemSound::callWaitingToneANSI, u"callWaitingToneANSI", u"nano/call_waiting_tone_ansi.caf"},
    {SystemSound::callWaitingToneCEPT, u"callWaitingToneCEPT", u"nano/call_waiting_tone_cept.caf"},
    {SystemSound::ctCallWaiting, u"ctCallWaiting", u"nano/ct-call-waiting.caf"},
    {SystemSound::dtmf0, u"dtmf0", u"nano/dtmf-0.caf"},
    {SystemSound::dtmf1, u"dtmf1", u"nano/dtmf-1.caf"},
    {SystemSound::dtmf2, u"dtmf2", u"nano/dtmf-2.caf"},
    {SystemSound::dtmf3, u"dtmf3", u"nano/dtmf-3.caf"},
    {SystemSound::dtmf4, u"dtmf4", u"nano/dtmf-4.caf"},
    {SystemSound::dtmf5, u"dtmf5", u"nano/dtmf-5.caf"},
    {SystemSound::dtmf6, u"dtmf6", u"nano/dtmf-6.caf"},
    {SystemSound::dtmf7, u"dtmf7", u"nano/dtmf-7.caf"},
    {SystemSound::dtmf8, u"dtmf8", u"nano/dtmf-8.caf"},
    {SystemSound::dtmf9, u"dtmf9", u"nano/dtmf-9.caf"},
    {SystemSound::dtmfPound, u"dtmfPound", u"nano/dtmf-pound.caf"},
    {SystemSound::dtmfStar, u"dtmfStar", u"nano/dtmf-star.caf"},
    {SystemSound::endCallToneCEPT, u"endCallToneCEPT", u"nano/end_call_tone_cept.caf"},
    {SystemSound::headphone, u"headphone", u"nano/HeadphoneAudioExposureLimitExceeded.caf"},
    {SystemSound::healthNotificationUrgent, u"healthNotificationUrgent",
        u"nano/HealthNotificationUrgent.caf"},
    {SystemSound::mediaHandoff, u"mediaHandoff", u"nano/MediaHandoff.caf"},
    {SystemSound::mediaPaused, u"mediaPaused", u"nano/MediaPaused.caf"},
    {SystemSound::micMute, u"micMute", u"nano/MicMute.caf"},
    {SystemSound::micUnmute, u"micUnmute", u"nano/MicUnmute.caf"},
    {SystemSound::micUnmuteFail, u"micUnmuteFail", u"nano/MicUnmuteFail.caf"},
    {SystemSound::multiwayJoin, u"multiwayJoin", u"nano/MultiwayJoin.caf"},
    {SystemSound::multiwayLeave, u"multiwayLeave", u"nano/MultiwayLeave.caf"},
    {SystemSound::pushToTalkJoined, u"pushToTalkJoined", u"nano/PushToTalkJoined.caf"},
    {SystemSound::pushToTalkLeft, u"pushToTalkLeft", u"nano/PushToTalkLeft.caf"},
    {SystemSound::pushToTalkMute, u"pushToTalkMute", u"nano/PushToTalkMute.caf"},
    {SystemSound::pushToTalkUnmute, u"pushToTalkUnmute", u"nano/PushToTalkUnmute.caf"},
    {SystemSound::pushToTalkUnmuteFail, u"pushToTalkUnmuteFail", u"nano/PushToTalkUnmuteFail.caf"},
    {SystemSound::ringbackToneANSI, u"ringbackToneANSI", u"nano/ringback_tone_ansi.caf"},
    {SystemSound::ringbackToneAUS, u"ringbackToneAUS", u"nano/ringback_tone_aus.caf"},
    {SystemSound::ringbackToneCEPT, u"ringbackToneCEPT", u"nano/ringback_tone_cept.caf"},
    {SystemSound::ringbackToneHK, u"ringbackToneHK", u"nano/ringback_tone_hk.caf"},
    {SystemSound::ringbackToneUK, u"ringbackToneUK", u"nano/ringback_tone_uk.caf"},
    {SystemSound::screenCapture, u"screenCapture", u"nano/ScreenCapture.caf"},
    {SystemSound::screenSharingStarted, u"screenSharingStarted", u"nano/ScreenSharingStarted.caf"},
    {SystemSound::vcEnded, u"vcEnded", u"nano/vc~ended.caf"},
    {SystemSound::vcInvitationAccepted, u"vcInvitationAccepted", u"nano/vc~invitation-accepted.caf"},
    {SystemSound::vcRinging, u"vcRinging", u"nano/vc~ringing.caf"},
    {SystemSound::vcRingingWatch, u"vcRingingWatch", u"nano/vc~ringing_watch.caf"},
    {SystemSound::workoutCompleteAutodetect, u"workoutCompleteAutodetect",
        u"nano/WorkoutCompleteAutodetect.caf"},
    {SystemSound::workoutPaceAbove, u"workoutPaceAbove", u"nano/WorkoutPaceAbove.caf"},
    {SystemSound::workoutPaceBelow, u"workoutPaceBelow", u"nano/WorkoutPaceBelow.caf"},
    {SystemSound::workoutPausedAutoDetect, u"workoutPausedAutoDetect", u"nano/WorkoutPausedAutoDetect.caf"},
    {SystemSound::workoutResumedAutoDetect, u"workoutResumedAutoDetect",
        u"nano/WorkoutResumedAutoDetect.caf"},
    {SystemSound::workoutStartAutodetect, u"workoutStartAutodetect", u"nano/WorkoutStartAutodetect.caf"},
    {SystemSound::critical, u"critical", u"3rd_party_critical.caf"},
    {SystemSound::accessScanComplete, u"accessScanComplete", u"access_scan_complete.caf"},
    {SystemSound::acknowledgmentReceived, u"acknowledgmentReceived", u"acknowledgment_received.caf"},
    {SystemSound::acknowledgmentSent, u"acknowledgmentSent", u"acknowledgment_sent.caf"},
    {SystemSound::alarm, u"alarm", u"alarm.caf"},
    {SystemSound::beginRecord, u"beginRecord", u"begin_record.caf"},
    {SystemSound::cameraTimerCountdown, u"cameraTimerCountdown", u"camera_timer_countdown.caf"},
    {SystemSound::cameraTimerFinalSecond, u"cameraTimerFinalSecond", u"camera_timer_final_second.caf"},
    {SystemSound::connectPower, u"connectPower", u"connect_power.caf"},
    {SystemSound::ctBusy, u"ctBusy", u"ct-busy.caf"},
    {SystemSound::ctCongestion, u"ctCongestion", u"ct-congestion.caf"},
    {SystemSound::ctError, u"ctError", u"ct-error.caf"},
    {SystemSound::ctKeytone2, u"ctKeytone2", u"ct-keytone2.caf"},
    {SystemSound::ctPathACK, u"ctPathACK", u"ct-path-ack.caf"},
    {SystemSound::deviceShutdown, u"deviceShutdown", u"DeviceShutdown.caf"},
    {SystemSound::doorbell, u"doorbell", u"Doorbell.caf"},
    {SystemSound::endRecord, u"endRecord", u"end_record.caf"},
    {SystemSound::focusChangeAppIcon, u"focusChangeAppIcon", u"focus_change_app_icon.caf"},
    {SystemSound::focusChangeKeyboard, u"focusChangeKeyboard", u"focus_change_keyboard.caf"},
    {SystemSound::focusChangeLarge, u"focusChangeLarge", u"focus_change_large.caf"},
    {SystemSound::focusChangeSmall, u"focusChangeSmall", u"focus_change_small.caf"},
    {SystemSound::gotoSleepAlert, u"gotoSleepAlert", u"go_to_sleep_alert.caf"},
    {SystemSound::healthNotification, u"healthNotification", u"health_notification.caf"},
    {SystemSound::jblAmbiguous, u"jblAmbiguous", u"jbl_ambiguous.caf"},
    {SystemSound::jblBegin, u"jblBegin", u"jbl_begin.caf"},
    {SystemSound::jblBeginShort, u"jblBeginShort", u"jbl_begin_short.caf"},
    {SystemSound::jblBeginShortCarplay, u"jblBeginShortCarplay", u"jbl_begin_short_carplay.caf"},
    {SystemSound::jblCancel, u"jblCancel", u"jbl_cancel.caf"},
    {SystemSound::jblConfirm, u"jblConfirm", u"jbl_confirm.caf"},
    {SystemSound::jblNoMatch, u"jblNoMatch", u"jbl_no_match.caf"},
    {SystemSound::keyPressClick, u"keyPressClick", u"key_press_click.caf"},
    {SystemSound::keyPressDelete, u"keyPressDelete", u"key_press_delete.caf"},
    {SystemSound::keyPressModifier, u"keyPressModifier", u"key_press_modifier.caf"},
    {SystemSound::keyboardPressClear, u"keyboardPressClear", u"keyboard_press_clear.caf"},
    {SystemSound::keyboardPressDelete, u"keyboardPressDelete", u"keyboard_press_delete.caf"},
    {SystemSound::keyboardPressNormal, u"keyboardPressNormal", u"keyboard_press_normal.caf"},
    {SystemSound::lock, u"lock", u"lock.caf"},
    {SystemSound::longLowShortHigh, u"longLowShortHigh", u"long_low_short_high.caf"},
    {SystemSound::lowPower, u"lowPower", u"low_power.caf"},
    {SystemSound::mailSent, u"mailSent", u"mail-sent.caf"},
    {SystemSound::middle9ShortDoubleLow, u"middle9ShortDoubleLow", u"middle_9_short_double_low.caf"},
    {SystemSound::multiwayInvitation, u"multiwayInvitation", u"multiway_invitation.caf"},
    {SystemSound::navigationPop, u"navigationPop", u"navigation_pop.caf"},
    {SystemSound::navigationPush, u"navigationPush", u"navigation_push.caf"},
    {SystemSound::navigationGenericManeuver, u"navigationGenericManeuver", u"NavigationGenericManeuver.caf"},
    {SystemSound::newMail, u"newMail", u"new-mail.caf"},
    {SystemSound::nfcScanComplete, u"nfcScanComplete", u"nfc_scan_complete.caf"},
    {SystemSound::nfcScanFailure, u"nfcScanFailure", u"nfc_scan_failure.caf"},
    {SystemSound::paymentFailure, u"paymentFailure", u"payment_failure.caf"},
    {SystemSound::paymentSuccess, u"paymentSuccess", u"payment_success.caf"},
    {SystemSound::paymentReceived, u"paymentReceived", u"PaymentReceived.caf"},
    {SystemSound::paymentReceivedFailure, u"paymentReceivedFailure", u"PaymentReceivedFailure.caf"},
    {SystemSound::photoShutter, u"photoShutter", u"photoShutter.caf"},
    {SystemSound::pinDelete, u"pinDelete", u"PINDelete.caf"},
    {SystemSound::pinDeleteAX, u"pinDeleteAX", u"PINDelete_AX.caf"},
    {SystemSound::pinEnterDigit, u"pinEnterDigit", u"PINEnterDigit.caf"},
    {SystemSound::pinEnterDigitAX, u"pinEnterDigitAX", u"PINEnterDigit_AX.caf"},
    {SystemSound::pinSubmitAX, u"pinSubmitAX", u"PINSubmit_AX.caf"},
    {SystemSound::pinUnexpected, u"pinUnexpected", u"PINUnexpected.caf"},
    {SystemSound::receivedMessage, u"receivedMessage", u"ReceivedMessage.caf"},
    {SystemSound::ringerChanged, u"ringerChanged", u"RingerChanged.caf"},
    {SystemSound::sentMessage, u"sentMessage", u"SentMessage.caf"},
    {SystemSound::shake, u"shake", u"shake.caf"},
    {SystemSound::shortDoubleHigh, u"shortDoubleHigh", u"short_double_high.caf"},
    {SystemSound::shortDoubleLow, u"shortDoubleLow", u"short_double_low.caf"},
    {SystemSound::shortLowHigh, u"shortLowHigh", u"short_low_high.caf"},
    {SystemSound::simToolkitCallDropped, u"simToolkitCallDropped", u"SIMToolkitCallDropped.caf"},
    {SystemSound::simToolkitGeneralBeep, u"simToolkitGeneralBeep", u"SIMToolkitGeneralBeep.caf"},
    {SystemSound::simToolkitNegativeACK, u"simToolkitNegativeACK", u"SIMToolkitNegativeACK.caf"},
    {SystemSound::simToolkitPositiveACK, u"simToolkitPositiveACK", u"SIMToolkitPositiveACK.caf"},
    {SystemSound::simToolkitSMS, u"simToolkitSMS", u"SIMToolkitSMS.caf"},
    {SystemSound::smsReceived1, u"smsReceived1", u"sms-received1.caf"},
    {SystemSound::smsReceived2, u"smsReceived2", u"sms-received2.caf"},
    {SystemSound::smsReceived3, u"smsReceived3", u"sms-received3.caf"},
    {SystemSound::smsReceived4, u"smsReceived4", u"sms-received4.caf"},
    {SystemSound::smsReceived5, u"smsReceived5", u"sms-received5.caf"},
    {SystemSound::smsReceived6, u"smsReceived6", u"sms-received6.caf"},
    {SystemSound::swish, u"swish", u"Swish.caf"},
    {SystemSound::tink, u"tink", u"Tink.caf"},
    {SystemSound::tock, u"tock", u"Tock.caf"},
    {SystemSound::tweetSent, u"tweetSent", u"tweet_sent.caf"},
    {SystemSound::ussd, u"ussd", u"ussd.caf"},
    {SystemSound::warsaw, u"warsaw", u"warsaw.caf"},
    {SystemSound::webcamStart, u"webcamStart", u"WebcamStart.caf"},
    {SystemSound::wheelsOfTime, u"wheelsOfTime", u"wheels_of_time.caf"},
    {SystemSound::anticipate, u"anticipate", u"New/Anticipate.caf"},
    {SystemSound::bloom, u"bloom", u"New/Bloom.caf"},
    {SystemSound::calypso, u"calypso", u"New/Calypso.caf"},
    {SystemSound::chooChoo, u"chooChoo", u"New/Choo_Choo.caf"},
    {SystemSound::descent, u"descent", u"New/Descent.caf"},
    {SystemSound::fanfare, u"fanfare", u"New/Fanfare.caf"},
    {SystemSound::ladder, u"ladder", u"New/Ladder.caf"},
    {SystemSound::minuet, u"minuet", u"New/Minuet.caf"},
    {SystemSound::newsFlash, u"newsFlash", u"New/News_Flash.caf"},
    {SystemSound::noir, u"noir", u"New/Noir.caf"},
    {SystemSound::sherwoodForest, u"sherwoodForest", u"New/Sherwood_Forest.caf"},
    {SystemSound::spell, u"spell", u"New/Spell.caf"},
    {SystemSound::suspense, u"suspense", u"New/Suspense.caf"},
    {SystemSound::telegraph, u"telegraph", u"New/Telegraph.caf"},
    {SystemSound::tiptoes, u"tiptoes", u"New/Tiptoes.caf"},
    {SystemSound::typewriters, u"typewriters", u"New/Typewriters.caf"},
    {SystemSound::update, u"update", u"New/Update.caf"},
    {SystemSound::cameraShutterBurst, u"cameraShutterBurst", u"Modern/camera_shutter_burst.caf"},
    {SystemSound::cameraShutterBurstBegin, u"cameraShutterBurstBegin",
        u"Modern/camera_shutter_burst_begin.caf"},
    {SystemSound::cameraShutterBurstEnd, u"cameraShutterBurstEnd", u"Modern/camera_shutter_burst_end.caf"},
};
// Catches a row added or dropped without touching this count. It compares neither the order nor
// the enum itself, so two swapped rows would still compile and make system() return the wrong
// file.
static_assert(std::size(catalogue) == 154);

// Guards the text inside rootSlot(), not the making of it. Every use of rootSlot() has to hold
// this lock: for reading to copy the text, for writing to replace it.
QReadWriteLock rootLock;

// Gives access to the one folder text of the process. It is a function-local static, so it is
// built on the first call, and the language makes that first call thread-safe; later reads and
// writes of the text still need rootLock. The reference must not be kept after the lock is
// released.
QString &rootSlot()
{
    static QString root = QStringLiteral("/System/Library/Audio/UISounds/");
    return root;
}

} // namespace

// Wraps the URL as it is, so an empty URL or one that leads nowhere is accepted here and fails
// only at playback.
Audio Audio::custom(const QUrl &url)
{
    return Audio(url);
}

// Looks for the file in the bundle's "sounds/" folder, so "alert.wav" is tried as
// "sounds/alert.wav". Unlike custom() and system(), it checks the file before making the value,
// which is why the result is optional.
std::optional<Audio> Audio::customNamed(const QString &name, const Bundle &bundle)
{
    const QString resource = QStringLiteral("sounds/") + name;
    // An empty name would leave just the folder itself, and a slash would let the name reach
    // another folder, so both are refused before the disk is asked. isFile() is false for a
    // missing path and for a directory, which also rules out a name such as "..".
    if (name.isEmpty() || name.contains(u'/') || !QFileInfo(bundle.path(resource)).isFile())
        return std::nullopt;
    // The check above used the bundle's path, while the value keeps the bundle's URL for the same
    // resource.
    return Audio(bundle.url(resource));
}

// Joins the current folder and the row's file into a local file URL. With the default folder,
// dtmf0 becomes "/System/Library/Audio/UISounds/nano/dtmf-0.caf". The folder is read at this
// moment and becomes part of the value, so the same member asked for before and after a change of
// folder gives two unequal values.
Audio Audio::system(SystemSound sound)
{
    // The index is not checked: `sound` must be a declared member, since a number cast to the enum
    // from outside its range would read past the table.
    const SystemSoundEntry &entry = catalogue[static_cast<int>(sound)];
    return Audio(QUrl::fromLocalFile(systemSoundsRoot() + QString::fromUtf16(entry.file)));
}

// Searches the table from the start and compares the whole name, case included: "tink" finds the
// sound, while "Tink" and "Tink.caf" do not. An empty name matches no row and ends in the empty
// result.
std::optional<Audio> Audio::systemNamed(const QString &name)
{
    for (const SystemSoundEntry &entry : catalogue) {
        // Going through system() keeps the URL built in one place, so a sound found by name equals
        // the one made from its enum member.
        if (name == QString::fromUtf16(entry.name))
            return system(entry.sound);
    }
    return std::nullopt;
}

// The span views the constant table directly, so nothing is copied and it stays valid for the life
// of the process. Its entries hold relative files; the folder is not part of them.
std::span<const SystemSoundEntry> Audio::systemSounds()
{
    return catalogue;
}

// Returns a copy, made while the read lock is still held, so the caller's text is unaffected by a
// later setSystemSoundsRoot(). Several threads may read at once.
QString Audio::systemSoundsRoot()
{
    QReadLocker locker(&rootLock);
    return rootSlot();
}

// Stores the folder exactly as given. Since system() simply puts the file name after it, the final
// "/" matters: "/opt/sounds/" gives "/opt/sounds/Tock.caf", while "/opt/sounds" would give
// "/opt/soundsTock.caf". Audio values made earlier keep the URL they were built with.
void Audio::setSystemSoundsRoot(const QString &folder)
{
    QWriteLocker locker(&rootLock);
    rootSlot() = folder;
}

// Uses the player shared by the whole process, so it cuts off whatever that player still holds. An
// error thrown by the player passes through to the caller; AudioFeedback::playReporting() is the
// way to have it printed instead.
void Audio::play() const
{
    AudioPlayer::shared()->play(*this);
}

} // namespace mivora

#include "moc_Audio.cpp"
