/*
 * Starts the whole program in a fixture for each test and checks its about box: fixed geometry,
 * picture drawing, the error path for a missing or invalid picture, and modal behaviour. A watcher
 * of message boxes is installed before the program starts, so boxes raised during the start are
 * recorded too. The picture file has to be in the fixture's folder before that start. Modal tests
 * cannot go on past the call that shows the box, so a timer inspects and closes it from within.
 * Cleanup tears the program down and waits until no extra top-level window remains.
 */
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

#include "support/toplevelwindows.h"
#include "windows/main/framedriver.h"
#include "support/bmpfixtures.h"
#include "windows/about/taboutbox.h"

using namespace quadrivo;
using namespace testsupport;

namespace {

// False when the file cannot be opened or a write comes up short. An existing file is overwritten,
// which lets a test replace a picture the fixture supplied.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs `show` while a timer waits for `box` to be the modal window of the moment; then `step` is
// called once on every tick (20 ms) with the number of the tick, until it returns false. The box
// is closed by force after two seconds. Returns how many ticks saw the box.
int driveModal(QDialog *box, const std::function<void()> &show, const std::function<bool(int)> &step)
{
    // These locals are captured by reference. That holds because the timer is local too, so no
    // tick can come once this function has returned.
    int ticks = 0;
    bool stepping = true;
    QTimer timer;
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Ticks before the box is up, or while another modal window is in front, are not counted.
        // A result of 0 therefore means the box was never seen as the modal window.
        if (QApplication::activeModalWidget() != box || !box->isVisible())
            return;
        // 100 ticks of 20 ms make the two seconds; tick 101 closes the box, so that show() can
        // return and the test fails on its count instead of hanging.
        if (++ticks > 100) {
            box->done(QDialog::Rejected);
            return;
        }
        // Once step has returned false it is not called again, but ticks go on counting while the
        // box stays open.
        if (stepping)
            stepping = step(ticks);
    });
    timer.start();
    // Blocks while the box is modal; the timer fires from the event loop running inside this call.
    show();
    return ticks;
}

} // namespace

class TestAboutBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout();
    void pictureAtItsNaturalSize();
    void brokenPictureLeavesThePanel_data();
    void brokenPictureLeavesThePanel();
    void sobreShowsTheBoxModally();
    void keysAndButton_data();
    void keysAndButton();

private:
    void start(ProgramFixture::SystemPictures pictures = ProgramFixture::WithSystemPictures,
               const QByteArray &aboutPicture = {});
    // Valid only after start(), which makes the fixture and checks that the box exists.
    TAboutBox &box() { return *mFixture->program().AboutBox; }

    std::unique_ptr<ModalWatcher> mWatcher;
    std::unique_ptr<ProgramFixture> mFixture;
    testsupport::TopLevelWindows mWindows;
};

void TestAboutBox::initTestCase()
{
    // The windows open before the first test are the baseline against which cleanup() looks for
    // leaks.
    mWindows.remember();
}

void TestAboutBox::init()
{
    mWatcher = std::make_unique<ModalWatcher>();
}

void TestAboutBox::cleanup()
{
    // The program goes first, while the watcher is still there. The check below retries, since
    // widgets deleted through the event loop may take a moment to disappear.
    mFixture.reset();
    mWatcher.reset();
    // Everything the test made is gone with it: no window of its own outlives it.
    QTRY_VERIFY2(mWindows.leaked().isEmpty(), qPrintable(mWindows.leaked().join(QStringLiteral(", "))));
}

void TestAboutBox::start(ProgramFixture::SystemPictures pictures, const QByteArray &aboutPicture)
{
    mFixture = std::make_unique<ProgramFixture>(pictures);
    QVERIFY(mFixture->isValid());
    // Written between making the fixture and starting it, because the picture is read during the
    // start. Empty bytes write nothing and leave the folder as the fixture made it.
    if (!aboutPicture.isEmpty())
        QVERIFY(writeFile(mFixture->folder() + QStringLiteral("System/ABOUTFRM.BMP"), aboutPicture));
    mFixture->start();
    QVERIFY(mFixture->program().AboutBox);
}

