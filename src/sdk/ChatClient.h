#pragma once

#include "core/Export.h"

#include <QObject>

namespace mivora {

// The REST-side chat client that loads the widget settings, the user's
// sessions and the public threads. Owned by the SDK entry object.
class MIVORA_EXPORT ChatClient : public QObject
{
    Q_OBJECT

public:
    ChatClient();
};

} // namespace mivora
