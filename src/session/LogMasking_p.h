#pragma once

// Secrets of the chat's payloads masked before they reach a log line: the user
// hash (also as "ownerId" and "receiver") and any member SecretMask names.

#include "logging/SecretMask.h"

#include <boost/json/value.hpp>

#include <QString>

namespace mivora::logmask {

inline bool isSecretMember(QStringView name)
{
    return SecretMask::isSecretName(name) || name == QLatin1String("ownerId")
        || name == QLatin1String("receiver");
}

inline QString masked(const QString &secret)
{
    return SecretMask::mask(secret);
}

// A copy with the text (or number) values of secret members masked, at any depth.
inline boost::json::value maskedValue(const boost::json::value &value)
{
    if (value.is_array()) {
        boost::json::array copy;
        for (const boost::json::value &element : value.get_array())
            copy.push_back(maskedValue(element));
        return copy;
    }
    if (!value.is_object())
        return value;
    boost::json::object copy;
    for (const auto &member : value.get_object()) {
        const QString name = QString::fromUtf8(member.key().data(), qsizetype(member.key().size()));
        if (isSecretMember(name) && member.value().is_string()) {
            const auto &text = member.value().get_string();
            copy[member.key()] = masked(QString::fromUtf8(text.data(), qsizetype(text.size()))).toStdString();
        } else if (isSecretMember(name) && !member.value().is_null() && !member.value().is_structured()) {
            copy[member.key()] = "***";
        } else {
            copy[member.key()] = maskedValue(member.value());
        }
    }
    return copy;
}

inline boost::json::object maskedObject(const boost::json::object &object)
{
    return maskedValue(object).as_object();
}

} // namespace mivora::logmask
