#pragma once

#include "core/Export.h"
#include "core/di/Container.h"
#include "theme/HexColor.h"
#include "json/Decoder.h"
#include "json/Encoder.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <concepts>
#include <memory>

namespace mivora {

// The coded members of a colour set, in coding order (defined beside the sets).
template<class Set> struct ColorSetFields;

// The colours of the screens: accent, chat background (it tints the background pattern), text typed in input
// fields and their placeholders. Every colour is a HexColor: the getter of a field gives the wrapper (its
// text is wrappedValue(), its colour projectedValue(), parsed on each read). Immutable once built; any thread
// may read it. QML sees one colour property per field under the field's name and its text as <field>Hex.
class MIVORA_EXPORT GeneralColors : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QColor primaryColor READ primaryColorValue CONSTANT)
    Q_PROPERTY(QString primaryColorHex READ primaryColorHex CONSTANT)
    Q_PROPERTY(QColor chatBackgroundColor READ chatBackgroundColorValue CONSTANT)
    Q_PROPERTY(QString chatBackgroundColorHex READ chatBackgroundColorHex CONSTANT)
    Q_PROPERTY(QColor inputTextColor READ inputTextColorValue CONSTANT)
    Q_PROPERTY(QString inputTextColorHex READ inputTextColorHex CONSTANT)
    Q_PROPERTY(QColor inputHintColor READ inputHintColorValue CONSTANT)
    Q_PROPERTY(QString inputHintColorHex READ inputHintColorHex CONSTANT)

public:
    struct Parameters
    {
        QString primaryColor;
        QString chatBackgroundColor;
        QString inputTextColor;
        QString inputHintColor;
    };

    explicit GeneralColors(const Parameters &parameters);

    const HexColor &primaryColor() const { return m_primaryColor; }
    const HexColor &chatBackgroundColor() const { return m_chatBackgroundColor; }
    const HexColor &inputTextColor() const { return m_inputTextColor; }
    const HexColor &inputHintColor() const { return m_inputHintColor; }

    // JSON: one required member per field, each in HexColor's form.
    static std::shared_ptr<GeneralColors> decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;

private:
    GeneralColors();
    friend struct ColorSetFields<GeneralColors>;
    QColor primaryColorValue() const { return m_primaryColor.projectedValue(); }
    QString primaryColorHex() const { return m_primaryColor.wrappedValue(); }
    QColor chatBackgroundColorValue() const { return m_chatBackgroundColor.projectedValue(); }
    QString chatBackgroundColorHex() const { return m_chatBackgroundColor.wrappedValue(); }
    QColor inputTextColorValue() const { return m_inputTextColor.projectedValue(); }
    QString inputTextColorHex() const { return m_inputTextColor.wrappedValue(); }
    QColor inputHintColorValue() const { return m_inputHintColor.projectedValue(); }
    QString inputHintColorHex() const { return m_inputHintColor.wrappedValue(); }

    HexColor m_primaryColor;
    HexColor m_chatBackgroundColor;
    HexColor m_inputTextColor;
    HexColor m_inputHintColor;
};

// The colours of message bubbles. Outbound messages come from the service side (operators and bots), inbound
// ones are the user's own; borderStroke outlines a bubble, captionText is the time and status under it,
// buttonColor the buttons inside messages. Every colour is a HexColor: the getter of a field gives the
// wrapper (its text is wrappedValue(), its colour projectedValue(), parsed on each read). Immutable once
// built; any thread may read it. QML sees one colour property per field under the field's name and its text
// as <field>Hex.
class MIVORA_EXPORT MessageColors : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QColor outboundText READ outboundTextValue CONSTANT)
    Q_PROPERTY(QString outboundTextHex READ outboundTextHex CONSTANT)
    Q_PROPERTY(QColor inboundText READ inboundTextValue CONSTANT)
    Q_PROPERTY(QString inboundTextHex READ inboundTextHex CONSTANT)
    Q_PROPERTY(QColor outboundBackground READ outboundBackgroundValue CONSTANT)
    Q_PROPERTY(QString outboundBackgroundHex READ outboundBackgroundHex CONSTANT)
    Q_PROPERTY(QColor inboundBackground READ inboundBackgroundValue CONSTANT)
    Q_PROPERTY(QString inboundBackgroundHex READ inboundBackgroundHex CONSTANT)
    Q_PROPERTY(QColor borderStroke READ borderStrokeValue CONSTANT)
    Q_PROPERTY(QString borderStrokeHex READ borderStrokeHex CONSTANT)
    Q_PROPERTY(QColor captionText READ captionTextValue CONSTANT)
    Q_PROPERTY(QString captionTextHex READ captionTextHex CONSTANT)
    Q_PROPERTY(QColor buttonColor READ buttonColorValue CONSTANT)
    Q_PROPERTY(QString buttonColorHex READ buttonColorHex CONSTANT)

