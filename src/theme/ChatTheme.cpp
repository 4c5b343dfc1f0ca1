/*
 * Builds the colour sets and the theme that groups them, converts the sets to and from JSON, and
 * registers the theme in use. A set is filled either from its Parameters or by decode(); both
 * start in the private default constructor, which settles thread and ownership. One field table
 * per set pairs each JSON name with the member it fills, and both coding directions walk that
 * table, so they cannot drift apart. ChatTheme holds the four finished sets by shared pointer.
 * install() puts a theme in a container and then, for the shared container, has ChatThemeProvider
 * reload.
 */
#include "theme/ChatTheme.h"

#include "theme/ChatThemeProvider.h"
#include "json/Coding.h"

#include <QCoreApplication>
#include <QQmlEngine>

#include <array>
#include <utility>

namespace mivora {

namespace {

// Theme objects live on the GUI thread and belong to C++, also when QML holds them.
void adopt(QObject *object)
{
    // moveToThread() must be called from the object's current thread, which holds here because
    // each constructor calls this on the object it is building. Without an application object
    // there is no thread to move to, and the object stays where it was made.
    if (QCoreApplication *app = QCoreApplication::instance(); app && object->thread() != app->thread())
        object->moveToThread(app->thread());
    // Shared pointers own these objects and they have no QObject parent, so QML's garbage
    // collector must never delete one it was handed.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
}

// A row of a set's field table. The pointer leads into one particular set, so a row must not
// outlive that set.
struct ColorField
{
    // The member's name in JSON; changing it breaks reading of themes already stored under the old
    // name.
    const char *name;
    HexColor *field;
};

// Fills the set in place, in table order, before anyone else can see it, which keeps sets
// unchanging once handed out.
template<class Set> std::shared_ptr<Set> decodeSet(const Decoder &decoder, std::shared_ptr<Set> set)
{
    const KeyedDecodingContainer container = decoder.container();
    for (const ColorField &member : ColorSetFields<Set>::of(*set))
        *member.field = container.decode<HexColor>(member.name);
    return set;
}

template<class Set> void encodeSet(Encoder &encoder, const Set &set)
{
    KeyedEncodingContainer container = encoder.container();
    // The field tables give non-const pointers so that decoding can write through them. The cast
    // is needed to reuse them here, where the fields are only read.
    for (const ColorField &member : ColorSetFields<Set>::of(const_cast<Set &>(set)))
        container.encode(member.name, *member.field);
}

} // namespace

// The specialisations stand outside the unnamed namespace, since the primary template belongs to
// mivora and each set names its own as a friend to open its private fields. They must come before
// the decode() and encode() bodies that instantiate them.
template<> struct ColorSetFields<GeneralColors>
{
    // The array size must equal the number of rows: a surplus element would hold null pointers,
    // which the coding loops would dereference.
    static std::array<ColorField, 4> of(GeneralColors &s)
    {
        // Row order is coding order, and here it differs from the class: chatBackgroundColor comes
        // before primaryColor.
        return {{{"chatBackgroundColor", &s.m_chatBackgroundColor}, {"primaryColor", &s.m_primaryColor},
            {"inputTextColor", &s.m_inputTextColor}, {"inputHintColor", &s.m_inputHintColor}}};
    }
};

template<> struct ColorSetFields<MessageColors>
{
    static std::array<ColorField, 7> of(MessageColors &s)
    {
        // The JSON names follow the fields, not the labels in Parameters, so the caption colour is
        // coded as "captionText" and not "messageDateColor".
        return {{{"outboundText", &s.m_outboundText}, {"inboundText", &s.m_inboundText},
            {"outboundBackground", &s.m_outboundBackground}, {"inboundBackground", &s.m_inboundBackground},
            {"borderStroke", &s.m_borderStroke}, {"captionText", &s.m_captionText},
            {"buttonColor", &s.m_buttonColor}}};
    }
};

template<> struct ColorSetFields<MessageFieldColors>
{
    static std::array<ColorField, 7> of(MessageFieldColors &s)
    {
        return {{{"messageButtonBackgroundColor", &s.m_messageButtonBackgroundColor},
            {"messageButtonTextColor", &s.m_messageButtonTextColor},
            {"messageButtonPressedTextColor", &s.m_messageButtonPressedTextColor},
            {"messageFieldBackgroundColor", &s.m_messageFieldBackgroundColor},
            {"messageFieldStrokeColor", &s.m_messageFieldStrokeColor},
            {"bottomBarBackgroundColor", &s.m_bottomBarBackgroundColor},
            {"attachFileButtonColor", &s.m_attachFileButtonColor}}};
    }
};

template<> struct ColorSetFields<RateSheetColors>
{
    static std::array<ColorField, 3> of(RateSheetColors &s)
    {
        return {{{"headerBackgroundColor", &s.m_headerBackgroundColor}, {"labelColor", &s.m_labelColor},
            {"ratingBarColor", &s.m_ratingBarColor}}};
    }
};

// ---- GeneralColors ----

GeneralColors::GeneralColors()
{
    adopt(this);
}

// Delegating runs adopt() first, so the fields are filled after a possible move to the GUI thread.
// The object must therefore not be shared until construction is finished.
GeneralColors::GeneralColors(const Parameters &p)
    : GeneralColors()
{
    m_primaryColor = p.primaryColor;
    m_chatBackgroundColor = p.chatBackgroundColor;
    m_inputTextColor = p.inputTextColor;
    m_inputHintColor = p.inputHintColor;
}

std::shared_ptr<GeneralColors> GeneralColors::decode(const Decoder &decoder)
{
    // Uses new because the default constructor is private and std::make_shared could not call it.
    return decodeSet(decoder, std::shared_ptr<GeneralColors>(new GeneralColors));
}

void GeneralColors::encode(Encoder &encoder) const
{
    encodeSet(encoder, *this);
}

// ---- MessageColors ----

MessageColors::MessageColors()
{
    adopt(this);
}

MessageColors::MessageColors(const Parameters &p)
    : MessageColors()
{
    // The sides swap here. The default theme's outMessageBackgroundColor "#C6D9FE", for instance,
    // ends up in m_inboundBackground and is written to JSON as "inboundBackground".
    m_outboundText = p.inMessageTextColor;
    m_inboundText = p.outMessageTextColor;
    m_outboundBackground = p.inMessageBackgroundColor;
    m_inboundBackground = p.outMessageBackgroundColor;
    m_borderStroke = p.borderStrokeMessageColor;
    m_captionText = p.messageDateColor;
    m_buttonColor = p.buttonColor;
}

std::shared_ptr<MessageColors> MessageColors::decode(const Decoder &decoder)
{
    return decodeSet(decoder, std::shared_ptr<MessageColors>(new MessageColors));
}

void MessageColors::encode(Encoder &encoder) const
{
    encodeSet(encoder, *this);
}

// ---- MessageFieldColors ----

MessageFieldColors::MessageFieldColors()
{
    adopt(this);
}

MessageFieldColors::MessageFieldColors(const Parameters &p)
    : MessageFieldColors()
{
    // Copied by name, so the differing order of Parameters and members does not matter here. It
    // does matter to callers using designated initialisers, which must follow the order of
    // Parameters.
    m_messageButtonBackgroundColor = p.messageButtonBackgroundColor;
    m_messageButtonTextColor = p.messageButtonTextColor;
    m_messageButtonPressedTextColor = p.messageButtonPressedTextColor;
    m_messageFieldBackgroundColor = p.messageFieldBackgroundColor;
    m_messageFieldStrokeColor = p.messageFieldStrokeColor;
    m_bottomBarBackgroundColor = p.bottomBarBackgroundColor;
    m_attachFileButtonColor = p.attachFileButtonColor;
}

std::shared_ptr<MessageFieldColors> MessageFieldColors::decode(const Decoder &decoder)
{
    return decodeSet(decoder, std::shared_ptr<MessageFieldColors>(new MessageFieldColors));
}

void MessageFieldColors::encode(Encoder &encoder) const
{
    encodeSet(encoder, *this);
}

// ---- RateSheetColors ----

RateSheetColors::RateSheetColors()
{
    adopt(this);
}

RateSheetColors::RateSheetColors(const Parameters &p)
    : RateSheetColors()
{
    m_headerBackgroundColor = p.headerBackgroundColor;
    m_labelColor = p.labelColor;
    m_ratingBarColor = p.ratingBarColor;
}

std::shared_ptr<RateSheetColors> RateSheetColors::decode(const Decoder &decoder)
{
    return decodeSet(decoder, std::shared_ptr<RateSheetColors>(new RateSheetColors));
}

void RateSheetColors::encode(Encoder &encoder) const
{
    encodeSet(encoder, *this);
}

// ---- ChatTheme ----

ChatTheme::ChatTheme(std::shared_ptr<GeneralColors> generalColors,
    std::shared_ptr<MessageColors> messageColors, std::shared_ptr<MessageFieldColors> messageFieldColors,
    std::shared_ptr<RateSheetColors> rateSheetColors)
    : m_generalColors(std::move(generalColors))
    , m_messageColors(std::move(messageColors))
    , m_messageFieldColors(std::move(messageFieldColors))
    , m_rateSheetColors(std::move(rateSheetColors))
{
    // Checked only in builds with Qt's asserts enabled; elsewhere the caller alone is responsible
    // for passing four non-null sets.
    Q_ASSERT(m_generalColors && m_messageColors && m_messageFieldColors && m_rateSheetColors);
    // Moves only the theme itself. The sets are not its children, and each was adopted in its own
    // constructor.
    adopt(this);
}

std::shared_ptr<ChatTheme> ChatTheme::defaultTheme()
{
    // The shared pointer is itself on the heap and is never deleted, so the theme keeps one owner
    // until the process ends and is not destroyed during static destruction. Initialising a
    // function static is thread-safe, so concurrent first calls build one theme.
    static auto *theme = new std::shared_ptr<ChatTheme>(
        std::make_shared<ChatTheme>(std::make_shared<GeneralColors>(GeneralColors::Parameters {
                                        .primaryColor = QStringLiteral("#4676DA"),
                                        .chatBackgroundColor = QStringLiteral("#EFEFF4"),
                                        .inputTextColor = QStringLiteral("#000000"),
                                        .inputHintColor = QStringLiteral("#3C3C434D"),
                                    }),
            std::make_shared<MessageColors>(MessageColors::Parameters {
                .inMessageTextColor = QStringLiteral("#000000"),
                .outMessageTextColor = QStringLiteral("#000000"),
                .inMessageBackgroundColor = QStringLiteral("#FFFFFF"),
                .outMessageBackgroundColor = QStringLiteral("#C6D9FE"),
                .borderStrokeMessageColor = QStringLiteral("#B5CADD"),
                .messageDateColor = QStringLiteral("#8E8E93"),
                .buttonColor = QStringLiteral("#787880"),
            }),
            std::make_shared<MessageFieldColors>(MessageFieldColors::Parameters {
                .messageButtonBackgroundColor = QStringLiteral("#4676DA"),
                .messageButtonTextColor = QStringLiteral("#FFFFFF"),
                .messageButtonPressedTextColor = QStringLiteral("#4676DA"),
                .messageFieldStrokeColor = QStringLiteral("#787880"),
                .messageFieldBackgroundColor = QStringLiteral("#FFFFFF"),
                .attachFileButtonColor = QStringLiteral("#8E8E93"),
                .bottomBarBackgroundColor = QStringLiteral("f5f5f6"),
            }),
            std::make_shared<RateSheetColors>(RateSheetColors::Parameters {
                .headerBackgroundColor = QStringLiteral("FFFFFF"),
                .labelColor = QStringLiteral("000000"),
                .ratingBarColor = QStringLiteral("#FADB14"),
            })));
    return *theme;
}

void ChatTheme::install(std::shared_ptr<ChatTheme> theme, Container &container)
{
    // The lambda holds its own reference, which keeps the theme alive while registered, and
    // returns that same object each time. Registration comes before reload(), so the new theme is
    // already in place when the provider is told.
    keys::chatTheme(container).register_([theme] { return theme; });
    // Views follow the shared container, so installing into another one leaves what is on screen
    // alone.
    if (&container == &Container::shared())
        ChatThemeProvider::instance()->reload();
}

Factory<ChatTheme> keys::chatTheme(Container &container)
{
    // __func__ is read in this function, not in the lambda, so the string passed is "chatTheme";
    // renaming the function would change it. The default theme is built only if the lambda runs.
    return container.makeFactory<ChatTheme>(__func__, [] { return ChatTheme::defaultTheme(); }).singleton();
}

} // namespace mivora

#include "moc_ChatTheme.cpp"
