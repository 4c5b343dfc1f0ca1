#pragma once

#include "core/Export.h"

#include <QObject>

#include <memory>

namespace mivora {

// The client of the chat server's REST endpoints; its calls run one at a
// time on the GUI thread. The container's linkerService registration hands out shared().
class MIVORA_EXPORT LinkerService : public QObject
{
    Q_OBJECT

public:
    // The one service, created on first use (any thread).
    static std::shared_ptr<LinkerService> shared();

private:
    LinkerService();
};

} // namespace mivora
