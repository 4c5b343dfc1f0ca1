/*
 * Lays out the widget settings as a tree of plain records that follows the nesting of the JSON
 * document, from the root through the modules down to single pages and buttons. A member's name is
 * its key and its C++ type decides which values are accepted, so these declarations serve as the
 * schema. The description at the end of each record makes its members visible to the generic code
 * behind decode and encode. Records hold their children by value, which is why a child is declared
 * before the record that contains it.
 */
#pragma once

#include "core/Export.h"
#include "json/JSON.h"

#include <QList>
#include <QString>

#include <boost/describe/class.hpp>

namespace mivora {

// Both types are named only by reference below, so forward declarations are enough, and users of
// the settings do not pull in the coding header.
class Decoder;
class Encoder;

// The server's settings of the chat widget for one client key, fetched at connect and
// held; nothing in the library reads its fields. Every record travels with exactly the
// keys of its fields: each one required and always written, names that match no field
// dropped. Fields are declared in alphabetical order, which is the order they are read
// in, so the first failure in that order (depth first) is the one reported, with its
// path. Booleans take only true/false, integers whole numbers within 64 bits, texts
// strings; JSON fields take any value, null included. Plain values; any thread.
struct MIVORA_EXPORT WidgetSettings
{
    // An entry of "messengers".
    struct MIVORA_EXPORT Messenger
    {
        QString id;
        QString link;
        QString messenger;
        // Flags and integers carry an initialiser because a default-made record would otherwise
        // hold indeterminate values; texts and lists start empty by themselves.
        bool visible = false;

        static Messenger decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        // The lists are, in order, base classes, public members, protected members and private
        // members. A member left out of the second list still compiles but is invisible to code
        // that works from the description, so it would be neither read nor written. A listed name
        // without a member does not compile.
        BOOST_DESCRIBE_CLASS(Messenger, (), (id, link, messenger, visible), (), ())
    };

    // An entry of "schemas.colors": a colour scheme of the widget (not a platform colour, not the chat
    // theme).
    struct MIVORA_EXPORT Color
    {
        QList<QString> colors;
        // An integer here, while Messenger::id is a text: a scheme whose id arrives as "7" in
        // quotes is refused.
        qint64 id = 0;
        QString name;
        QString type;

        static Color decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(Color, (), (colors, id, name, type), (), ())
    };

    // "schemas".
    struct MIVORA_EXPORT Schemas
    {
        // A list of records needs no key of its own for the entries; each one is decoded as a
        // Color.
        QList<Color> colors;

        static Schemas decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(Schemas, (), (colors), (), ())
    };

    // "modules.chat.embedded.header".
    struct MIVORA_EXPORT Header
    {
        // A record for a single flag, because the document nests it: the flag is found at
        // header.enable, and moving it up into Embedded would change the key.
        bool enable = false;

        static Header decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(Header, (), (enable), (), ())
    };

    // "modules.chat.embedded": the embedded widget.
    struct MIVORA_EXPORT Embedded
    {
        bool askUsername = false;
        bool bandLine = false;
        qint64 borderRadius = 0;
        // Any value is accepted, but the key must still be there: "companyLogo": null decodes,
        // while a document without companyLogo fails.
        JSON companyLogo;
        // The capitals belong to the key. Renaming the member to customCss would look for a
        // different key and fail on a document that has customCSS.
        QString customCSS;
        bool embeddedLinker = false;
        // Held by value, so there is no "no header" state: code that reads it needs no null check,
        // and a document without the key is refused.
        Header header;
        qint64 shadowIntensity = 0;
        bool showBgPattern = false;
        QString textSize;
        qint64 themeId = 0;

        static Embedded decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        // This list repeats the declarations above in the same order. Keep the two in step, as the
        // order here is the one that code working from the description goes through.
        BOOST_DESCRIBE_CLASS(Embedded, (),
            (askUsername, bandLine, borderRadius, companyLogo, customCSS, embeddedLinker, header,
                shadowIntensity, showBgPattern, textSize, themeId),
            (), ())
    };

