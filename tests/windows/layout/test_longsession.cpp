// One long session in one process: 500 layout windows opened and closed, 5,000 cell clicks,
// 200 exports and 50 collision layouts, in ten equal rounds. Whatever a window, an export or a
// derived layout keeps must go when the window goes: the heap in use after the last round stays
// within a few MB of the heap in use after the first one.
//
// The heap figure is glibc's mallinfo2().uordblks, the bytes handed out by malloc and not yet
// freed, read after the closed windows' deferred deletions have run. It counts what the program
// holds, unlike the resident size, which keeps pages malloc has not returned to the system. In
// the sanitizer build the allocator is the sanitizer's own and the figure is skipped: there the
// leak check at exit is what counts. The decoded pictures the program shares between its windows
// are held by a cache of bounded size; it fills as the rounds touch other tiles, so what it holds
// is left out of the figure (its bound is tested with the cache). So is Qt's pixmap cache, where
// the style keeps the drawings of window frames and buttons up to its own limit: it is emptied
// before each figure. What is left grows by about 40 KB a round of 50 windows.
#include "layoutsession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPixmapCache>
#include <QTest>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__)
#define QUADRIVO_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUADRIVO_OWN_ALLOCATOR 1
#endif
#endif

using namespace layouttest;

namespace {

constexpr int kRounds = 10;
constexpr int kWindowsPerRound = 50;      // 500 windows
constexpr int kClicksPerWindow = 10;      // 5,000 clicks
constexpr int kExportsPerRound = 20;      // 200 exports
constexpr int kCollisionsPerRound = 5;    // 50 collision layouts
constexpr int kWindowsOpenAtOnce = 10;
// What the heap may grow between the first and the last round: allocator slack and Qt's
// bounded caches, far below what one leaked window (its twelve 128 by 128 cells, 768 KB) or a
// leaked export canvas (768 KB) per round would add up to over nine rounds.
[[maybe_unused]] constexpr qint64 kHeapSlack = 4 * 1024 * 1024;   // not read in a sanitizer build

qint64 heapInUse(Session &s)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QPixmapCache::clear();
    return qint64(mallinfo2().uordblks) - s.program().pictures.bytesHeld();
}

void closeAll(Session &s)
{
    for (TMDIChild *window : s.principal().layoutWindows())
        window->FileCloseItemClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void removeExports(const QString &folder)
{
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.bmp")}, QDir::Files);
    for (const QString &name : names)
        QFile::remove(folder + name);
}

} // namespace

class TestLongSession : public QObject
{
    Q_OBJECT

private slots:
    void manyWindowsClicksExportsAndCollisions();
};

void TestLongSession::manyWindowsClicksExportsAndCollisions()
{
    Session s;
    QVERIFY(s.isValid());
    const QString set = s.loadTileSet(QStringLiteral("conjunto"), 0, 40);
    QVERIFY(!set.isEmpty());
    const QString collide = s.programFolder() + QStringLiteral("Collide/colisão/");
    testsupport::makeTileSet(collide, 0, 40, 2, QStringLiteral("def.Q8C"));
    const QString derivedPath = s.programFolder() + QStringLiteral("Temp/TMP1.Q8K");

    int windows = 0, clicks = 0, exports = 0, collisions = 0;
    qint64 afterFirstRound = 0;
    for (int round = 0; round < kRounds; ++round) {
        for (int batch = 0; batch < kWindowsPerRound / kWindowsOpenAtOnce; ++batch) {
            QList<TMDIChild *> open;
            for (int i = 0; i < kWindowsOpenAtOnce; ++i)
                open.append(s.novo());
            windows += kWindowsOpenAtOnce;
            for (TMDIChild *w : open)
                QVERIFY(ticked(w));

            for (int i = 0; i < kWindowsOpenAtOnce; ++i) {
                TMDIChild *w = open.at(i);
                const int tile = (windows + i * 7) % 41;
                selectTile(s.principal(), tile);
                for (int c = 0; c < kClicksPerWindow; ++c)
                    clickCell(w, 1 + (c + i) % 12);
                clicks += kClicksPerWindow;
                QCOMPARE(w->text().number(1 + i % 12), QByteArray::number(tile));
            }

            // Every window of the first four batches exports once: 20 a round.
            if (batch < kExportsPerRound / kWindowsOpenAtOnce * 2) {
                for (int i = 0; i < kWindowsOpenAtOnce; i += 2) {
                    const qsizetype boxes = s.watcher().boxes().size();
                    open.at(i)->ExportarBitmap1Click();
                    ++exports;
                    QCOMPARE(s.watcher().boxes().size(), boxes + 1);
                    QVERIFY2(s.watcher().boxes().last().text.startsWith(QStringLiteral("Arquivo salvo como: ")),
                             qPrintable(s.watcher().boxes().last().text));
                }
            }
            if (batch < kCollisionsPerRound) {
                s.watcher().planFileName(collide + QStringLiteral("def.Q8C"));
                open.first()->DetectarColisoaPartirdePrDefinio1Click();
                TMDIChild *derived = s.newest();
                QVERIFY(derived && !open.contains(derived));
                QVERIFY(ticked(derived));
                QCOMPARE(derived->windowTitle(), derivedPath);
                ++collisions;
                // The dialog made the collision set's folder current; exports go back to ours.
                QVERIFY(QDir::setCurrent(s.currentFolder()));
            }
            closeAll(s);
            QVERIFY(s.principal().layoutWindows().isEmpty());
        }
        s.watcher().clear();
        removeExports(s.currentFolder());
        if (round == 0)
            afterFirstRound = heapInUse(s);
#ifndef QUADRIVO_OWN_ALLOCATOR
        qInfo("heap in use after round %d: %lld bytes", round + 1, heapInUse(s));
#endif
    }
    QCOMPARE(windows, 500);
    QCOMPARE(clicks, 5000);
    QCOMPARE(exports, 200);
    QCOMPARE(collisions, 50);
    QCOMPARE(s.state().ExportCount, 200);

#ifdef QUADRIVO_OWN_ALLOCATOR
    Q_UNUSED(afterFirstRound);
    qInfo("sanitizer build: heap figure skipped, the leak check at exit counts");
#else
    const qint64 atEnd = heapInUse(s);
    qInfo("heap in use after the first round: %lld bytes, after the last: %lld bytes (%+lld)",
          afterFirstRound, atEnd, atEnd - afterFirstRound);
    QVERIFY2(atEnd - afterFirstRound <= kHeapSlack,
             qPrintable(QStringLiteral("the heap grew by %1 bytes over %2 rounds")
                            .arg(atEnd - afterFirstRound).arg(kRounds - 1)));
#endif
}

QTEST_MAIN(TestLongSession)
#include "test_longsession.moc"
