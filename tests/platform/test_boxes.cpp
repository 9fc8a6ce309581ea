/*
 * Checks the error and information boxes, and the handler wrapper that turns failures into error
 * boxes, by putting them on the screen for real. Showing a box blocks until it is closed, so the
 * answer must come from inside the box's own event loop. Where title, text, icon and buttons are
 * enough, a ModalWatcher answers and keeps a record; where parent, flags, geometry or key handling
 * matter, pressOnBox hands over the live box and presses a key. Either must be in place before the
 * box opens.
 */
#include "platform/boxes.h"
#include "support/modalwatcher.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <functional>
#include <stdexcept>

using namespace quadrivo;
using namespace testsupport;

namespace {

// Runs `show` while a timer waits for its message box, lets `inspect` look at it, then presses
// `key` on it. Returns false when the key did not close the box (it is then closed by force).
bool pressOnBox(const std::function<void()> &show, const std::function<void(QMessageBox *)> &inspect,
                Qt::Key key)
{
    // Stays null until a visible box is met. That limits inspect and the key press to one time,
    // and makes the result false when show() opened no box.
    QMessageBox *pressed = nullptr;
    bool forced = false;
    QElapsedTimer sincePress;
    QTimer timer;
    timer.setInterval(20);
    // Runs inside the box's nested event loop, as show() has not returned yet. The captured locals
    // outlive the timer, which is declared last and so destroyed first.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (!pressed) {
            // Must come before the key press: the key may close the box, after which its geometry
            // and parent can no longer be read.
            inspect(box);
            pressed = box;
            sincePress.start();
            // A real key stroke goes to the focused child, such as a button; the box itself gets
            // it only when nothing in it has the focus.
            QWidget *target = box->focusWidget() ? box->focusWidget() : box;
            QTest::keyClick(target, key);
        } else if (sincePress.elapsed() > 1000) {
            // Without this way out, a box that ignores the key would keep show() from returning
            // and the test run would hang.
            forced = true;
            box->done(QDialog::Rejected);
        }
    });
    timer.start();
    show();
    return pressed && !forced;
}

} // namespace

// QTest runs the private slots in the order declared. A slot ending in _data fills the table for
// the slot it is named after, which then runs once for each row. No state is kept between tests.
class TestBoxes : public QObject
{
    Q_OBJECT

private slots:
    void errorBoxText_data();
    void errorBoxText();

    void errorBoxShowsTheMessage();
    void consecutiveBoxesAreEachAnswered();
    void runHandlerStopsAtTheFailureAndShowsIt();
    void boxInsideAnotherModalWindow();
    void sameBoxShownTwice();
    void boxesBelongToTheirOwner_data();
    void boxesBelongToTheirOwner();
    void errorBoxOfAHiddenOwnerIsCentred();

    void infoBoxLooks();
    void boxesShowPlainText();
    void infoBoxCloses_data();
    void infoBoxCloses();
    void infoBoxWrapsAtHalfTheScreenAndIsCentred();
    void infoBoxKeepsShortTextOnOneLine();
    void screenIsWide();
};

// The rows agree with one rule: a full stop is added unless the message is empty or its last
// character lies between space (0x20) and full stop (0x2E). Slash (0x2F) is the first one past
// that range, so "a/" becomes "a/." while "a-" stays.
void TestBoxes::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTest::newRow("empty") << "" << "";
    QTest::newRow("letter") << "abc" << "abc.";
    QTest::newRow("full stop") << "abc." << "abc.";
    QTest::newRow("exclamation mark (0x21)") << "abc!" << "abc!";
    QTest::newRow("quote (0x22)") << "Cannot open file \"x\"" << "Cannot open file \"x\"";
    QTest::newRow("closing parenthesis (0x29)") << "x)" << "x)";
    QTest::newRow("comma (0x2C)") << "a," << "a,";
    QTest::newRow("hyphen (0x2D)") << "a-" << "a-";
    QTest::newRow("space") << "a " << "a ";
    QTest::newRow("slash (0x2F)") << "a/" << "a/.";
    QTest::newRow("digit") << "a1" << "a1.";
    QTest::newRow("colon") << "a:" << "a:.";
    QTest::newRow("question mark") << "a?" << "a?.";
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("coleção") << QString::fromUtf8("coleção.");
    QTest::newRow("only a full stop") << "." << ".";
}

