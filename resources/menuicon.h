#pragma once

namespace quadrivo {

// The menu pictures, 16x16. The number of each is its place among the pictures the asset
// generator draws and the name of its resource (":/icons/<number>.png"), so this order is the
// order of those files.
enum class MenuIcon : int {
    None = -1,   // an action without a picture
    Cut,
    Copy,
    Paste,
    Cascade,
    MinimizeAll,
    Exit,
    New,
    Open,
    Save,
    Close,
    About,
    SaveAs,
    LoadTileSet,
    ExportBitmap,
    DetectCollision,
    TileHorizontally,
    TileVertically,
    CascadeStaircase,
    Arrange,
    Help,
};

constexpr int kMenuIconCount = int(MenuIcon::Help) + 1;

} // namespace quadrivo
