#pragma once

#include <QString>

namespace mivora::notification {

// In-process notification names of the rating flow.
inline QString userAction() { return QStringLiteral("Action"); }
inline QString postRate() { return QStringLiteral("PostRate"); }
// Posted before a rating action is sent; the rating bubble listens for it.
inline QString didPostRate() { return QStringLiteral("didPostRate"); }

} // namespace mivora::notification
