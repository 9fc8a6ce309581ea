// Files handed to the frame (its command line, a drop, a later start), offscreen: which drops are
// taken, and that handed files load and open as Carregar de and Abrir do, each window filled.
// The same on a real X server: tests/e2e/handed_files.sh, drop_files.sh and one_editor.sh.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include "core/layouttext.h"
#include "framedriver.h"
#include "support/bmpfixtures.h"
#include "windows/layout/tmdichild.h"

using namespace quadrivo;
using namespace testsupport;

namespace {

// A layout whose 12 cells are tiles first .. first + 11 of the set in `folder`.
QString writeLayout(const QString &path, const QString &folder, int first)
{
    QByteArray text;
    for (int k = 0; k < kCellCount; ++k)
        text += QFile::encodeName(folder) + QByteArray::number(first + k) + ".bmp\r\n";
    for (int k = 0; k < kCellCount; ++k)
        text += QByteArray::number(first + k) + "\r\n";
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return QString();
    return path;
}

QColor cellColour(const TMDIChild &window, int k)
{
    const QImage &image = window.RS[k - 1]->picture().image;
    return image.isNull() ? QColor() : image.pixelColor(0, 0);
}

} // namespace

class TestOpenHanded : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        mStartFolder = QDir::currentPath();
        mWatcher = std::make_unique<ModalWatcher>();
        mFixture = std::make_unique<ProgramFixture>();
        QVERIFY(mFixture->isValid());
        mFixture->start();
        frame().show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame()));
    }
    void cleanup()
    {
        mFixture.reset();
        mWatcher.reset();
        QDir::setCurrent(mStartFolder);
    }

    void dropsTaken_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<bool>("taken");
        const auto file = [](const char *path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); };
        QTest::newRow("a layout") << QList<QUrl>{file("/m/castelo.Q8K")} << true;
        QTest::newRow("markers, lower case") << QList<QUrl>{file("/t/a.q8s"), file("/c/b.q8c")} << true;
        QTest::newRow("a missing layout: its box comes when it opens") << QList<QUrl>{file("/nada/x.Q8K")} << true;
        QTest::newRow("a layout and a text file") << QList<QUrl>{file("/m/a.Q8K"), file("/m/notas.txt")} << false;
        QTest::newRow("a picture") << QList<QUrl>{file("/t/0.bmp")} << false;
        QTest::newRow("a remote layout") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/a.Q8K"))} << false;
        QTest::newRow("no address") << QList<QUrl>() << false;
    }
    void dropsTaken()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(bool, taken);
        QMimeData data;
        if (urls.isEmpty())
            data.setText(QStringLiteral("/m/castelo.Q8K"));   // a text, even one naming a layout
        else
            data.setUrls(urls);
        QCOMPARE(!TPrincipal::droppableFiles(&data).isEmpty(), taken);

        // The frame's answer is the pointer's: an accepted or an ignored drag, no box.
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        enter.setAccepted(false);
        QCoreApplication::sendEvent(&frame(), &enter);
        QCOMPARE(enter.isAccepted(), taken);
        QVERIFY(mWatcher->boxes().isEmpty());
    }

    // Two layouts handed with a marker between them: the set loads first, then each layout opens
    // in its window and fills, though one window's first tick would otherwise leave the other
    // empty; the folder of the last is the current one, as after Abrir.
    void markersFirstThenEachLayoutFilled()
    {
        const QString set = mFixture->folder() + QString::fromUtf8("Tiles/conjunto é/");
        const QString marker = makeTileSet(set);
        const QString maps = mFixture->folder() + QString::fromUtf8("mapas ç/");
        QVERIFY(QDir().mkpath(maps));
        const QString a = writeLayout(maps + QStringLiteral("a.Q8K"), set, 10);
        const QString b = writeLayout(maps + QStringLiteral("b.Q8K"), set, 30);
        QVERIFY(!a.isEmpty() && !b.isEmpty());

        frame().openHandedFiles({a, marker, b});
        QTRY_COMPARE(frame().layoutWindows().size(), 2);
        const QList<TMDIChild *> windows = frame().layoutWindows();
        QCOMPARE(windows[0]->windowTitle(), a);
        QCOMPARE(windows[1]->windowTitle(), b);
        QTRY_COMPARE(cellColour(*windows[1], 12), tileColour(41));
        QCOMPARE(cellColour(*windows[0], 1), tileColour(10));
        QCOMPARE(frame().tileSetFolder(), set);
        QVERIFY(frame().FileNew1->isEnabled());
        QCOMPARE(QDir::currentPath() + u'/', maps);
        QCOMPARE(frame().OpenDialog.fileName(), b);
        QVERIFY(mWatcher->boxes().isEmpty());
    }

    // Before any tile set, a handed layout shows its pictures, a click places nothing (no path
    // built from "<Não-Carregado>", no box), and its Novo and Abrir wait for a set as the
    // frame's do.
    void layoutBeforeAnyTileSet()
    {
        const QString set = mFixture->folder() + QStringLiteral("Tiles/s/");
        makeTileSet(set);
        const QString a = writeLayout(mFixture->folder() + QStringLiteral("a.Q8K"), set, 0);
        frame().openHandedFiles({a});
        QTRY_COMPARE(frame().layoutWindows().size(), 1);
        TMDIChild &window = *frame().layoutWindows().constFirst();
        QTRY_COMPARE(cellColour(window, 3), tileColour(2));
        const QByteArray before = window.text().toDisplayText().toUtf8();

        mFixture->program().state.SelectedTile = 7;
        window.RSClick(3);
        QCOMPARE(cellColour(window, 3), tileColour(2));
        QCOMPARE(window.text().toDisplayText().toUtf8(), before);
        QVERIFY(mWatcher->boxes().isEmpty());
        QVERIFY(!window.FileNewItem->isEnabled());
        QVERIFY(!window.FileOpenItem->isEnabled());

        loadTileSet(frame(), *mWatcher, set + QStringLiteral("set.Q8S"));
        QTRY_VERIFY(window.FileNewItem->isEnabled());
        QVERIFY(window.FileOpenItem->isEnabled());
        window.RSClick(3);
        QCOMPARE(cellColour(window, 3), tileColour(7));
    }

private:
    TPrincipal &frame() { return mFixture->principal(); }

    QString mStartFolder;
    std::unique_ptr<ModalWatcher> mWatcher;
    std::unique_ptr<ProgramFixture> mFixture;
};

QTEST_MAIN(TestOpenHanded)
#include "test_openhanded.moc"