public:
    struct Parameters
    {
        // Labels speak from the user's side (an in-message is one the user receives):
        // inMessage* fill the outbound fields, outMessage* the inbound ones,
        // borderStrokeMessageColor fills borderStroke and messageDateColor captionText.
        QString inMessageTextColor;
        QString outMessageTextColor;
        QString inMessageBackgroundColor;
        QString outMessageBackgroundColor;
        QString borderStrokeMessageColor;
        QString messageDateColor;
        QString buttonColor;
    };

    explicit MessageColors(const Parameters &parameters);

    const HexColor &outboundText() const { return m_outboundText; }
    const HexColor &inboundText() const { return m_inboundText; }
    const HexColor &outboundBackground() const { return m_outboundBackground; }
    const HexColor &inboundBackground() const { return m_inboundBackground; }
    const HexColor &borderStroke() const { return m_borderStroke; }
    const HexColor &captionText() const { return m_captionText; }
    const HexColor &buttonColor() const { return m_buttonColor; }

    // JSON: one required member per field, each in HexColor's form.
    static std::shared_ptr<MessageColors> decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;

private:
    MessageColors();
    friend struct ColorSetFields<MessageColors>;
    QColor outboundTextValue() const { return m_outboundText.projectedValue(); }
    QString outboundTextHex() const { return m_outboundText.wrappedValue(); }
    QColor inboundTextValue() const { return m_inboundText.projectedValue(); }
    QString inboundTextHex() const { return m_inboundText.wrappedValue(); }
    QColor outboundBackgroundValue() const { return m_outboundBackground.projectedValue(); }
    QString outboundBackgroundHex() const { return m_outboundBackground.wrappedValue(); }
    QColor inboundBackgroundValue() const { return m_inboundBackground.projectedValue(); }
    QString inboundBackgroundHex() const { return m_inboundBackground.wrappedValue(); }
    QColor borderStrokeValue() const { return m_borderStroke.projectedValue(); }
    QString borderStrokeHex() const { return m_borderStroke.wrappedValue(); }
    QColor captionTextValue() const { return m_captionText.projectedValue(); }
    QString captionTextHex() const { return m_captionText.wrappedValue(); }
    QColor buttonColorValue() const { return m_buttonColor.projectedValue(); }
    QString buttonColorHex() const { return m_buttonColor.wrappedValue(); }

    HexColor m_outboundText;
    HexColor m_inboundText;
    HexColor m_outboundBackground;
    HexColor m_inboundBackground;
    HexColor m_borderStroke;
    HexColor m_captionText;
    HexColor m_buttonColor;
};

// The colours of the composer: the send button (background, label, label while pressed), the input field
// (background, outline), the bar behind them and the attach-file button. Every colour is a HexColor: the
// getter of a field gives the wrapper (its text is wrappedValue(), its colour projectedValue(), parsed on
// each read). Immutable once built; any thread may read it. QML sees one colour property per field under the
// field's name and its text as <field>Hex.
class MIVORA_EXPORT MessageFieldColors : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QColor messageButtonBackgroundColor READ messageButtonBackgroundColorValue CONSTANT)
    Q_PROPERTY(QString messageButtonBackgroundColorHex READ messageButtonBackgroundColorHex CONSTANT)
    Q_PROPERTY(QColor messageButtonTextColor READ messageButtonTextColorValue CONSTANT)
    Q_PROPERTY(QString messageButtonTextColorHex READ messageButtonTextColorHex CONSTANT)
    Q_PROPERTY(QColor messageButtonPressedTextColor READ messageButtonPressedTextColorValue CONSTANT)
    Q_PROPERTY(QString messageButtonPressedTextColorHex READ messageButtonPressedTextColorHex CONSTANT)
    Q_PROPERTY(QColor messageFieldBackgroundColor READ messageFieldBackgroundColorValue CONSTANT)
    Q_PROPERTY(QString messageFieldBackgroundColorHex READ messageFieldBackgroundColorHex CONSTANT)
    Q_PROPERTY(QColor messageFieldStrokeColor READ messageFieldStrokeColorValue CONSTANT)
    Q_PROPERTY(QString messageFieldStrokeColorHex READ messageFieldStrokeColorHex CONSTANT)
    Q_PROPERTY(QColor bottomBarBackgroundColor READ bottomBarBackgroundColorValue CONSTANT)
    Q_PROPERTY(QString bottomBarBackgroundColorHex READ bottomBarBackgroundColorHex CONSTANT)
    Q_PROPERTY(QColor attachFileButtonColor READ attachFileButtonColorValue CONSTANT)
    Q_PROPERTY(QString attachFileButtonColorHex READ attachFileButtonColorHex CONSTANT)

