/*
 * Turns one debug event into a title, a dictionary and a text dump. The event arrives ready made
 * or is decoded from a map; both ways end in m_event and eventChanged, and the getters compute
 * from it on each read, with empty results when there is none. The text dump walks the fields
 * recursively, each field's type choosing its form at compile time.
 */
#include "view/chat/bubble/DebugBubbleModel.h"

#include "core/Bundle.h"
#include "core/Console.h"
#include "core/LocaleString.h"
#include "json/Decoder.h"
#include "json/EncodableConveniences.h"
#include "json/Reflection.h"

#include <QJsonDocument>
#include <QLocale>

namespace mivora {

namespace {

// One line per field: "- name: value", nested records indented by two more spaces.
template<class T> void dumpDebugField(QStringList &lines, const QString &indent, const QString &name, const T &value)
{
    const QString head = indent + QStringLiteral("- ") + name;
    // An optional is recognised by its shape and unwrapped under the same name and indent, so it
    // adds no level: a number 5 in an optional named count gives "- count: 5", an empty one "-
    // count: nil".
    if constexpr (requires { value.has_value(); *value; }) {
        if (!value)
            lines << head + QStringLiteral(": nil");
        else
            dumpDebugField(lines, indent, name, *value);
    } else if constexpr (boost::describe::has_describe_members<T>::value) {
        lines << head + QStringLiteral(":");
        detail::forEachField(value, [&](const QString &field, const auto &member) {
            dumpDebugField(lines, indent + QStringLiteral("  "), field, member);
        });
    } else if constexpr (std::is_same_v<T, QString>) {
        lines << head + QStringLiteral(": ") + valueDebugDescription(QVariant(value));
    } else if constexpr (std::is_same_v<T, bool>) {
        // bool is an integral type too, so this branch must stand before the integral one, or
        // flags would print as 1 and 0.
        lines << head + (value ? QStringLiteral(": true") : QStringLiteral(": false"));
    } else if constexpr (std::is_integral_v<T>) {
        lines << head + QStringLiteral(": ") + QString::number(value);
    } else if constexpr (std::is_same_v<T, SEvent>) {
        lines << head + QStringLiteral(": ") + value.rawValue();
    } else if constexpr (std::is_same_v<T, JSON>) {
        lines << head + QStringLiteral(": ") + value.description();
    } else {
        // The condition depends on T, so the assertion fires only when a field type really reaches
        // this branch; such a type needs a branch of its own above.
        static_assert(sizeof(T) == 0, "a field of a debug event without a dump form");
    }
}

} // namespace

void DebugBubbleModel::setEvent(std::shared_ptr<const DebugSocketEvent> event)
{
    m_event = std::move(event);
    Q_EMIT eventChanged();
}

void DebugBubbleModel::setEventJson(const QVariantMap &json)
{
    m_json = json;
    try {
        const QByteArray data = QJsonDocument::fromVariant(json).toJson(QJsonDocument::Compact);
        m_event = std::make_shared<DebugSocketEvent>(JSONDecoder().decode<DebugSocketEvent>(data));
    } catch (const std::exception &) {
        m_event.reset();
    }
    Q_EMIT eventChanged();
}

QString DebugBubbleModel::title() const
{
    if (!m_event)
        return {};
    const QString key = toString(m_event->type.localeString());
    return QLocale().toUpper(Bundle::framework().localizedString(key));
}

QVariantMap DebugBubbleModel::dump() const
{
    if (!m_event)
        return {};
    return jsonConvertibleObject(boost::json::value(dictionary(*m_event))).toMap();
}

void DebugBubbleModel::appeared() const
{
    if (m_event && console::isEnabled())
        console::print(fullDump(*m_event));
}

QString DebugBubbleModel::fullDump(const DebugSocketEvent &event)
{
    QStringList lines;
    // The event itself is the outermost record with an empty indent, so its fields sit two spaces
    // in and those of a nested record four.
    dumpDebugField(lines, QString(), QStringLiteral("DebugSocketEvent"), event);
    return lines.join(u'\n');
}

} // namespace mivora

#include "moc_DebugBubbleModel.cpp"
