#pragma once

// Secrets of the chat's payloads masked before they reach a log line: the user
// hash (also as "ownerId", "receiver" and a text "originator", as the
// composer's typing notice carries it) and any member SecretMask names.

#include "logging/SecretMask.h"
#include "model/ActionData.h"
#include "json/EncodableConveniences.h"

#include <boost/json/value.hpp>

#include <QString>

#include <optional>

namespace mivora::logmask {

inline bool isSecretMember(QStringView name)
{
    return SecretMask::isSecretName(name) || name == QLatin1String("ownerId")
        || name == QLatin1String("receiver") || name == QLatin1String("originator");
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

// jsonData() of the value (sorted, pretty-printed) with its secrets masked;
// the dictionary text of its masked JSON form when it cannot be written.
template<Encodable T> QString maskedPrettyJSON(const T &value) noexcept
{
    try {
        JSONEncoder encoder;
        encoder.dateEncodingStrategy = DateCodingStrategy::iso8601;
        return QString::fromUtf8(detail::sortedPrettyData(maskedValue(encoder.encodeToValue(value))));
    } catch (...) {
        return dictionaryDescription(maskedObject(dictionary(value)));
    }
}

// The action as it may be logged: a form's answers masked.
inline ActionData maskedAction(const ActionData &action)
{
    const FormFilled *form = std::get_if<FormFilled>(&action.action());
    if (!form)
        return action;
    FormFilled masked = *form;
    for (FormEventData::Field &field : masked.fields)
        field.value = SecretMask::mask(field.value);
    return masked;
}

// The text with each occurrence of the secret masked.
inline QString withoutSecret(QString text, const std::optional<QString> &secret)
{
    if (secret && !secret->isEmpty())
        text.replace(*secret, masked(*secret));
    return text;
}

} // namespace mivora::logmask
