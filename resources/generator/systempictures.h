#pragma once

#include <QImage>

namespace quadrivo::art {

// 64x64 RGB32: what a palette slot shows while no tile set is loaded.
QImage emptySlot();

// 512x120 RGB32: the banner of the about box.
QImage aboutBanner();

} // namespace quadrivo::art
