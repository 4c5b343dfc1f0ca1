// The wrapping layouts and blurred materials: 1,000 items of random sizes in
// FlowLayout, VFlowStack and Qt's own Flow positioner (the reference): how
// many placements creating them takes, and the time of one placement after a
// width change (median of 50); then frame times of 50 material rows
// scrolling over a backdrop, beside the same rows with flat tints. Prints
// "figure: value" lines; the last one is flow_relayout_1000_ms. Run under
// xvfb-run.

#include "BenchSupport.h"
#include "support/FrameTiming.h"
#include "ui/ChildrenLayout.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace mivora::bench;

namespace {

// Sizes between 20 and 120 by 20 and 50, the same for every layout.
QVariantList randomSizes(int count)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> width(20, 120), height(20, 50);
    QVariantList sizes;
    for (int i = 0; i < count; ++i)
        sizes.append(QSizeF(width(random), height(random)));
    return sizes;
}

struct Relayout
{
    int creationLayouts = 0;
    double medianMs = 0;
};

// `layout` is a QML type taking the sizes as `model`; its delegates are plain rectangles.
Relayout measure(QQmlEngine &engine, const QByteArray &layout, const QVariantList &sizes)
{
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        import MivoraChat
        Item {
            property var sizes
            property alias layout: layout
            )"
            + layout + R"( {
                id: layout
                width: 390
                Repeater {
                    model: sizes
                    Rectangle { width: modelData.width; height: modelData.height; color: "#8e8e93" }
                }
            }
        })",
        QUrl(QStringLiteral("qrc:/bench/relayout.qml")));
    QQuickWindow window;
    window.resize(390, 844);
    std::unique_ptr<QObject> object(component.createWithInitialProperties({{"sizes", sizes}}));
    if (!object) {
        std::fprintf(stderr, "relayout: %s\n", qPrintable(component.errorString()));
        return {};
    }
    auto *root = qobject_cast<QQuickItem *>(object.get());
    root->setParentItem(window.contentItem());
    auto *item = root->property("layout").value<QQuickItem *>();
    window.show();
    // Creating: count the placements until the scene has been drawn twice.
    int frames = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] { ++frames; });
    while (frames < 2)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    Relayout result;
    if (auto *ours = qobject_cast<mivora::ChildrenLayout *>(item))
        result.creationLayouts = ours->layoutCount();

    std::vector<double> times;
    for (int i = 0; i < 50; ++i) {
        item->setWidth(i % 2 ? 390 : 320);
        times.push_back(timeMs([&] { item->ensurePolished(); }));
    }
    result.medianMs = median(times);
    window.hide();
    return result;
}

QByteArray materialRows(bool blurred)
{
    return QByteArray(R"(
        import QtQuick
        import MivoraChat
        Item {
            property alias list: list
            )")
        + (blurred ? "Environment.backdrop: backdrop" : "") + R"(
            Item {
                id: backdrop
                anchors.fill: parent
                PatternBackground {}
                Rectangle { x: 40; y: 100; width: 160; height: 500; radius: 80; color: "#ff3b30" }
                Rectangle { x: 220; y: 300; width: 140; height: 140; radius: 70; color: "#007aff" }
            }
            Flickable {
                id: list
                anchors.fill: parent
                contentHeight: column.height
                Column {
                    id: column
                    width: parent.width
                    spacing: 12
                    Repeater {
                        model: 50
                        Item {
                            width: column.width
                            height: 60
                            Item {
                                x: 20
                                width: parent.width - 40
                                height: parent.height
                                MaterialBackground { blur: 12; radius: 16; fill: "#1a000000" }
                                Text { anchors.centerIn: parent; text: "Material " + index; color: "white" }
                            }
                        }
                    }
                }
            }
        })";
}

void scroll(QQuickItem *root, int frame)
{
    auto *list = root->property("list").value<QQuickItem *>();
    // Down and back up through the rows, 6 px per frame.
    const int range = 3600 - 844;
    const int position = (frame * 6) % (2 * range);
    list->setProperty("contentY", position < range ? position : 2 * range - position);
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(MIVORA_QML_IMPORT_DIR));
    const QVariantList sizes = randomSizes(1000);

    const Relayout reference = measure(engine, "Flow", sizes);
    const Relayout vflow = measure(engine, "VFlowStack", sizes);
    const Relayout flow = measure(engine, "FlowLayout", sizes);

    const QSize size(390, 844);
    printFrameStats("tinted_rows", measureFrames(materialRows(false), size, 300, scroll));
    printFrameStats("material_rows", measureFrames(materialRows(true), size, 300, scroll));
    figure("vflow_create_layouts", vflow.creationLayouts);
    figure("flow_create_layouts", flow.creationLayouts);
    figure("qtflow_relayout_1000_ms", reference.medianMs);
    figure("vflow_relayout_1000_ms", vflow.medianMs);
    figure("flow_relayout_1000_ms", flow.medianMs);
    return 0;
}
