#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QToolBar>

#include <cmath>
#include <memory>

#include "framedriver.h"
#include "support/toplevelwindows.h"
#include "windows/about/taboutbox.h"
#include "windows/layout/tmdichild.h"

using namespace testsupport;

namespace {

// A dark palette for the Fusion style, of the kind dark desktop themes give: light text on dark
// grey windows, buttons and views.
QPalette darkPalette()
{
    const QColor window(53, 53, 53);
    const QColor base(35, 35, 35);
    const QColor light(230, 230, 230);
    const QColor dimmed(127, 127, 127);
    QPalette palette(light, window, window.lighter(150), window.darker(200), window.darker(150),
                     light, Qt::white, base, window);
    palette.setColor(QPalette::ButtonText, light);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, light);
    palette.setColor(QPalette::Highlight, QColor(42, 130, 218));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, dimmed);
    return palette;
}

double luminance(QColor colour)
{
    auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The contrast of a text drawn in `area` of a rendered window against its background: the most
// common colour of the area is the background, the pixel that differs most from it the text's
// own colour (anti-aliased text has pixels of full coverage in its stems).
double textContrast(const QImage &rendered, const QRect &area, QColor *background)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[rendered.pixel(x, y)];
    QRgb most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(most))
            most = it.key();
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = qMax(best, contrast(QColor(most), QColor(it.key())));
    *background = QColor(most);
    return best;
}

} // namespace

// Every text the windows show stays readable under a dark desktop theme: where a window forces
// its text black, the light background it was chosen for comes with it; elsewhere the theme's
// own pair is kept. Under the default theme the forced colours are the theme's, so the windows
// look exactly as they always did.
class TestDarkTheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void forcedColoursAreTheDefaultThemes();
    void textsReadableUnderADarkPalette_data();
    void textsReadableUnderADarkPalette();

private:
    QString mStartFolder;
    TopLevelWindows mWindows;
};

void TestDarkTheme::initTestCase()
{
    mWindows.remember();
    mStartFolder = QDir::currentPath();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void TestDarkTheme::cleanup()
{
    QApplication::setPalette(QApplication::style()->standardPalette());
    QDir::setCurrent(mStartFolder);
    QTRY_VERIFY2(mWindows.leaked().isEmpty(), qPrintable(mWindows.leaked().join(QStringLiteral(", "))));
}

void TestDarkTheme::forcedColoursAreTheDefaultThemes()
{
    const QPalette standard = QApplication::style()->standardPalette();
    QApplication::setPalette(standard);
    ModalWatcher watcher;
    ProgramFixture fixture;
    QVERIFY(fixture.isValid());
    fixture.start();
    TPrincipal &frame = fixture.principal();

    const QList<QWidget *> widgets = {frame.ToolBar3, frame.CTPath, frame.StatusBar, fixture.program().AboutBox,
                                      fixture.program().AboutBox->Label1};
    for (const QWidget *widget : widgets)
        for (const QPalette::ColorRole role :
             {QPalette::Window, QPalette::WindowText, QPalette::Button, QPalette::ButtonText})
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
                QVERIFY2(widget->palette().color(group, role) == standard.color(group, role),
                         qPrintable(widget->objectName() + QStringLiteral(" role %1").arg(int(role))));
    QVERIFY(watcher.boxes().isEmpty());
}

void TestDarkTheme::textsReadableUnderADarkPalette_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("Tile Selecionado") << "Label1";
    QTest::newRow("selected tile") << "SLN";
    QTest::newRow("Conjunto Ativo") << "Label3";
    QTest::newRow("active set folder") << "CTPath";
    QTest::newRow("status bar hint") << "StatusBar";
    QTest::newRow("code view heading") << "GroupBox1";
    QTest::newRow("code view text") << "Memo1";
    QTest::newRow("about box line 1") << "AboutBox Label1";
    QTest::newRow("about box line 4") << "AboutBox Label4";
    QTest::newRow("about box panel caption") << "AboutBox Panel1";
}

void TestDarkTheme::textsReadableUnderADarkPalette()
{
    QFETCH(QString, text);

    QApplication::setPalette(darkPalette());
    ModalWatcher watcher;
    // The panel's caption shows only while the banner is missing.
    const bool caption = text == QLatin1String("AboutBox Panel1");
    ProgramFixture fixture(caption ? ProgramFixture::WithoutAboutPicture : ProgramFixture::WithSystemPictures);
    QVERIFY(fixture.isValid());
    fixture.start();
    TPrincipal &frame = fixture.principal();
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    TAboutBox *about = fixture.program().AboutBox;

    QWidget *window = &frame;
    QWidget *widget = nullptr;
    QRect area;   // in the widget
    if (text.startsWith(QLatin1String("AboutBox"))) {
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        window = about;
        QLabel *label = caption ? about->Panel1Caption : about->findChild<QLabel *>(text.section(u' ', 1));
        QVERIFY(label);
        widget = label;
        // The caption lies in the middle of the panel, whose bevels stay out of the area.
        area = caption ? QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                             label->fontMetrics().size(0, label->text()), label->rect())
                       : label->rect();
    } else if (text == QLatin1String("StatusBar")) {
        const QString hint = frame.FileNew1->statusTip();
        frame.StatusBar->showMessage(hint);
        widget = frame.StatusBar;
        area = QRect(0, 0, widget->fontMetrics().horizontalAdvance(hint) + 8, widget->height());
    } else if (text == QLatin1String("GroupBox1") || text == QLatin1String("Memo1")) {
        frame.resize(720, 760);   // room for the whole layout window
        loadTileSet(frame, watcher, makeTileSet(fixture.folder() + QStringLiteral("Tiles/set/"), 0, 9));
        frame.FileNew1Execute();
        TMDIChild *child = frame.activeLayoutWindow();
        QVERIFY(child);
        QTRY_COMPARE(fixture.program().state.CellsLoaded, 1);
        if (text == QLatin1String("GroupBox1")) {
            widget = child->GroupBox1;
            const QFontMetrics metrics = widget->fontMetrics();
            area = QRect(0, 0, metrics.horizontalAdvance(child->GroupBox1->title()) + 12, metrics.height());
        } else {
            widget = child->Memo1->viewport();
            area = widget->rect();
        }
    } else {
        widget = frame.findChild<QLabel *>(text);
        QVERIFY(widget);
        area = widget->rect();
    }
    QVERIFY(widget->isVisible());

    const QImage rendered = window->grab().toImage();
    const qreal ratio = rendered.devicePixelRatio();
    QRect inWindow(widget->mapTo(window, area.topLeft()), area.size());
    inWindow = QRect(inWindow.topLeft() * ratio, inWindow.size() * ratio).intersected(rendered.rect());
    QVERIFY(!inWindow.isEmpty());
    QColor background;
    const double found = textContrast(rendered, inWindow, &background);
    // 4.5 to 1: the least contrast of ordinary text that reads well.
    QVERIFY2(found >= 4.5, qPrintable(QStringLiteral("%1 to 1 on %2").arg(found, 0, 'f', 2).arg(background.name())));
    if (caption)
        QCOMPARE(watcher.boxes().size(), 1);   // the missing banner at start
    else
        QVERIFY(watcher.boxes().isEmpty());
    about->hide();
}

QTEST_MAIN(TestDarkTheme)
#include "test_darktheme.moc"
