// Frame times of the shimmering loading placeholders: a screen of rows under one
// shimmer and the same rows drawn plainly. Prints "figure: value" lines; the
// last one is shimmer_p95_ms.

#include "support/FrameTiming.h"

#include <QGuiApplication>

using namespace mivora::bench;

namespace {

QByteArray rows(bool shimmering)
{
    return QByteArray(R"(
        import QtQuick
        import MivoraChat
        Item {
            Shimmer {
                anchors.fill: parent
                active: )")
        + (shimmering ? "true" : "false") + R"(
                Column {
                    spacing: 12
                    padding: 16
                    Repeater {
                        model: 12
                        Row {
                            spacing: 12
                            Rectangle { width: 44; height: 44; radius: 22; color: "#8e8e93" }
                            Column {
                                spacing: 8
                                Rectangle { width: 220; height: 14; radius: 4; color: "#8e8e93" }
                                Rectangle { width: 140; height: 12; radius: 4; color: "#8e8e93" }
                            }
                        }
                    }
                }
            }
        }
    )";
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QSize size(390, 844);
    printFrameStats("plain", measureFrames(rows(false), size, 300));
    printFrameStats("shimmer", measureFrames(rows(true), size, 300));
    return 0;
}
