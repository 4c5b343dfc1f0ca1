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

// The two functions of a promise's then(onFulfilled, onRejected): the first
// of them called runs `settled` with whether the promise was fulfilled; both
// share one object, owned as onceCallback's is.
struct SettleCallbacks
{
    QJSValue fulfilled;
    QJSValue rejected;
};
SettleCallbacks settleCallbacks(QJSEngine *engine, std::function<void(bool fulfilled)> settled);

} // namespace mivora
