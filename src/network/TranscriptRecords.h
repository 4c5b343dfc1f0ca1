#pragma once

#include "core/Export.h"

#include <QList>
#include <QString>

#include <boost/describe/class.hpp>

namespace mivora {

class Decoder;
class Encoder;

// The records of a transcript sent by e-mail. No call of the library sends or
// receives them. Every field is required with its JSON type (an integer must
// be a JSON integer, a list a list of texts); unknown members are ignored.
// Plain values; any thread.

struct MIVORA_EXPORT GetTranscriptionLinkResponse
{
    QString link;

    static GetTranscriptionLinkResponse decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;
    bool operator==(const GetTranscriptionLinkResponse &) const = default;
    BOOST_DESCRIBE_CLASS(GetTranscriptionLinkResponse, (), (link), (), ())
};

struct MIVORA_EXPORT SendTranscriptionLinkToEmailRequest
{
    QString sessionId;
    QString email;
    QString algorithm;

    static SendTranscriptionLinkToEmailRequest decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;
    bool operator==(const SendTranscriptionLinkToEmailRequest &) const = default;
    BOOST_DESCRIBE_CLASS(SendTranscriptionLinkToEmailRequest, (), (sessionId, email, algorithm), (), ())
};

// Sender and recipients of a sent e-mail.
struct MIVORA_EXPORT Envelope
{
    QString from;
    QList<QString> to;

    static Envelope decode(const Decoder &decoder);
    bool operator==(const Envelope &) const = default;
    BOOST_DESCRIBE_CLASS(Envelope, (), (from, to), (), ())
};

struct MIVORA_EXPORT SendTranscriptionLinkToEmailResponse
{
    QList<QString> accepted;
    QList<QString> rejected;
    qint64 envelopeTime = 0;
    qint64 messageTime = 0;
    qint64 messageSize = 0;
    QString response;
    Envelope envelope;
    QString messageId;

    static SendTranscriptionLinkToEmailResponse decode(const Decoder &decoder);
    bool operator==(const SendTranscriptionLinkToEmailResponse &) const = default;
    BOOST_DESCRIBE_CLASS(SendTranscriptionLinkToEmailResponse, (),
        (accepted, rejected, envelopeTime, messageTime, messageSize, response, envelope, messageId), (), ())
};

} // namespace mivora