public:
    struct Parameters
    {
        // Each fills the field of its name; note the order (stroke before background,
        // attach-file button before the bar).
        QString messageButtonBackgroundColor;
        QString messageButtonTextColor;
        QString messageButtonPressedTextColor;
        QString messageFieldStrokeColor;
        QString messageFieldBackgroundColor;
        QString attachFileButtonColor;
        QString bottomBarBackgroundColor;
    };

    explicit MessageFieldColors(const Parameters &parameters);

    const HexColor &messageButtonBackgroundColor() const { return m_messageButtonBackgroundColor; }
    const HexColor &messageButtonTextColor() const { return m_messageButtonTextColor; }
    const HexColor &messageButtonPressedTextColor() const { return m_messageButtonPressedTextColor; }
    const HexColor &messageFieldBackgroundColor() const { return m_messageFieldBackgroundColor; }
    const HexColor &messageFieldStrokeColor() const { return m_messageFieldStrokeColor; }
    const HexColor &bottomBarBackgroundColor() const { return m_bottomBarBackgroundColor; }
    const HexColor &attachFileButtonColor() const { return m_attachFileButtonColor; }

    // JSON: one required member per field, each in HexColor's form.
    static std::shared_ptr<MessageFieldColors> decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;

private:
    MessageFieldColors();
    friend struct ColorSetFields<MessageFieldColors>;
    QColor messageButtonBackgroundColorValue() const
    {
        return m_messageButtonBackgroundColor.projectedValue();
    }
    QString messageButtonBackgroundColorHex() const { return m_messageButtonBackgroundColor.wrappedValue(); }
    QColor messageButtonTextColorValue() const { return m_messageButtonTextColor.projectedValue(); }
    QString messageButtonTextColorHex() const { return m_messageButtonTextColor.wrappedValue(); }
    QColor messageButtonPressedTextColorValue() const
    {
        return m_messageButtonPressedTextColor.projectedValue();
    }
    QString messageButtonPressedTextColorHex() const
    {
        return m_messageButtonPressedTextColor.wrappedValue();
    }
    QColor messageFieldBackgroundColorValue() const { return m_messageFieldBackgroundColor.projectedValue(); }
    QString messageFieldBackgroundColorHex() const { return m_messageFieldBackgroundColor.wrappedValue(); }
    QColor messageFieldStrokeColorValue() const { return m_messageFieldStrokeColor.projectedValue(); }
    QString messageFieldStrokeColorHex() const { return m_messageFieldStrokeColor.wrappedValue(); }
    QColor bottomBarBackgroundColorValue() const { return m_bottomBarBackgroundColor.projectedValue(); }
    QString bottomBarBackgroundColorHex() const { return m_bottomBarBackgroundColor.wrappedValue(); }
    QColor attachFileButtonColorValue() const { return m_attachFileButtonColor.projectedValue(); }
    QString attachFileButtonColorHex() const { return m_attachFileButtonColor.wrappedValue(); }

    HexColor m_messageButtonBackgroundColor;
    HexColor m_messageButtonTextColor;
    HexColor m_messageButtonPressedTextColor;
    HexColor m_messageFieldBackgroundColor;
    HexColor m_messageFieldStrokeColor;
    HexColor m_bottomBarBackgroundColor;
    HexColor m_attachFileButtonColor;
};

// The colours of the rating sheet: header background, labels and rating bar.
// Every colour is a HexColor: the getter of a field gives the wrapper (its text is
// wrappedValue(), its colour projectedValue(), parsed on each read). Immutable once built;
// any thread may read it. QML sees one colour property per field under the field's name
// and its text as <field>Hex.
class MIVORA_EXPORT RateSheetColors : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QColor headerBackgroundColor READ headerBackgroundColorValue CONSTANT)
    Q_PROPERTY(QString headerBackgroundColorHex READ headerBackgroundColorHex CONSTANT)
    Q_PROPERTY(QColor labelColor READ labelColorValue CONSTANT)
    Q_PROPERTY(QString labelColorHex READ labelColorHex CONSTANT)
    Q_PROPERTY(QColor ratingBarColor READ ratingBarColorValue CONSTANT)
    Q_PROPERTY(QString ratingBarColorHex READ ratingBarColorHex CONSTANT)

