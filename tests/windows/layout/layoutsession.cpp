/*
 * Drives one running program for the layout tests. A Session starts the program fixture in its
 * constructor, and its load, new and open helpers call the frame's own handlers after planning the
 * dialog's answer with the watcher. The free functions then act on a window through real mouse
 * clicks, or read back its text, its pixels and the files on disk.
 */
#include "layoutsession.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include "platform/imagecontrol.h"

namespace layouttest {

Session::Session()
    : mDir(QDir::tempPath() + QStringLiteral("/quadrivo janela ção-XXXXXX"))
    , mStartFolder(QDir::currentPath())
{
    // mStartFolder is already taken by the initialiser list, before the current folder moves into
    // the temporary tree.
    mFixture.start();
    principal().show();
    if (!QTest::qWaitForWindowExposed(&principal()))
        qWarning("the frame was not exposed");
    QDir::setCurrent(currentFolder());
}

Session::~Session()
{
    // The destructor body runs before the members go, so the process has left the temporary tree
    // when mDir removes it.
    QDir::setCurrent(mStartFolder);
}

bool Session::isValid()
{
    return mDir.isValid() && mFixture.isValid() && mFixture.program().Principal;
}

QString Session::folder(const QString &name) const
{
    const QString path = mDir.path() + u'/' + name + u'/';
    QDir().mkpath(path);
    return path;
}

QString Session::loadTileSet(const QString &name, int seed, int last)
{
    const QString setFolder = programFolder() + QStringLiteral("Tiles/") + name + u'/';
    const QString marker = testsupport::makeTileSet(setFolder, 0, last, seed);
    // Boxes may remain from earlier steps, so only a box added by this load counts as a failure.
    const qsizetype boxes = mWatcher.boxes().size();
    mWatcher.planFileName(marker);
    principal().Carregarde1Click();
    if (mWatcher.boxes().size() != boxes || principal().tileSetFolder() != setFolder)
        return QString();
    return setFolder;
}

TMDIChild *Session::novo()
{
    principal().FileNew1Execute();
    return newest();
}

TMDIChild *Session::abrir(const QString &path)
{
    // The answer must be planned before the handler runs, because the dialog opens inside that
    // call.
    mWatcher.planFileName(path);
    principal().FileOpen1Execute();
    return newest();
}

TMDIChild *Session::newest()
{
    const QList<TMDIChild *> windows = principal().layoutWindows();
    return windows.isEmpty() ? nullptr : windows.last();
}

void selectTile(TPrincipal &frame, int tile)
{
    // Ten slots to a page: tile 34 is page 3, slot 4.
    frame.SB1->setValue(tile / 10);
    QTest::mouseClick(frame.SL[tile % 10], Qt::LeftButton);
}

void clickCell(TMDIChild *window, int cell)
{
    // Cells count from 1, RS from 0.
    QTest::mouseClick(window->RS[cell - 1], Qt::LeftButton, {}, QPoint(40, 40));
}

bool ticked(TMDIChild *window, int timeoutMs)
{
    // The guard turns null if the window is destroyed while waiting; the wait then ends at once
    // and the result is false, as on a timeout.
    QPointer<TMDIChild> guard(window);
    return QTest::qWaitFor([&] { return !guard || !guard->Timer1.isActive(); }, timeoutMs) && guard;
}

QStringList shownLines(const TMDIChild *window)
{
    QStringList lines = window->Memo1->toPlainText().split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList placeholderLines()
{
    QStringList lines;
    // Only the inner %1 is replaced, so the outer percent signs stay: k = 3 gives "%3:-address%".
    for (int k = 1; k <= 12; ++k)
        lines << QStringLiteral("%%1:-address%").arg(k);
    for (int k = 1; k <= 12; ++k)
        lines << QStringLiteral("%%1-nm%").arg(k);
    return lines;
}

QStringList layoutLines(const QString &folder, const QList<int> &tiles)
{
    QStringList lines;
    for (int tile : tiles)
        lines << folder + QString::number(tile) + QStringLiteral(".bmp");
    for (int tile : tiles)
        lines << QString::number(tile);
    return lines;
}

QList<int> sameTile(int tile)
{
    return QList<int>(12, tile);
}

QColor cellColour(TMDIChild *window, int cell, QPoint at)
{
    return window->RS[cell - 1]->grab().toImage().pixelColor(at);
}

bool cellIsEmpty(const TMDIChild *window, int cell)
{
    const quadrivo::ImageControl *control = window->RS[cell - 1];
    if (!control->picture().isEmpty())
        return false;
    // Nothing painted: the cell shows the window's background colour throughout.
    const QImage shown = const_cast<quadrivo::ImageControl *>(control)->grab().toImage();
    const QColor background = window->palette().color(QPalette::Window);
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixelColor(x, y).rgb() != background.rgb())
                return false;
    return true;
}

QByteArray layoutBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines)
        bytes += QFile::encodeName(line) + "\r\n";
    return bytes;
}

bool writeLayoutFile(const QString &path, const QStringList &lines)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(layoutBytes(lines)) >= 0;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A marker text instead of empty bytes, so an unreadable file is not mistaken for an empty
    // one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace layouttest
