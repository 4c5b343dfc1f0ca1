#pragma once

#include "core/Bundle.h"
#include "core/Export.h"

#include <QString>

namespace mivora {

// A named colour of a bundle, the colour twin of ImageResource. The library's
// bundle defines no named colour, so it has no static symbols. Equal, and hashed
// alike, when name and bundle are. A plain value; any thread.
class MIVORA_EXPORT ColorResource
{
public:
    ColorResource(QString name, Bundle bundle);

    const QString &name() const { return m_name; }
    const Bundle &bundle() const { return m_bundle; }

    friend bool operator==(const ColorResource &a, const ColorResource &b)
    {
        return a.m_name == b.m_name && a.m_bundle == b.m_bundle;
    }
    friend size_t qHash(const ColorResource &resource, size_t seed = 0)
    {
        return ::qHash(resource.m_bundle, ::qHash(resource.m_name, seed));
    }

private:
    QString m_name;
    Bundle m_bundle;
};

} // namespace mivora
