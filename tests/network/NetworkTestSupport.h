#pragma once

#include "network/APIResponse.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QList>

#include <functional>

namespace networktest {

// Collects what the callback form of the HTTP service delivers.
template<class T> struct Deliveries
{
    QList<mivora::APIResponse<T>> responses;

    std::function<void(mivora::APIResponse<T>)> handler()
    {
        return [this](mivora::APIResponse<T> response) { responses.append(std::move(response)); };
    }
    // Waits for the first delivery; true when no second one follows it.
    bool waitForOne()
    {
        if (!mivora::test::waitUntil([&] { return !responses.isEmpty(); }))
            return false;
        QCoreApplication::processEvents();
        return responses.size() == 1;
    }
};

} // namespace networktest
