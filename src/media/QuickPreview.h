#pragma once

#include "core/Export.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// Reads and writes the quick-look file of the environment its parent item
// sees (Environment::quickPreviewKey): `url` is empty while it holds nothing;
// writing goes through the environment's binding (the default one ignores
// writes). GUI thread.
//
//     QuickPreview { id: preview }
//     onClicked: preview.url = fileUrl
class MIVORA_EXPORT QuickPreview : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QUrl url READ url WRITE setUrl NOTIFY urlChanged)

public:
    explicit QuickPreview(QObject *parent = nullptr);

    QUrl url() const;
    void setUrl(const QUrl &url);

signals:
    void urlChanged();

private:
    QQuickItem *item() const { return qobject_cast<QQuickItem *>(parent()); }
};

} // namespace mivora
