import QtQuick
import MivoraChat

// A header for a channel list's screen: a page of a navigation stack that gives
// the bar its centred item (`barCentre`) for `title`. Its children are the page's
// content. Subtypes choose what the centre shows; DefaultChannelListHeaderModifier
// shows the title in the library's style.
Item {
    property string title
    property Component barCentre
}