void TestBoxes::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // The namespace is needed: inside the class, the plain name would find this test slot and not
    // the function under test.
    QCOMPARE(quadrivo::errorBoxText(message), shown);
}

void TestBoxes::errorBoxShowsTheMessage()
{
    ModalWatcher watcher;
    ErrorBox(nullptr, QStringLiteral("Bitmap image is not valid"));
    // A failed QCOMPARE returns from the test, so first() below is never called on an empty list.
    QCOMPARE(watcher.boxes().size(), 1);
    const SeenBox &box = watcher.boxes().first();
    QCOMPARE(box.title, QStringLiteral("Quadrivo 1.1 KT"));
    QCOMPARE(box.text, QStringLiteral("Bitmap image is not valid."));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons.size(), 1);
}

void TestBoxes::consecutiveBoxesAreEachAnswered()
{
    ModalWatcher watcher;
    ErrorBox(nullptr, QStringLiteral("um"));
    // The closing '>' (0x3E) is outside the range that is left alone, so this text gets a full
    // stop too; the InfoBox text below stays as given.
    ErrorBox(nullptr, QStringLiteral("<b>dois</b>"));
    InfoBox(nullptr, QStringLiteral("três"));
    QCOMPARE(watcher.boxes().size(), 3);
    QCOMPARE(watcher.boxes().at(0).text, QStringLiteral("um."));
    QCOMPARE(watcher.boxes().at(1).text, QStringLiteral("<b>dois</b>."));
    QCOMPARE(watcher.boxes().at(2).text, QString::fromUtf8("três"));
}

void TestBoxes::runHandlerStopsAtTheFailureAndShowsIt()
{
    ModalWatcher watcher;
    QStringList steps;
    runHandler(nullptr, [&] {
        steps << QStringLiteral("before");
        // Control does not come back from raise(), so "after" must be missing from the steps.
        raise(QStringLiteral("Cannot open file \"a b\". No such file or directory"));
        steps << QStringLiteral("after");
    });
    runHandler(nullptr, [&] {
        steps << QStringLiteral("second");
        // A standard exception is handled like raise(): its what() text becomes the message, with
        // the full stop added.
        throw std::runtime_error("out of range");
    });
    QCOMPARE(steps, (QStringList{QStringLiteral("before"), QStringLiteral("second")}));
    QCOMPARE(watcher.boxes().size(), 2);
    QCOMPARE(watcher.boxes().at(0).text,
             QStringLiteral("Cannot open file \"a b\". No such file or directory."));
    QCOMPARE(watcher.boxes().at(1).text, QStringLiteral("out of range."));
}

void TestBoxes::boxInsideAnotherModalWindow()
{
    ModalWatcher watcher;
    QDialog form;
    // The zero timer fires only once form.exec() runs its event loop, so the error box opens on
    // top of a form that is already modal. accept() is reached only after that box has been
    // answered.
    QTimer::singleShot(0, &form, [&] {
        ErrorBox(nullptr, QStringLiteral("dentro"));
        form.accept();
    });
    QCOMPARE(form.exec(), int(QDialog::Accepted));
    QCOMPARE(watcher.boxes().size(), 1);
    QCOMPARE(watcher.boxes().first().text, QStringLiteral("dentro."));
}

