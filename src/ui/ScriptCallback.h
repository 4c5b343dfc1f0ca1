#pragma once

#include <QJSValue>

#include <functional>

class QJSEngine;

namespace mivora {

// A JS function that runs `done` on its first call, for a promise's or a
// C++ task's then(). The object behind it belongs to `engine` (C++
// ownership) and goes after that call: a method value does not keep its
// object alive, so a script-owned one could be collected while the promise
// waits, and the call would reach a deleted object.
QJSValue onceCallback(QJSEngine *engine, std::function<void()> done);

} // namespace mivora
