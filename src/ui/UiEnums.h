#pragma once

#include "core/Export.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The enumerations of the view layer, in one QML namespace. QML reaches their
// values through the enumeration's name: Ui.ColorScheme.dark,
// Ui.TextSliderPhase.dragging (Qt 6.4 QML reads lower-case values only so).
namespace mivora::Ui {
Q_NAMESPACE_EXPORT(MIVORA_EXPORT)
QML_NAMED_ELEMENT(Ui)

// The appearance views draw in.
enum class ColorScheme { light, dark };
Q_ENUM_NS(ColorScheme)

// The translucent backgrounds, thinnest first; `bar` is the one of toolbars.
enum class Material { ultraThin, thin, regular, thick, ultraThick, bar };
Q_ENUM_NS(Material)

// Where a text slider's interaction stands; a new slider is `ended`.
enum class TextSliderPhase { began, editing, dragging, ended };
Q_ENUM_NS(TextSliderPhase)

// Everyday button kinds, in this order. Raw value: the name without the
// underscore ("delete" for delete_).
enum class StandardButtonType {
    add,
    addFavorite,
    addToFavorites,
    cancel,
    call,
    copy,
    delete_,
    deselect,
    done,
    edit,
    email,
    ok,
    paste,
    removeFavorite,
    removeFromFavorites,
    select,
    share,
};
Q_ENUM_NS(StandardButtonType)

// Which route a navigation stack takes: `whenAvailable` lets it behave as the
// system stack where the platform level offers one (16 and later); `never`
// keeps every stack inside on the compatible route.
enum class UseNavigationStackPolicy { whenAvailable, never };
Q_ENUM_NS(UseNavigationStackPolicy)

// How a value-typed presentation shows its view: a sheet over the screen, or a
// cover filling the window.
enum class PresentationStyle { sheet, fullScreenCover };
Q_ENUM_NS(PresentationStyle)
} // namespace mivora::Ui

namespace mivora {
using ColorScheme = Ui::ColorScheme;
using Material = Ui::Material;
using TextSliderPhase = Ui::TextSliderPhase;
using StandardButtonType = Ui::StandardButtonType;
using UseNavigationStackPolicy = Ui::UseNavigationStackPolicy;
using PresentationStyle = Ui::PresentationStyle;
} // namespace mivora
