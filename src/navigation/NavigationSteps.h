#pragma once

#include "core/Export.h"
#include "core/MainThread.h"
#include "navigation/NavigationPath.h"
#include "ui/CancellationToken.h"
#include "ui/ValueBinding.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <functional>
#include <optional>

namespace mivora {

// The step calculation of path changes that push more than one screen: the
// first step is the target cut to the start's length, then one step per
// further screen. From [a] to [a, b, c]: [a], [a, b], [a, b, c]; from [a, b]
// to [x, y, z]: [x, y], [x, y, z]; from [a, b, c] to [a]: [a]. The last step
// is always the target. Pure.
class MIVORA_EXPORT NavigationSteps
{
public:
    // The pause between two pushes of a stepped change.
    static constexpr std::chrono::milliseconds pause {650};

    template<class Screen>
    static QList<QList<Screen>> calculateSteps(const QList<Screen> &start, const QList<Screen> &target)
    {
        QList<QList<Screen>> steps {target.first(std::min(start.size(), target.size()))};
        for (qsizetype i = start.size(); i < target.size(); ++i)
            steps.append(steps.last() + QList<Screen> {target.at(i)});
        return steps;
    }

    // Whether the change fits one update: fewer than three steps (at most one push).
    template<class Screen>
    static bool canApplyInOneUpdate(const QList<Screen> &start, const QList<Screen> &target)
    {
        return calculateSteps(start, target).size() < 3;
    }
};

namespace navigation::detail {

// The value a stepped change writes: a holder (a binding's identity, an
// object) and, for an object, its property.
struct StepHolder
{
    const void *holder;
    QByteArray property;
};

// One write of a step; false when the holder is gone (the stepping ends).
using StepWrite = std::function<bool()>;

// A new change of the holder: the stepping running on it, if any, writes
// nothing more and its completion runs (once, on a later turn).
MIVORA_EXPORT void supersede(const StepHolder &holder);
// Starts a stepped change on a later turn: the first two writes in that turn,
// each further one a pause after the one before, `done` a pause after the last
// (or when superseded or, at a pause's end, cancelled). Supersedes the
// holder's running stepping. GUI thread.
MIVORA_EXPORT void startStepping(const StepHolder &holder, QList<StepWrite> writes,
    std::function<void()> done, CancellationToken token = {});
// The same, awaited: returns when the stepping ends.
MIVORA_EXPORT QCoro::Task<> stepped(StepHolder holder, QList<StepWrite> writes, CancellationToken token);

template<class Screen, class Write>
QList<StepWrite> stepWrites(const QList<QList<Screen>> &steps, Write write)
{
    QList<StepWrite> writes;
    for (const QList<Screen> &step : steps)
        writes.append([write, step] { return write(step); });
    return writes;
}

template<class Screen> auto listWriter(const ValueBinding<QList<Screen>> &binding)
{
    return [binding](const QList<Screen> &step) {
        binding.setValue(step);
        return true;
    };
}

// A change of the holder from `start` to `target`, written through `write`:
// when it fits one update it is written at once (superseding the holder's
// stepping) and nothing is returned; otherwise the writes of its steps are.
template<class Screen, class Write>
std::optional<QList<StepWrite>> planChange(
    const StepHolder &holder, const QList<Screen> &start, const QList<Screen> &target, Write write)
{
    if (NavigationSteps::canApplyInOneUpdate(start, target)) {
        supersede(holder);
        write(target);
        return std::nullopt;
    }
    return stepWrites(NavigationSteps::calculateSteps(start, target), std::move(write));
}

MIVORA_EXPORT QList<QVariant> readListProperty(const QObject *object, const char *property);
MIVORA_EXPORT bool writeListProperty(QObject *object, const char *property, const QList<QVariant> &value);

} // namespace navigation::detail

// Path changes that push several screens at once, applied one screen at a
// time: a change that fits one update (at most one push, or any pop or
// replacement) is written at once and calls no completion; otherwise the
// steps of NavigationSteps are written on the GUI thread, the first two in
// one turn and each further one NavigationSteps::pause after the one before,
// and the completion runs a pause after the last step.
//
// A new change of the same holder supersedes a running stepping: it writes
// nothing more and its completion still runs, once. The completion forms may
// be called from any thread (calls off the GUI thread are posted to it). The
// awaited forms (…Async) may be awaited on any thread: they move to the GUI
// thread first (the holder is read, transformed and written there, and the
// awaiting coroutine goes on there), and return when the stepping ends, also
// when it is superseded or cancelled through `token` (checked at the end of
// each pause; the path stays at the last step written).

// A binding to a screen array.
template<class Screen>
void withDelaysIfUnsupported(const ValueBinding<QList<Screen>> &binding,
    const std::function<void(QList<Screen> &)> &transform, const std::function<void()> &onCompletion = {})
{
    if (!isGuiThread()) {
        runOnMain([binding, transform, onCompletion] {
            withDelaysIfUnsupported(binding, transform, onCompletion);
        });
        return;
    }
    const QList<Screen> start = binding.value();
    QList<Screen> target = start;
    transform(target);
    const navigation::detail::StepHolder holder {binding.identity(), {}};
    std::optional<QList<navigation::detail::StepWrite>> writes
        = navigation::detail::planChange(holder, start, target, navigation::detail::listWriter(binding));
    if (writes)
        navigation::detail::startStepping(holder, std::move(*writes), onCompletion);
}

template<class Screen>
QCoro::Task<> withDelaysIfUnsupportedAsync(ValueBinding<QList<Screen>> binding,
    std::function<void(QList<Screen> &)> transform, CancellationToken token = {})
{
    co_await ToGuiThread();
    const QList<Screen> start = binding.value();
    QList<Screen> target = start;
    transform(target);
    const navigation::detail::StepHolder holder {binding.identity(), {}};
    std::optional<QList<navigation::detail::StepWrite>> writes
        = navigation::detail::planChange(holder, start, target, navigation::detail::listWriter(binding));
    if (!writes)
        co_return;
    // The call is made apart from the co_await: GCC 12 destroys argument
    // temporaries of an awaited call twice.
    QCoro::Task<> stepping = navigation::detail::stepped(holder, std::move(*writes), std::move(token));
    co_await std::move(stepping);
}

// A binding to a type-erased path: steps over its elements; each write reads
// the bound path, replaces its elements and writes it back.
MIVORA_EXPORT void withDelaysIfUnsupported(const ValueBinding<NBNavigationPath> &binding,
    const std::function<void(NBNavigationPath &)> &transform, const std::function<void()> &onCompletion = {});
MIVORA_EXPORT QCoro::Task<> withDelaysIfUnsupportedAsync(ValueBinding<NBNavigationPath> binding,
    std::function<void(NBNavigationPath &)> transform, CancellationToken token = {});

// A property of an object holding a list (QVariantList) or an NBNavigationPath
// (its elements are stepped). The object is held weakly: once it is gone the
// stepping ends.
MIVORA_EXPORT void withDelaysIfUnsupported(QObject *object, const char *property,
    const std::function<void(QList<QVariant> &)> &transform, const std::function<void()> &onCompletion = {});
MIVORA_EXPORT QCoro::Task<> withDelaysIfUnsupportedAsync(QPointer<QObject> object, QByteArray property,
    std::function<void(QList<QVariant> &)> transform, CancellationToken token = {});

} // namespace mivora
