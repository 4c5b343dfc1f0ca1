#pragma once

#include "core/Export.h"
#include "model/ActionData.h"

#include <QObject>

namespace mivora {

// The process-wide bus of client actions: the chat views and form submission send, the
// chat state subscribes. A send reaches every connection present at that moment and
// keeps nothing; with a direct connection the receiver runs on the sending thread, as
// the sender's order. Created once on first use from any thread; send from any thread.
class MIVORA_EXPORT ActionDataSubject : public QObject
{
    Q_OBJECT

public:
    void send(const ActionData &action) { Q_EMIT sent(action); }

Q_SIGNALS:
    void sent(const mivora::ActionData &action);

private:
    friend MIVORA_EXPORT ActionDataSubject &actionDataSubject();
    ActionDataSubject();
};

// The one action bus.
MIVORA_EXPORT ActionDataSubject &actionDataSubject();

} // namespace mivora
