#pragma once

#include "core/Export.h"

#include <QString>

namespace mivora {

// A feedback played on a chat event (a sound, a haptic, a screen flash or a
// combination), type-erased. For now it names the chat's preset sounds.
class MIVORA_EXPORT AnyFeedback
{
public:
    // The new-message sound ("alert.wav").
    static const AnyFeedback &newMessage();
    // The tap sound played on send ("tap.wav").
    static const AnyFeedback &tap();

    // The sound's resource name in the library's bundle.
    QString soundName() const { return soundName_; }

    bool operator==(const AnyFeedback &other) const = default;

private:
    explicit AnyFeedback(QString soundName);

    QString soundName_;
};

} // namespace mivora
