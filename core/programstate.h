#pragma once

#include <QString>
#include <QtGlobal>

namespace quadrivo {

// The caption of the frame, of every error and information box, and of the task-bar entry.
inline QString applicationTitle() { return QStringLiteral("Quadrivo 1.1 KT"); }

// How the next layout window fills its cells at its first timer tick.
enum : qint32 { Fresh = 0, FromText = 1 };

// The values every window shares for the whole run. One instance is made by main() and handed
// to the windows; nothing is stored between runs, so every run starts from zero.
struct ProgramState
{
    qint32 SelectedSlot = 0;   // palette slot 0..9 last clicked
    qint32 SelectedTile = 0;   // tile number a cell click places
    qint32 LayoutSource = Fresh;
    qint32 CellsLoaded = 0;    // 1 once some layout window did its first-tick fill
    qint32 ExportCount = 0;    // last number handed to a bitmap export
};

} // namespace quadrivo
