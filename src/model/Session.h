#pragma once

#include "core/Export.h"
#include "model/MessageData.h"
#include "model/Originator.h"
#include "symbols/SFSymbol.h"
#include "json/Coding.h"

#include <QList>
#include <QString>

namespace mivora {

// One entry of the user's list of conversations (REST "sessions"). Read strictly:
// "active" (a JSON Boolean), "message" (an envelope) and "originators" (a list) are
// required, and one bad record fails the list; "threadId" is empty when it is missing or
// not text; a missing or unreadable "theme" gives the default theme. Written with all
// five keys. A plain value; any thread.
struct MIVORA_EXPORT Session
{
    // What the list row and the chat header show.
    struct MIVORA_EXPORT Theme
    {
        QString icon; // a symbol name, matched loosely
        QString header;
        QString description;
        QString threadId;

        // The theme of a session without a readable one.
        static Theme defaultTheme(const QString &threadId);
        // The catalogue symbol nearest to `icon`; bubbleLeftAndBubbleRightFill for an
        // empty icon.
        SFSymbol symbol() const;

        // All four keys required texts.
        static Theme decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;

        friend bool operator==(const Theme &, const Theme &) = default;
        BOOST_DESCRIBE_CLASS(Theme, (), (icon, header, description, threadId), (), ())
    };

    bool active = false;
    MessageData message;
    QList<Originator> originators;
    Theme theme;
    QString threadId;

    // The envelope's session identifier, else threadId.
    QString id() const;

    // How many placeholder rows a screen of this height (points) holds while the list
    // loads: the height divided by 66, truncated.
    static qsizetype sampleCount(qreal screenHeight);
    // That many copies of one sample session (inactive, no originators, a sample theme,
    // a thread identifier made once per process).
    static QList<Session> samples(qreal screenHeight);

    static Session decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;

    friend bool operator==(const Session &, const Session &) = default;
    BOOST_DESCRIBE_CLASS(Session, (), (active, message, originators, theme, threadId), (), ())
};

MIVORA_EXPORT size_t qHash(const Session::Theme &theme, size_t seed = 0);
MIVORA_EXPORT size_t qHash(const Session &session, size_t seed = 0);

} // namespace mivora
