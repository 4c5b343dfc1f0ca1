#pragma once

#include "core/Export.h"

#include <QObject>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace mivora {

// Draws symbol names with the icon font shipped in the library's resources:
// each name the library uses maps to the nearest glyph of the font; any other
// name (or none) has no glyph and draws nothing.
// In QML the singleton SymbolGlyphs; SymbolImage draws through it.
// Call from the GUI thread (the font is loaded on first use).
class MIVORA_EXPORT SymbolGlyphs : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    explicit SymbolGlyphs(QObject *parent = nullptr);

    // The icon font's family; loads the font into the application on first call.
    static QString fontFamily();
    // The glyph (one character of the icon font) that draws a symbol name; a
    // null character when the name has none.
    static QChar glyphFor(QStringView name);
    // Whether a name has a glyph.
    static bool isMapped(QStringView name);
    // Every name that has a glyph, sorted.
    static QStringList mappedNames();

    // The glyph as text; empty when the name has none, which is logged once
    // per name ("mivora.core").
    Q_INVOKABLE QString glyph(const QString &name) const;
    Q_INVOKABLE bool hasGlyph(const QString &name) const { return isMapped(name); }
    Q_INVOKABLE QStringList names() const { return mappedNames(); }
    // SFSymbol::symbolForFileUrl as a name.
    Q_INVOKABLE QString symbolForFileUrl(const QUrl &url) const;
    // SFSymbol::findSymbol as a name; empty when none.
    Q_INVOKABLE QString findSymbol(const QString &text) const;
    // The turn, in degrees clockwise, the glyph is drawn at so that it faces
    // as the named symbol does (the font's paper plane points right, the
    // symbol's up and to the right); 0 for most names.
    Q_INVOKABLE static qreal glyphTurn(const QString &name);
    // Where to put the glyph's baseline origin, from the centre of an item
    // turned by `rotation` degrees (clockwise) about that centre, so that the
    // turned glyph's ink box (the glyph drawn at its own turn about that
    // origin) is centred on it. The origin itself when the name has no glyph.
    Q_INVOKABLE QPointF inkCentredOrigin(const QString &name, qreal pixelSize, qreal rotation) const;
};

} // namespace mivora
