#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "support/modalwatcher.h"
#include "support/programfixture.h"
#include "windows/layout/tmdichild.h"
#include "windows/main/tprincipal.h"

namespace layouttest {

// One started program on a temporary program folder, its frame shown, the watcher answering its
// boxes and dialogs, and a current folder of its own (the folder bare names resolve in).
class Session
{
public:
    Session();
    ~Session();

    bool isValid();

    Program &program() { return mFixture.program(); }
    quadrivo::ProgramState &state() { return mFixture.program().state; }
    TPrincipal &principal() { return mFixture.principal(); }
    testsupport::ModalWatcher &watcher() { return mWatcher; }
    QString programFolder() const { return mFixture.folder(); }

    // A folder of the temporary tree, made on first use; ends with '/'.
    QString folder(const QString &name) const;
    // The folder the session made current at its start.
    QString currentFolder() const { return folder(QStringLiteral("pasta atual ç")); }

    // Writes a tile set of tiles 0..last into a folder under the program's Tiles and loads it
    // through the real dialog. Returns the set's folder, or an empty text when the load failed.
    QString loadTileSet(const QString &name, int seed = 0, int last = 40);

    // Novo from the frame; returns the window it opened.
    TMDIChild *novo();
    // Abrir from the frame with `path` typed into its dialog; returns the newest window.
    TMDIChild *abrir(const QString &path);
    // The layout window most recently added to the frame.
    TMDIChild *newest();

private:
    QTemporaryDir mDir;
    testsupport::ProgramFixture mFixture;
    testsupport::ModalWatcher mWatcher;
    QString mStartFolder;
};

// Selects a tile through the palette, as the user does: the page on the scroll bar, then a slot.
void selectTile(TPrincipal &frame, int tile);
void clickCell(TMDIChild *window, int cell);

// True once the window's timer has had its first (and only) tick.
bool ticked(TMDIChild *window, int timeoutMs = 5000);

// The lines of the code view, as the user sees them (no empty line after a final line end).
QStringList shownLines(const TMDIChild *window);

QStringList placeholderLines();
// Lines 1..12 folder + "<tile>.bmp", lines 13..24 the tiles.
QStringList layoutLines(const QString &folder, const QList<int> &tiles);
QList<int> sameTile(int tile);

// The colour the cell shows at a point of its control (grabbed from the screen).
QColor cellColour(TMDIChild *window, int cell, QPoint at = QPoint(0, 0));
bool cellIsEmpty(const TMDIChild *window, int cell);

// Writes `lines` joined by CR LF with a final CR LF.
bool writeLayoutFile(const QString &path, const QStringList &lines);
QByteArray readFile(const QString &path);
QByteArray layoutBytes(const QStringList &lines);

} // namespace layouttest