void TestAboutBox::layout()
{
    start();
    QVERIFY(mWatcher->boxes().isEmpty());
    QVERIFY(!box().isVisible());
    QCOMPARE(box().windowTitle(), QStringLiteral("Sobre o Quadrivo v. 1.1 KT"));
    QCOMPARE(box().size(), QSize(529, 241));
    // Minimum and maximum equal to the size mean that the user cannot resize the box.
    QCOMPARE(box().minimumSize(), QSize(529, 241));
    QCOMPARE(box().maximumSize(), QSize(529, 241));
    QCOMPARE(box().font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(box().font().pixelSize(), 11);
    QCOMPARE(box().palette().color(QPalette::WindowText), QColor(Qt::black));

    QCOMPARE(box().Panel1->geometry(), QRect(7, 8, 516, 124));
    QCOMPARE(box().Image1->parentWidget(), box().Panel1);
    // The picture leaves a margin of 2 pixels on each side of the panel: 2 + 512 + 2 = 516 across
    // and 2 + 120 + 2 = 124 down.
    QCOMPARE(box().Image1->geometry(), QRect(2, 2, 512, 120));
    QVERIFY(!box().Image1->hasScaledContents());
    QCOMPARE(box().Panel1Caption->text(), QStringLiteral("Panel1"));
    QVERIFY(box().Panel1Caption->alignment() & Qt::AlignHCenter);
    QVERIFY(box().Panel1Caption->alignment() & Qt::AlignVCenter);

    // Shown, each label is as large as its text: nothing is cut, and every line fits the box.
    box().show();
    QVERIFY(QTest::qWaitForWindowExposed(&box()));
    const QLabel *labels[] = {box().Label1, box().Label2, box().Label3, box().Label4};
    const int tops[] = {136, 152, 168, 184};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(labels[i]->pos(), QPoint(8, tops[i]));
        QVERIFY(!labels[i]->text().isEmpty());
        QCOMPARE(labels[i]->size(), labels[i]->sizeHint());
        QVERIFY(labels[i]->geometry().right() < 529);
    }
    box().hide();

    QCOMPARE(box().Button1->text(), QStringLiteral("Fechar"));
    QCOMPARE(box().Button1->geometry(), QRect(227, 208, 75, 25));
    QVERIFY(!box().Button1->isDefault());
    QVERIFY(!box().Button1->autoDefault());
    // The only control that takes the focus.
    for (const QWidget *child : box().findChildren<QWidget *>()) {
        if (child != box().Button1)
            QVERIFY2(child->focusPolicy() == Qt::NoFocus, qPrintable(child->objectName()));
    }
}

void TestAboutBox::pictureAtItsNaturalSize()
{
    // Smaller than the control: drawn pixel for pixel from the top-left corner, never stretched.
    start(ProgramFixture::WithSystemPictures, bmp24(100, 50));
    QVERIFY(mWatcher->boxes().isEmpty());
    QCOMPARE(box().Image1->picture().image.size(), QSize(100, 50));

    box().show();
    QVERIFY(QTest::qWaitForWindowExposed(&box()));
    const QImage shown = box().Image1->grab().toImage();
    // The corners of a 100 by 50 picture, whose last column is 99 and last row 49, and one point
    // inside. A shift or a scale would change at least one of them.
    for (const QPoint &p : {QPoint(0, 0), QPoint(37, 11), QPoint(99, 0), QPoint(0, 49), QPoint(99, 49)})
        QCOMPARE(shown.pixelColor(p), fixturePixel(p.x(), p.y()));
    // Where a stretched picture would show its bottom-right pixel, the panel shows.
    const QColor corner = fixturePixel(99, 49);
    QVERIFY(shown.pixelColor(511, 119) != corner);
    // Both points lie outside the picture, so equal colours mean plain background there.
    QCOMPARE(shown.pixelColor(511, 119), shown.pixelColor(300, 100));
    box().hide();
}

void TestAboutBox::brokenPictureLeavesThePanel_data()
{
    QTest::addColumn<QByteArray>("content");   // empty: no file
    QTest::addColumn<QString>("message");       // %1: the picture's path
    QTest::newRow("missing") << QByteArray() << "Cannot open file \"%1\". No such file or directory.";
    // Begins with a bitmap's two signature letters, so the failure has to come from what follows
    // them. Its message has no %1, and the replacement in the test leaves it unchanged.
    QTest::newRow("not a bitmap") << QByteArray("BM but not much else") << "Bitmap image is not valid.";
}

