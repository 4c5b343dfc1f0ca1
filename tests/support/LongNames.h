/*
 * Supplies names whose UTF-8 length lies on either side of the limit, each labelled with what it
 * exercises.
 */
#pragma once

#include <QList>
#include <QString>

namespace mivora::test {

// File names from outside around the file system's limit of 255 bytes.
struct LongName
{
    const char *what;
    QString name;
};

inline QList<LongName> longNames()
{
    // The letter takes two bytes in UTF-8: 108 of them, 17 plain ones and ".pdf" make 216 + 17 + 4
    // = 237. The emoji takes four, bytes 250 to 253, so a cut that keeps ".png" within 255 falls
    // inside it.
    const QString cyrillic(200, u'я');
    return {
        {"129 characters, 237 bytes", cyrillic.left(108) + QString(17, u'a') + QStringLiteral(".pdf")},
        {"149 characters, 276 bytes", cyrillic.left(127) + QString(18, u'a') + QStringLiteral(".pdf")},
        {"254 bytes", QString(250, u'a') + QStringLiteral(".txt")},
        {"255 bytes", QString(251, u'a') + QStringLiteral(".txt")},
        {"256 bytes", QString(252, u'a') + QStringLiteral(".txt")},
        {"an emoji across the limit", QString(249, u'a') + QStringLiteral("\U0001F600.png")},
        {"a long extension", cyrillic + QStringLiteral(".averyveryverylongextension")},
        {"a Cyrillic extension", cyrillic.left(140) + QStringLiteral(".документ")},
    };
}

} // namespace mivora::test