void TestBoxes::sameBoxShownTwice()
{
    // This tests the watcher itself: one QMessageBox object, at one address, is opened twice and
    // must be answered and recorded both times.
    ModalWatcher watcher;
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("de novo?"),
                    QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(box.exec(), int(QMessageBox::Yes));   // the first button, in the buttons' role order
    QCOMPARE(box.exec(), int(QMessageBox::Yes));
    QCOMPARE(watcher.boxes().size(), 2);
    QCOMPARE(watcher.boxes().at(1).buttons, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
}

void TestBoxes::boxesBelongToTheirOwner_data()
{
    // Index into the shows array of the test: 0 for ErrorBox, 1 for InfoBox, 2 for runHandler. The
    // two must be kept in the same order.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("fromChild");
    QTest::newRow("error box") << 0 << false;
    QTest::newRow("error box, from a control") << 0 << true;
    QTest::newRow("information box") << 1 << false;
    QTest::newRow("information box, from a control") << 1 << true;
    QTest::newRow("handler's error box") << 2 << false;
    QTest::newRow("handler's error box, from a control") << 2 << true;
}

void TestBoxes::boxesBelongToTheirOwner()
{
    QFETCH(int, kind);
    QFETCH(bool, fromChild);
    QWidget frame;
    frame.resize(400, 300);
    auto *control = new QWidget(&frame);
    frame.show();
    // The frame needs a native window on the screen before a box can be made transient for it.
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QWidget *owner = fromChild ? control : &frame;

    const std::function<void()> shows[] = {
        [&] { ErrorBox(owner, QStringLiteral("erro")); },
        [&] { InfoBox(owner, QStringLiteral("aviso")); },
        [&] { runHandler(owner, [] { raise(QStringLiteral("falha")); }); },
    };
    // Copied out by the inspect lambda, because the box is closed by the time the checks below
    // run.
    QWidget *parent = nullptr;
    QWindow *transientParent = nullptr;
    Qt::WindowFlags flags;
    QVERIFY(pressOnBox(shows[kind], [&](QMessageBox *box) {
        parent = box->parentWidget();
        transientParent = box->windowHandle() ? box->windowHandle()->transientParent() : nullptr;
        flags = box->windowFlags();
    }, Qt::Key_Escape));

    // Holds for the child control as well: the box attaches to the window that contains the widget
    // it was given.
    QCOMPARE(parent, &frame);
    QVERIFY(frame.windowHandle());
    QCOMPARE(transientParent, frame.windowHandle());
    // windowFlags() mixes the window type with the hints; the mask leaves the type alone for the
    // comparison.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    // Without the customize hint the X11 hints would offer every button.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
}

void TestBoxes::errorBoxOfAHiddenOwnerIsCentred()
{
    // A failure while the program starts: the owner exists but is not on the screen.
    QWidget frame;
    // The middle of this frame is near (150, 100), far from the middle of the 2560 by 1440 screen
    // made in main, so a box centred on its hidden owner would be noticed.
    frame.setGeometry(0, 0, 300, 200);
    QPoint centre;
    QWidget *parent = nullptr;
    QVERIFY(pressOnBox([&] { ErrorBox(&frame, QStringLiteral("erro")); },
                       [&](QMessageBox *box) {
                           parent = box->parentWidget();
                           centre = box->frameGeometry().center();
                       },
                       Qt::Key_Escape));
    QCOMPARE(parent, &frame);
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The limit is on the x and y differences added together, which leaves room for a pixel of
    // rounding in each.
    QVERIFY2((centre - screenCentre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("box centred at %1,%2").arg(centre.x()).arg(centre.y())));
}

void TestBoxes::infoBoxLooks()
{
    ModalWatcher watcher;
    InfoBox(nullptr, QStringLiteral("Quadrivo\nversão 1.1"));
    QCOMPARE(watcher.boxes().size(), 1);
    const SeenBox &box = watcher.boxes().first();
    QCOMPARE(box.title, QStringLiteral("Quadrivo 1.1 KT"));
    QCOMPARE(box.text, QString::fromUtf8("Quadrivo\nversão 1.1"));
    // An error box carries the Critical icon; an information box has none, and keeps the line
    // break in its text.
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QStringList{QStringLiteral("OK")});
}

void TestBoxes::boxesShowPlainText()
{
    // Both start at a value the checks reject, so PlainText can only come from the boxes. Under
    // AutoText, Qt would take "<b>x</b>" for markup and show a bold x.
    Qt::TextFormat errorFormat = Qt::AutoText, infoFormat = Qt::AutoText;
    QVERIFY(pressOnBox([] { ErrorBox(nullptr, QStringLiteral("<b>x</b>")); },
                       [&](QMessageBox *box) { errorFormat = box->textFormat(); }, Qt::Key_Escape));
    QVERIFY(pressOnBox([] { InfoBox(nullptr, QStringLiteral("<b>x</b>")); },
                       [&](QMessageBox *box) { infoFormat = box->textFormat(); }, Qt::Key_Escape));
    QCOMPARE(errorFormat, Qt::PlainText);
    QCOMPARE(infoFormat, Qt::PlainText);
}

void TestBoxes::infoBoxCloses_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Esc") << int(Qt::Key_Escape);
    // Qt gives the main Return key and the keypad Enter different codes, so each needs its own
    // row.
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

void TestBoxes::infoBoxCloses()
{
    QFETCH(int, key);
    QVERIFY(pressOnBox([] { InfoBox(nullptr, QStringLiteral("texto")); }, [](QMessageBox *) {},
                       Qt::Key(key)));
}