void TestAboutBox::brokenPictureLeavesThePanel()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    // The fixture leaves the picture out, so the "missing" row has no file at all, while the other
    // row gets just the bytes given here.
    start(ProgramFixture::WithoutAboutPicture, content);

    QCOMPARE(mWatcher->boxes().size(), 1);
    const SeenBox &seen = mWatcher->boxes().first();
    QCOMPARE(seen.title, QStringLiteral("Quadrivo 1.1 KT"));
    QCOMPARE(seen.text, message.replace(QStringLiteral("%1"),
                                        mFixture->folder() + QStringLiteral("System/ABOUTFRM.BMP")));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QVERIFY(!mFixture->principal().isVisible());

    // The start went on: the frame's create handler had run, the work window exists.
    QVERIFY(mFixture->program().mAvForm);
    QCOMPARE(mFixture->principal().CTPath->text(), TPrincipal::notLoadedMarker());

    QVERIFY(box().Image1->picture().isEmpty());
    box().show();
    QVERIFY(QTest::qWaitForWindowExposed(&box()));
    QVERIFY(box().Panel1Caption->isVisible());
    // Nothing covers the caption: the panel shows "Panel1" in its middle.
    const QImage panel = box().Panel1->grab().toImage();
    // A patch near the panel's top-left corner, away from the caption, gives the background colour
    // to compare with.
    const QImage empty = box().Panel1->grab(QRect(10, 10, 40, 20)).toImage();
    // 60 by 16 pixels around the centre of the 516 by 124 panel, which is (258, 62). One pixel
    // that differs from the background is enough to show that text is there.
    const QRect middle(258 - 30, 62 - 8, 60, 16);
    bool drawn = false;
    for (int y = middle.top(); y <= middle.bottom() && !drawn; ++y)
        for (int x = middle.left(); x <= middle.right() && !drawn; ++x)
            drawn = panel.pixelColor(x, y) != empty.pixelColor(0, 0);
    QVERIFY2(drawn, "the panel's caption shows");
    box().hide();
}

void TestAboutBox::sobreShowsTheBoxModally()
{
    start();
    TPrincipal &frame = mFixture->principal();
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));

    // Twice: closed, the box is ready to be shown again.
    for (int round = 0; round < 2; ++round) {
        bool modal = false;
        bool focused = false;
        QPoint centreOffset;
        // The state is read inside the step, while the box is open, and checked after it has
        // closed. The click closes it on the first tick, hence exactly one tick.
        const int ticks = driveModal(&box(), [&] { frame.HelpAboutItem->trigger(); }, [&](int) {
            modal = box().isModal() && box().windowModality() == Qt::ApplicationModal;
            focused = box().focusWidget() == box().Button1;
            centreOffset = box().frameGeometry().center()
                           - QGuiApplication::primaryScreen()->availableGeometry().center();
            QTest::mouseClick(box().Button1, Qt::LeftButton);
            return false;
        });
        QCOMPARE(ticks, 1);
        QVERIFY(modal);
        QVERIFY(focused);
        // Two pixels of tolerance absorb the rounding of centres when widths or heights are odd.
        QVERIFY2(centreOffset.manhattanLength() <= 2, "centred on the screen");
        QVERIFY(!box().isVisible());
    }
    QVERIFY(mWatcher->boxes().isEmpty());
}

void TestAboutBox::keysAndButton_data()
{
    QTest::addColumn<int>("key");           // 0: a click on the button
    QTest::addColumn<bool>("closes");

    // QDialog rejects itself on Esc by default, so this row checks that the box suppresses that.
    QTest::newRow("Esc is not a cancel button") << int(Qt::Key_Escape) << false;
    // QDialog answers Enter by pressing a default button, and layout() checks that Button1 is not
    // one; this row checks that Enter closes the box all the same.
    QTest::newRow("Enter on the focused button") << int(Qt::Key_Return) << true;
    QTest::newRow("Fechar clicked") << 0 << true;
}

void TestAboutBox::keysAndButton()
{
    QFETCH(int, key);
    QFETCH(bool, closes);

    start();
    bool openAfterKey = false;
    // A key that closes the box ends the count at tick 1. An ignored one lets ticks 2 to 4 pass,
    // then tick 5 sets openAfterKey and clicks the button, which gives 5.
    const int ticks = driveModal(&box(), [&] { mFixture->principal().HelpAbout1Execute(); }, [&](int tick) {
        if (tick == 1) {
            if (key == 0)
                QTest::mouseClick(box().Button1, Qt::LeftButton);
            else
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &box(),
                                Qt::Key(key));
            return true;
        }
        // Still here a few ticks later: the key was ignored. Fechar ends the test's round.
        if (tick == 5) {
            openAfterKey = true;
            box().Button1->click();
        }
        return tick < 5;
    });
    QCOMPARE(openAfterKey, !closes);
    QCOMPARE(ticks, closes ? 1 : 5);
    QVERIFY(!box().isVisible());
}

// Supplies main() with the QApplication that widgets need. The moc file is included below because
// the Q_OBJECT class is declared in this source file, not in a header.
QTEST_MAIN(TestAboutBox)
#include "test_aboutbox.moc"