    // "modules.chat.corner.toggler".
    struct MIVORA_EXPORT Toggler
    {
        QString shape;
        QString text;

        static Toggler decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(Toggler, (), (shape, text), (), ())
    };

    // "modules.chat.corner.invitation".
    struct MIVORA_EXPORT Invitation
    {
        bool enable = false;
        // The entries are kept as raw JSON, so their inner shape is not checked here; code that
        // reads them has to test each one first.
        QList<JSON> items;

        static Invitation decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(Invitation, (), (enable, items), (), ())
    };

    // "modules.chat.corner.pager.background".
    struct MIVORA_EXPORT Background
    {
        QString gradientUrl;
        QString type;

        static Background decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(Background, (), (gradientUrl, type), (), ())
    };

    // "...pager.mainPage.welcomeWidget".
    struct MIVORA_EXPORT WelcomeWidget
    {
        QString description;
        bool enable = false;
        JSON logo;

        static WelcomeWidget decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(WelcomeWidget, (), (description, enable, logo), (), ())
    };

    // An entry of "...newConversationWidget.themes" (a conversation topic, not the chat theme).
    struct MIVORA_EXPORT Theme
    {
        QString description;
        QString header;
        QString icon;
        // A text, unlike the integer id of Color and the themeId fields, so a bare number in the
        // document is refused.
        QString threadId;

        static Theme decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(Theme, (), (description, header, icon, threadId), (), ())
    };

    // "...pager.mainPage.newConversationWidget".
    struct MIVORA_EXPORT NewConversationWidget
    {
        QString description;
        QString startMessagingCaption;
        // An empty list and a missing key differ: "themes": [] means no topics, while leaving the
        // key out is a failure.
        QList<Theme> themes;
        bool topicButton = false;

        static NewConversationWidget decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(
            NewConversationWidget, (), (description, startMessagingCaption, themes, topicButton), (), ())
    };

    // "modules.chat.corner.pager.mainPage".
    struct MIVORA_EXPORT MainPage
    {
        // The members follow the alphabet, although the type WelcomeWidget is declared earlier.
        // The order of the types is free as long as each one is complete before it is used as a
        // member.
        NewConversationWidget newConversationWidget;
        WelcomeWidget welcomeWidget;

        static MainPage decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(MainPage, (), (newConversationWidget, welcomeWidget), (), ())
    };

    // "modules.chat.corner.pager".
    struct MIVORA_EXPORT Pager
    {
        // Deepest branch of the document: a topic's icon is reached as modules, chat, corner,
        // pager, mainPage, newConversationWidget, themes, icon, and a failure there carries that
        // path.
        Background background;
        qint64 borderRadius = 0;
        MainPage mainPage;
        qint64 shadowIntensity = 0;

        static Pager decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(Pager, (), (background, borderRadius, mainPage, shadowIntensity), (), ())
    };

    // "modules.chat.corner": the corner widget (a record of the document, not the chat's root view).
    struct MIVORA_EXPORT MivoraContentView
    {
        bool allowAutoOpen = false;
        bool askUsername = false;
        bool bandLine = false;
        JSON companyLogo;
        QString customCSS;
        qint64 edgeOffset = 0;
        bool embeddedLinker = false;
        // The record has both fontSize, an integer, and textSize, a text. They are separate keys,
        // and a value of one kind does not fit the other.
        qint64 fontSize = 0;
        Invitation invitation;
        Pager pager;
        bool showBgPattern = false;
        QString textSize;
        // Embedded, LinkerCorner, Standalone and Web have a themeId of their own as well. Nothing
        // here ties the values together, so they can differ within one document.
        qint64 themeId = 0;
        Toggler toggler;
        QString widgetSize;

