#pragma once

#include "core/Export.h"
#include "model/ChatEvent.h"
#include "json/JSON.h"

#include <QString>

#include <optional>

namespace mivora {

// One step of a bot scenario as the server traces it (kind debug, "debugMessage"). Written
// as the base only ("type" and "id"); equal and hashed as the base. A shared object.
class MIVORA_EXPORT DebugSocketEvent : public ChatEvent
{
public:
    // The nested records: each field read when present (another kind fails the reading),
    // written when present; equal when both fields are.
    struct MIVORA_EXPORT InputData
    {
        std::optional<QString> input1;
        std::optional<QString> imput222; // the key as the server spells it

        static InputData decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        friend bool operator==(const InputData &, const InputData &) = default;
        BOOST_DESCRIBE_CLASS(InputData, (), (input1, imput222), (), ())
    };
    struct MIVORA_EXPORT InternalLogic
    {
        std::optional<QString> condition;
        std::optional<bool> logicData;

        static InternalLogic decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        friend bool operator==(const InternalLogic &, const InternalLogic &) = default;
        BOOST_DESCRIBE_CLASS(InternalLogic, (), (condition, logicData), (), ())
    };
    struct MIVORA_EXPORT OutputData
    {
        std::optional<qint64> number;
        std::optional<QString> string;

        static OutputData decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        friend bool operator==(const OutputData &, const OutputData &) = default;
        BOOST_DESCRIBE_CLASS(OutputData, (), (number, string), (), ())
    };

    struct Parameters
    {
        std::optional<QString> nodeType = std::nullopt;
        std::optional<InputData> inputData = std::nullopt;
        std::optional<bool> success = std::nullopt;
        std::optional<QString> errorText = std::nullopt;
        std::optional<InternalLogic> internalLogic = std::nullopt;
        std::optional<OutputData> outputData = std::nullopt;
        QString eventId {};
        std::optional<QString> time = std::nullopt;
        std::optional<QString> nextNodeId = std::nullopt;
        std::optional<QString> nodeId = std::nullopt;
        std::optional<JSON> result = std::nullopt;
        std::optional<JSON> contextChanges = std::nullopt;
        std::optional<JSON> error = std::nullopt;
        std::optional<JSON> actionData = std::nullopt;
    };

    // Kind debug, identifier eventId.
    explicit DebugSocketEvent(const Parameters &parameters);

    std::optional<QString> nodeType;
    std::optional<InputData> inputData;
    std::optional<bool> success;
    std::optional<QString> errorText;
    std::optional<InternalLogic> internalLogic;
    std::optional<OutputData> outputData;
    QString eventId;
    std::optional<QString> time;
    std::optional<QString> nextNodeId;
    std::optional<QString> nodeId;
    std::optional<JSON> result;
    std::optional<JSON> contextChanges;
    std::optional<JSON> error;
    std::optional<JSON> actionData;

    // "type" required (the kind read is kept); "eventId" text, else a new UUID text (logs
    // "Debug Socket Event started init with ID:  <eventId>", info); every other key read
    // when present, strictly (a value of another kind fails), the JSON ones as any value.
    static DebugSocketEvent decode(const Decoder &decoder);
    // The base's two keys only.
    void encode(Encoder &encoder) const override;

    BOOST_DESCRIBE_CLASS(DebugSocketEvent, (ChatEvent),
        (nodeType, inputData, success, errorText, internalLogic, outputData, eventId, time, nextNodeId,
            nodeId, result, contextChanges, error, actionData),
        (), ())

private:
    DebugSocketEvent(const SEvent &type, const Parameters &parameters);
};

MIVORA_EXPORT size_t qHash(const DebugSocketEvent::InputData &data, size_t seed = 0);
MIVORA_EXPORT size_t qHash(const DebugSocketEvent::InternalLogic &logic, size_t seed = 0);
MIVORA_EXPORT size_t qHash(const DebugSocketEvent::OutputData &data, size_t seed = 0);

} // namespace mivora
