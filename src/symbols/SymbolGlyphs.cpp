/*
 * Maps symbol names to characters of a bundled icon font and works out where to place them. Each
 * name query ends in one binary search over a constant table that the build requires to be sorted.
 * The code unit found there becomes a character for the caller, who draws it with the family from
 * fontFamily(). That call loads the font once per process, and inkCentredOrigin() makes it itself
 * before measuring a glyph's outline. The objects hold no state of their own: the cached family
 * and the set of names already reported as missing are function statics shared by all instances.
 */
#include "symbols/SymbolGlyphs.h"

#include "core/LoggingCategories.h"
#include "symbols/SFSymbol.h"

#include <QFont>
#include <QFontDatabase>
#include <QPainterPath>
#include <QSet>
#include <QTransform>

#include <algorithm>
#include <mutex>
#include <string_view>

namespace mivora {

namespace {

// One row of the table. Several names may share a code, but a name may appear only once.
struct Glyph
{
    // Views a string literal, so it stays valid for the whole run and needs no allocation.
    std::u16string_view name;
    // A single UTF-16 unit, which lets callers build one QChar from it; a code point above 0xffff
    // would not fit.
    char16_t code;
};

// Symbol name -> Material Icons code point (the glyph's own name after it).
constexpr Glyph kGlyphs[] = {
    {u"antenna.radiowaves.left.and.right", 0xebba}, // cell_tower
    {u"apple.terminal.on.rectangle", 0xeb8e}, // terminal
    {u"apple.terminal.on.rectangle.fill", 0xeb8e}, // terminal
    {u"applelogo", 0xea80}, // apple
    {u"archivebox.fill", 0xe1a1}, // inventory_2
    {u"arrow.clockwise", 0xe5d5}, // refresh
    {u"arrow.down", 0xe5db}, // arrow_downward
    {u"arrow.down.circle.dotted", 0xf000}, // download_for_offline
    {u"arrow.down.circle.fill", 0xf181}, // arrow_circle_down
    {u"arrow.down.left.and.arrow.up.right", 0xf1ce}, // open_in_full
    {u"arrow.triangle.2.circlepath.camera", 0xefeb}, // cameraswitch
    {u"arrow.triangle.2.circlepath.circle", 0xea38}, // flip_camera_ios
    {u"arrow.up", 0xe5d8}, // arrow_upward
    {u"arrow.up.trash", 0xe16c}, // delete_sweep
    {u"bag", 0xe54c}, // local_mall
    {u"bell.slash.fill", 0xe7f6}, // notifications_off
    {u"bubble.left.and.bubble.right", 0xe0bf}, // forum
    {u"bubble.left.and.bubble.right.fill", 0xe0bf}, // forum
    {u"bubble.left.and.text.bubble.right.fill", 0xe8af}, // question_answer
    {u"calendar.badge.checkmark", 0xe614}, // event_available
    {u"calendar.day.timeline.left", 0xeb85}, // view_timeline
    {u"checkmark", 0xe5ca}, // check
    {u"checkmark.circle", 0xe92d}, // check_circle_outline
    {u"checkmark.circle.fill", 0xe86c}, // check_circle
    {u"chevron.left", 0xe5cb}, // chevron_left
    {u"circle.dotted", 0xe836}, // radio_button_unchecked
    {u"circle.hexagongrid.fill", 0xeb39}, // hexagon
    {u"circle.inset.filled", 0xe837}, // radio_button_checked
    {u"clipboard", 0xe14f}, // content_paste
    {u"creditcard", 0xe870}, // credit_card
    {u"creditcard.fill", 0xe870}, // credit_card
    {u"delete.right.fill", 0xe14a}, // backspace
    {u"doc.fill", 0xe873}, // description
    {u"doc.on.doc", 0xe14d}, // content_copy
    {u"doc.richtext.fill", 0xe415}, // picture_as_pdf
    {u"drop.triangle.fill", 0xe002}, // warning
    {u"envelope", 0xe0be}, // email
    {u"envelope.open", 0xe151}, // drafts
    {u"eraser.line.dashed", 0xf0ff}, // cleaning_services
    {u"exclamationmark.circle.fill", 0xe000}, // error
    {u"exclamationmark.triangle", 0xe002}, // warning
    {u"exclamationmark.triangle.fill", 0xe002}, // warning
    {u"faceid", 0xe87c}, // face
    {u"film.fill", 0xe02c}, // movie
    {u"folder.badge.questionmark", 0xe2c7}, // folder
    {u"homekit", 0xe88a}, // home
    {u"key.fill", 0xe73c}, // key
    {u"light.beacon.max.fill", 0xe1eb}, // emergency
    {u"line.3.horizontal.decrease.circle", 0xe152}, // filter_list
    {u"list.bullet.circle", 0xe241}, // format_list_bulleted
    {u"list.bullet.circle.fill", 0xe241}, // format_list_bulleted
    {u"livephoto", 0xe9c1}, // motion_photos_on
    {u"magnifyingglass", 0xe8b6}, // search
    {u"mappin.and.ellipse", 0xe55e}, // pin_drop
    {u"message", 0xe0cb}, // chat_bubble_outline
    {u"minus", 0xe15b}, // remove
    {u"movieclapper.fill", 0xe404}, // movie_creation
    {u"music.quarternote.3", 0xe405}, // music_note
    {u"network.slash", 0xe648}, // wifi_off
    {u"paperplane", 0xe163}, // send
    {u"paperplane.circle.fill", 0xe163}, // send
    {u"paperplane.fill", 0xe163}, // send
    {u"party.popper.fill", 0xea65}, // celebration
    {u"pc", 0xe30a}, // computer
    {u"pencil", 0xe3c9}, // edit
    {u"person", 0xe7fd}, // person
    {u"person.fill", 0xe7fd}, // person
    {u"phone", 0xe0b0}, // call
    {u"phone.arrow.up.right", 0xe61c}, // phone_forwarded
    {u"photo.fill", 0xe3f4}, // image
    {u"photo.on.rectangle.angled", 0xe413}, // photo_library
    {u"plus", 0xe145}, // add
    {u"questionmark.video", 0xe04c}, // videocam_off
    {u"rectangle.3.group", 0xe871}, // dashboard
    {u"rectangle.fill.on.rectangle.angled.fill", 0xe41b}, // slideshow
    {u"scroll.fill", 0xef42}, // article
    {u"shippingbox", 0xe1a1}, // inventory_2
    {u"shippingbox.fill", 0xe1a1}, // inventory_2
    {u"square.and.arrow.up", 0xe6b8}, // ios_share
    {u"square.and.pencil", 0xe745}, // edit_note
    {u"star", 0xe83a}, // star_border
    {u"star.circle", 0xe83a}, // star_border
    {u"star.circle.fill", 0xe8d0}, // stars
    {u"star.fill", 0xe838}, // star
    {u"stethoscope", 0xf109}, // medical_services
    {u"tablecells.fill", 0xe265}, // table_chart
    {u"text.alignleft", 0xe236}, // format_align_left
    {u"trash", 0xe872}, // delete
    {u"tray", 0xe156}, // inbox
    {u"tray.fill", 0xe156}, // inbox
    {u"waveform.path.ecg", 0xeaa2}, // monitor_heart
    {u"waveform.path.ecg.rectangle", 0xeaa2}, // monitor_heart
    {u"xmark", 0xe5cd}, // close
    {u"xmark.circle", 0xe888}, // highlight_off
    {u"xmark.circle.fill", 0xe5c9}, // cancel
};

// Runs at compile time for the static_assert below, so a row added in the wrong place stops the
// build instead of making lookups miss.
constexpr bool sortedByName()
{
    for (size_t i = 1; i < std::size(kGlyphs); ++i) {
        // Strictly less, so a duplicate name fails as well as a misplaced one. The order is by
        // code unit and a prefix comes first: "arrow.up" stands before "arrow.up.trash".
        if (!(kGlyphs[i - 1].name < kGlyphs[i].name))
            return false;
    }
    return true;
}
static_assert(sortedByName(), "glyph table must be sorted by name");

// Matching is exact and case-sensitive. The pointer returned is into the constant table, so it
// never dangles; it is null when there is no row.
const Glyph *findGlyph(QStringView text)
{
    // Wraps the caller's characters without copying. The size is passed because a QStringView need
    // not end in a null character.
    const std::u16string_view name(text.utf16(), size_t(text.size()));
    const auto it = std::lower_bound(std::begin(kGlyphs), std::end(kGlyphs), name,
        [](const Glyph &g, std::u16string_view n) { return g.name < n; });
    // lower_bound gives the first row not less than the name, which may be a different name:
    // "arrow.u" lands on "arrow.up" and is rejected by the comparison. The end test must come
    // first, since a name sorting after every row has no row to read.
    return it != std::end(kGlyphs) && it->name == name ? it : nullptr;
}

} // namespace

SymbolGlyphs::SymbolGlyphs(QObject *parent)
    : QObject(parent)
{ }

QString SymbolGlyphs::fontFamily()
{
    // The static initialiser runs once, and its result is kept even on failure, so a font that did
    // not load is not tried again.
    static const QString family = [] {
        const QString path = QStringLiteral(":/mivora.chat.sdk/fonts/MaterialIcons-Regular.ttf");
        const int id = QFontDatabase::addApplicationFont(path);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        // A failed load gives an id without families. The fixed name is then returned, so callers
        // still get a non-empty family.
        if (families.isEmpty()) {
            qCWarning(lcCore) << "could not load the icon font" << path;
            return QStringLiteral("Material Icons");
        }
        return families.first();
    }();
    return family;
}

// The null character can stand for "no glyph" because no row has code 0. Unlike glyph(), a miss
// here is silent.
QChar SymbolGlyphs::glyphFor(QStringView name)
{
    const Glyph *g = findGlyph(name);
    return g ? QChar(g->code) : QChar();
}

QString SymbolGlyphs::glyph(const QString &name) const
{
    if (const Glyph *g = findGlyph(name))
        return QString(QChar(g->code));
    // The lock guards the set of reported names, which all instances share. It is taken only after
    // a miss, so successful lookups never wait for it.
    static std::mutex mutex;
    static QSet<QString> reported;
    std::lock_guard lock(mutex);
    if (!reported.contains(name)) {
        reported.insert(name);
        qCWarning(lcCore).nospace() << "no glyph for the symbol name " << name << "; it draws nothing";
    }
    return {};
}

bool SymbolGlyphs::isMapped(QStringView name)
{
    return findGlyph(name) != nullptr;
}

// Copies the names in table order, which is what makes the list sorted.
QStringList SymbolGlyphs::mappedNames()
{
    QStringList names;
    names.reserve(qsizetype(std::size(kGlyphs)));
    for (const Glyph &g : kGlyphs)
        names.append(QString::fromUtf16(g.name.data(), qsizetype(g.name.size())));
    return names;
}

// Measures the outline with its baseline origin at (0, 0), finds the centre of its ink after
// turning, and returns the opposite offset in the item's own unturned coordinates. With no
// rotation and no glyph turn, ink centred at (12, -12) gives the origin (-12, 12).
QPointF SymbolGlyphs::inkCentredOrigin(const QString &name, qreal pixelSize, qreal rotation) const
{
    const QChar glyph = glyphFor(name);
    if (glyph.isNull() || pixelSize <= 0)
        return {};
    QFont font(fontFamily());
    // A pixel size must be a positive integer, so 0.3, which rounds to 0, is raised to 1.
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    QPainterPath path;
    path.addText(0, 0, font, QString(glyph));
    QTransform turn;
    // The ink is turned by both angles, but the origin only by the item's rotation, hence the
    // separate itemTurn below.
    turn.rotate(rotation + glyphTurn(name));
    // The path is turned before its box is taken, because the centre of a turned shape's box is in
    // general not the turned centre of the original box.
    const QPointF centre = turn.map(path).boundingRect().center();
    // The origin o, turned about the item's centre, puts the ink's centre at
    // itemTurn(o) + centre; that is the item's centre for o = -itemTurn⁻¹(centre).
    QTransform itemTurn;
    itemTurn.rotate(rotation);
    return -itemTurn.inverted().map(centre);
}

// The prefix covers the plain, filled and circled planes in the table. The isMapped() test keeps
// the turn at 0 for a name that merely starts the same way but has no glyph.
qreal SymbolGlyphs::glyphTurn(const QString &name)
{
    return name.startsWith(u"paperplane") && isMapped(name) ? -45 : 0;
}

QString SymbolGlyphs::symbolForFileUrl(const QUrl &url) const
{
    return SFSymbol::symbolForFileUrl(url).rawValue();
}

QString SymbolGlyphs::findSymbol(const QString &text) const
{
    // The match comes from the symbol catalogue, not from the glyph table, so the name returned
    // may still have no glyph here. Empty text finds nothing and gives an empty string.
    const auto symbol = SFSymbol::findSymbol(text);
    return symbol ? symbol->rawValue() : QString();
}

} // namespace mivora

#include "moc_SymbolGlyphs.cpp"