public:
    struct Parameters
    {
        QString headerBackgroundColor;
        QString labelColor;
        QString ratingBarColor;
    };

    explicit RateSheetColors(const Parameters &parameters);

    const HexColor &headerBackgroundColor() const { return m_headerBackgroundColor; }
    const HexColor &labelColor() const { return m_labelColor; }
    const HexColor &ratingBarColor() const { return m_ratingBarColor; }

    // JSON: one required member per field, each in HexColor's form.
    static std::shared_ptr<RateSheetColors> decode(const Decoder &decoder);
    void encode(Encoder &encoder) const;

private:
    RateSheetColors();
    friend struct ColorSetFields<RateSheetColors>;
    QColor headerBackgroundColorValue() const { return m_headerBackgroundColor.projectedValue(); }
    QString headerBackgroundColorHex() const { return m_headerBackgroundColor.wrappedValue(); }
    QColor labelColorValue() const { return m_labelColor.projectedValue(); }
    QString labelColorHex() const { return m_labelColor.wrappedValue(); }
    QColor ratingBarColorValue() const { return m_ratingBarColor.projectedValue(); }
    QString ratingBarColorHex() const { return m_ratingBarColor.wrappedValue(); }

    HexColor m_headerBackgroundColor;
    HexColor m_labelColor;
    HexColor m_ratingBarColor;
};
// The colour theme every chat view draws with: four colour sets, fixed at construction
// and shared by reference. Views take it from the container's chatTheme registration
// (QML: ChatThemeProvider.theme). Objects live on the GUI thread (one built on another
// thread moves there); reading colours is safe from any thread. Always held by a
// shared_ptr, so a theme handed over as an object (QML) can be installed as itself.
class MIVORA_EXPORT ChatTheme : public QObject, public std::enable_shared_from_this<ChatTheme>
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(mivora::GeneralColors *generalColors READ generalColorsObject CONSTANT)
    Q_PROPERTY(mivora::MessageColors *messageColors READ messageColorsObject CONSTANT)
    Q_PROPERTY(mivora::MessageFieldColors *messageFieldColors READ messageFieldColorsObject CONSTANT)
    Q_PROPERTY(mivora::RateSheetColors *rateSheetColors READ rateSheetColorsObject CONSTANT)

public:
    // None of the sets may be null.
    ChatTheme(std::shared_ptr<GeneralColors> generalColors, std::shared_ptr<MessageColors> messageColors,
        std::shared_ptr<MessageFieldColors> messageFieldColors,
        std::shared_ptr<RateSheetColors> rateSheetColors);

    // The built-in theme: created once, on first use (any thread); the same object on every read.
    static std::shared_ptr<ChatTheme> defaultTheme();

    // Makes `theme` the one every view draws with: registers it on the container's
    // chatTheme and, for the shared container, tells ChatThemeProvider, so QML bindings
    // on theme colours update and views on screen redraw. GUI thread only.
    static void install(std::shared_ptr<ChatTheme> theme, Container &container = Container::shared());

    const std::shared_ptr<GeneralColors> &generalColors() const { return m_generalColors; }
    const std::shared_ptr<MessageColors> &messageColors() const { return m_messageColors; }
    const std::shared_ptr<MessageFieldColors> &messageFieldColors() const { return m_messageFieldColors; }
    const std::shared_ptr<RateSheetColors> &rateSheetColors() const { return m_rateSheetColors; }

private:
    GeneralColors *generalColorsObject() const { return m_generalColors.get(); }
    MessageColors *messageColorsObject() const { return m_messageColors.get(); }
    MessageFieldColors *messageFieldColorsObject() const { return m_messageFieldColors.get(); }
    RateSheetColors *rateSheetColorsObject() const { return m_rateSheetColors.get(); }

    std::shared_ptr<GeneralColors> m_generalColors;
    std::shared_ptr<MessageColors> m_messageColors;
    std::shared_ptr<MessageFieldColors> m_messageFieldColors;
    std::shared_ptr<RateSheetColors> m_rateSheetColors;
};

namespace keys {
// The colour theme (singleton): the built-in one until ChatTheme::install registers
// another.
MIVORA_EXPORT Factory<ChatTheme> chatTheme(Container &container = Container::shared());
} // namespace keys

// A colour set travels as the object its decode/encode read and write; null as null.
template<class Set>
requires requires(const Decoder &decoder)
{
    {
        Set::decode(decoder)
        } -> std::same_as<std::shared_ptr<Set>>;
}
struct Coding<std::shared_ptr<Set>>
{
    static std::shared_ptr<Set> decode(const Decoder &decoder) { return Set::decode(decoder); }
    static void encode(Encoder &encoder, const std::shared_ptr<Set> &value)
    {
        if (value)
            value->encode(encoder);
        else
            encoder.target() = nullptr;
    }
};

} // namespace mivora