        static MivoraContentView decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(MivoraContentView, (),
            (allowAutoOpen, askUsername, bandLine, companyLogo, customCSS, edgeOffset, embeddedLinker,
                fontSize, invitation, pager, showBgPattern, textSize, themeId, toggler, widgetSize),
            (), ())
    };

    // "modules.chat".
    struct MIVORA_EXPORT ChatModule
    {
        // corner is read in full before embedded. If corner.widgetSize and embedded.askUsername
        // are both missing, widgetSize is the one reported, although askUsername comes first in
        // its own record.
        MivoraContentView corner;
        Embedded embedded;

        static ChatModule decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(ChatModule, (), (corner, embedded), (), ())
    };

    // "modules.linker.corner.switcher".
    struct MIVORA_EXPORT Switcher
    {
        // The offset sits inside the switcher here, whereas the chat's corner record has
        // edgeOffset at its own level; the two paths are not interchangeable.
        qint64 edgeOffset = 0;
        QString shape;
        QString text;

        static Switcher decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(Switcher, (), (edgeOffset, shape, text), (), ())
    };

    // "modules.linker.corner.widget".
    struct MIVORA_EXPORT LinkerCornerWidget
    {
        qint64 borderRadius = 0;
        qint64 shadowIntensity = 0;

        static LinkerCornerWidget decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(LinkerCornerWidget, (), (borderRadius, shadowIntensity), (), ())
    };

    // "modules.linker.corner".
    struct MIVORA_EXPORT LinkerCorner
    {
        bool bandLine = false;
        QString customCSS;
        Switcher switcher;
        qint64 themeId = 0;
        // Standalone uses the key widget too, but with more fields. As every field is required,
        // the two shapes need separate types.
        LinkerCornerWidget widget;

        static LinkerCorner decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(LinkerCorner, (), (bandLine, customCSS, switcher, themeId, widget), (), ())
    };

    // "modules.linker.standalone.widget".
    struct MIVORA_EXPORT StandaloneWidget
    {
        qint64 borderRadius = 0;
        // height is an integer and width below is a text: "height": 600 with "width": "600"
        // decodes, while a bare 600 for width is refused.
        qint64 height = 0;
        qint64 shadowIntensity = 0;
        QString startText;
        QString width;

        static StandaloneWidget decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(
            StandaloneWidget, (), (borderRadius, height, shadowIntensity, startText, width), (), ())
    };

    // "modules.linker.standalone".
    struct MIVORA_EXPORT Standalone
    {
        bool bandLine = false;
        QString customCSS;
        QString layout;
        qint64 themeId = 0;
        StandaloneWidget widget;

        static Standalone decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(Standalone, (), (bandLine, customCSS, layout, themeId, widget), (), ())
    };

    // "modules.linker.web".
    struct MIVORA_EXPORT Web
    {
        bool bandLine = false;
        JSON companyLogo;
        QString customCSS;
        qint64 themeId = 0;

        static Web decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(Web, (), (bandLine, companyLogo, customCSS, themeId), (), ())
    };

    // "modules.linker".
    struct MIVORA_EXPORT Linker
    {
        // Linker and ChatModule both have a corner, with different types and fields. Code that
        // walks the settings has to pick the branch first.
        LinkerCorner corner;
        Standalone standalone;
        Web web;

        static Linker decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(Linker, (), (corner, standalone, web), (), ())
    };

    // "modules".
    struct MIVORA_EXPORT Modules
    {
        ChatModule chat;
        Linker linker;

        static Modules decode(const Decoder &decoder);
        void encode(Encoder &encoder) const;
        BOOST_DESCRIBE_CLASS(Modules, (), (chat, linker), (), ())
    };

    // Declared last because the root holds the nested types by value and needs them complete.
    QList<Messenger> messengers;
    Modules modules;
    Schemas schemas;

    // Returns a complete record by value; there is no partly filled result for a caller to check.
    static WidgetSettings decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;
    BOOST_DESCRIBE_CLASS(WidgetSettings, (), (messengers, modules, schemas), (), ())
};

} // namespace mivora
