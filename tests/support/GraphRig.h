#pragma once
// A graph canvas for drawing tests: the display description, an offscreen
// image of the given client size installed as the graph canvas, and the
// graphics initialised as the graph window does on its first show.

#include "ui/Displ.h"
#include "ui/GrD.h"

#include <QImage>

#include <memory>
#include <string>

class GraphRig {
  public:
    GraphRig(int width, int height);
    ~GraphRig();
    GraphRig(const GraphRig&) = delete;
    GraphRig& operator=(const GraphRig&) = delete;

    TCanvas& Canvas() { return *canvas_; }
    const QImage& Image() { return canvas_->Image(); }
    // Colour (0x00BBGGRR) of a client pixel.
    TColor At(int x, int y);
    // Writes the image as <build>/pictures/<name>.png; the path, or empty on
    // failure.
    std::string Save(const std::string& name);

  private:
    std::unique_ptr<TCanvas> canvas_;
    TDispl* ownDispl_ = nullptr;
};