void TestBoxes::infoBoxWrapsAtHalfTheScreenAndIsCentred()
{
    QStringList words;
    // The joined text has 1209 characters, far too many for one line in half of a 2560 pixel
    // screen, which is 1280.
    for (int i = 0; i < 120; ++i)
        words << QStringLiteral("palavra%1").arg(i);
    const QString text = words.join(u' ');
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();

    int labelWidth = 0, labelHeight = 0, neededHeight = 0, widthAfterRelayout = 0;
    QRect frame;
    bool wraps = false;
    QVERIFY(pressOnBox([&] { InfoBox(nullptr, text); },
                       [&](QMessageBox *box) {
                           // Qt gives this object name to the label that holds the text of a
                           // message box; QMessageBox has no accessor for it.
                           auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                           // On failure this leaves only the lambda. The test is marked as failed,
                           // but the key is still pressed and the box still closes.
                           QVERIFY(label);
                           wraps = label->wordWrap();
                           labelWidth = label->width();
                           labelHeight = label->height();
                           // The height the wrapped text needs at the width the label really got;
                           // a smaller label would cut off lines.
                           neededHeight = label->heightForWidth(label->width());
                           frame = box->frameGeometry();
                           // Qt re-sizes a message box on every layout request.
                           QEvent relayout(QEvent::LayoutRequest);
                           // sendEvent delivers at once, so the width read next is the one after
                           // the new layout.
                           QCoreApplication::sendEvent(box, &relayout);
                           widthAfterRelayout = label->width();
                       },
                       Qt::Key_Escape));
    QVERIFY(wraps);
    QVERIFY2(labelWidth <= screen.width() / 2, qPrintable(QString::number(labelWidth)));
    // On the 2560 pixel screen the label must be wider than 1240 and at most 1280.
    QVERIFY(labelWidth > screen.width() / 2 - 40);   // the lines do use the room
    QVERIFY(labelHeight >= neededHeight);            // every line is shown
    QCOMPARE(widthAfterRelayout, labelWidth);
    QVERIFY(frame.width() <= screen.width());
    QVERIFY(qAbs(frame.center().x() - screen.center().x()) <= 1);
    QVERIFY(qAbs(frame.center().y() - screen.center().y()) <= 1);
}

void TestBoxes::infoBoxKeepsShortTextOnOneLine()
{
    const QString text = QStringLiteral("Quadrivo 1.1 KT - editor de quadros");
    int labelHeight = 0, lineHeight = 0;
    QVERIFY(pressOnBox([&] { InfoBox(nullptr, text); },
                       [&](QMessageBox *box) {
                           auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                           QVERIFY(label);
                           labelHeight = label->height();
                           lineHeight = label->fontMetrics().height();
                       },
                       Qt::Key_Return));
    // Two lines would take at least twice the line height, so anything below that is a single
    // line, with some room for margins.
    QVERIFY2(labelHeight < 2 * lineHeight, qPrintable(QStringLiteral("%1 / %2").arg(labelHeight).arg(lineHeight)));
}

void TestBoxes::screenIsWide()
{
    // Confirms that the plugin really read the configuration written by main; otherwise the
    // wrapping test would run on a narrow screen unnoticed.
    if (!QGuiApplication::platformName().startsWith(QLatin1String("offscreen")))
        QSKIP("the screen size is set only for the offscreen platform");
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().width(), 2560);
}

// Offscreen, the screen is 800 pixels wide, where Qt's own message box wrapping happens to fall at
// half the screen too; a wide screen tells the two apart.
int main(int argc, char **argv)
{
    // ASCII only: the platform plugin reads the path from its arguments as Latin-1.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/wide screen XXXXXX"));
    // Only the bare platform name is replaced; a value that already carries options, or names
    // another platform, is left as it is.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && dir.isValid()) {
        QFile config(dir.filePath(QStringLiteral("screens.json")));
        if (config.open(QIODevice::WriteOnly)) {
            config.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0,
                              "width": 2560, "height": 1440, "logicalDpi": 96}]})");
            // Closing writes out the buffered text, so the file is complete when the plugin reads
            // it.
            config.close();
            // Must be set before QApplication is constructed, as its constructor loads the
            // platform plugin. The folder lives until main ends, so the file is still there then.
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
        }
    }
    QApplication app(argc, argv);
    TestBoxes test;
    // Normally part of QTEST_MAIN, which cannot serve here because it would create the application
    // before the environment is changed.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_boxes.moc"
