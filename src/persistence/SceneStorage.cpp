#include "persistence/SceneStorage.h"

namespace mivora {

SceneStorage::SceneStorage(QString scene)
    : SceneStorage(std::move(scene), std::make_shared<QSettings>())
{ }

SceneStorage::SceneStorage(QString scene, std::shared_ptr<QSettings> settings)
    : m_scene(std::move(scene))
    , m_settings(std::move(settings))
{ }

QString SceneStorage::path(const QString &key) const
{
    return QStringLiteral("SceneStorage/") + m_scene + QLatin1Char('/') + key;
}

std::optional<QString> SceneStorage::text(const QString &key) const
{
    const QVariant stored = m_settings->value(path(key));
    if (stored.typeId() != QMetaType::QString)
        return std::nullopt;
    return stored.toString();
}

void SceneStorage::setText(const QString &key, const QString &text)
{
    m_settings->setValue(path(key), text);
}

void SceneStorage::remove(const QString &key)
{
    m_settings->remove(path(key));
}

} // namespace mivora
