/*
 * Sets up an offscreen graph canvas for drawing tests and clears the global pointers it installed
 * when destroyed. At reads pixels back, and Save writes the image as PNG.
 */
#include "support/GraphRig.h"

#include "support/UiApp.h"

#include <QDir>

GraphRig::GraphRig(int width, int height) {
    UiApp();
    // A TDispl is made only when none exists, and only that one is deleted by the destructor.
    if (!DisplObj)
        DisplObj = ownDispl_ = new TDispl;
    if (!TraceScreenX)
        AllocGraphXBuffer();
    BackgroundColor = clWhite;
    canvas_ = std::make_unique<TCanvas>(width, height);
    GraphCanvas = canvas_.get();
    ClientWidth = static_cast<int16_t>(width);
    ClientHeight = static_cast<int16_t>(height);
    InitGraphics();
    SelectArea(0);
    ClearArea();
}

GraphRig::~GraphRig() {
    GraphCanvas = nullptr;
    if (ownDispl_) {
        delete ownDispl_;
        DisplObj = nullptr;
    }
}

TColor GraphRig::At(int x, int y) {
    const QRgb c = canvas_->Image().pixel(x, y);
    // Packs the pixel as red | green<<8 | blue<<16, so pure red reads back as 0x0000FF.
    return static_cast<TColor>(qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16));
}

std::string GraphRig::Save(const std::string& name) {
    const QString dir = QStringLiteral(SELVIK_PICTURE_DIR);
    if (!QDir().mkpath(dir))
        return {};
    const QString path = dir + "/" + QString::fromStdString(name) + ".png";
    return canvas_->Image().save(path, "PNG") ? path.toStdString() : std::string();
}
