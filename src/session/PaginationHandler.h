#pragma once

#include "core/Export.h"
#include "model/ChatMessage.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace mivora {

// A page size and what to do with a message at a page's edge; its owner calls
// the one and reads the other. No lock: one thread.
class MIVORA_EXPORT PaginationHandler
{
public:
    using Handler = std::function<QCoro::Task<>(std::shared_ptr<ChatMessage>)>;

    PaginationHandler(Handler handleClosure, int pageSize)
        : handleClosure(std::move(handleClosure))
        , pageSize(pageSize)
    { }

    Handler handleClosure;
    int pageSize;
};

} // namespace mivora
