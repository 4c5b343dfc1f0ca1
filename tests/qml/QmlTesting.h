// The C++ side of the Qt Quick tests: each function registers its singletons of
// the "MivoraTesting" module, owned by `owner`.
#pragma once

#include <QObject>
#include <QQmlEngine>

void registerAppTesting(QObject *owner);
void registerBubbleTesting(QObject *owner);
void registerScreenTesting(QObject *owner);
void registerPointerTesting(QObject *owner);
void registerFrameTesting(QObject *owner);

template <typename T>
void registerOwned(const char *name, QObject *owner)
{
    auto *instance = new T;
    instance->setParent(owner);
    qmlRegisterSingletonInstance("MivoraTesting", 1, 0, name, instance);
}
