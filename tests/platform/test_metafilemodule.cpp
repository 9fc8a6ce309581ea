// The metafile renderer as the editor uses it: a module loaded at the first metafile. It draws
// what the renderer linked into the tools draws, its refusals keep their message, and a module
// that cannot be loaded is an error that names it, at the place of the layout the program runs in.

#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include "platform/error.h"
#include "platform/metafile.h"
#include "platform/metafilemodule.h"
#include "support/metafilefixtures.h"

using namespace quadrivo;
using namespace testsupport;

namespace {

const MetafileDrawing sample{QSize(40, 30), QRect(10, 5, 20, 15), QColor(18, 52, 86), QPoint()};

QString renderError(const QString &module, const QByteArray &bytes, bool enhanced)
{
    try {
        renderMetafileWithModule(module, bytes, enhanced);
        return QString();
    } catch (const PlatformError &e) {
        return e.message();
    }
}

} // namespace

class TestMetafileModule : public QObject
{
    Q_OBJECT

private slots:
    void drawsThroughTheModule_data();
    void drawsThroughTheModule();
    void refusalsKeepTheirMessage();
    void missingModuleIsNamed();
    void missingModuleIsNamedWhereThisLayoutKeepsIt();
    void modulePlace_data();
    void modulePlace();
};

void TestMetafileModule::drawsThroughTheModule_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("enhanced");
    QTest::newRow("emf") << emfDrawing(sample) << true;
    QTest::newRow("wmf") << wmfDrawing(sample) << false;
}

void TestMetafileModule::drawsThroughTheModule()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, enhanced);
    const QImage image = renderMetafileWithModule(QStringLiteral(QUADRIVO_METAFILE_MODULE_FILE), bytes, enhanced);
    QCOMPARE(image.size(), sample.pixels);
    QCOMPARE(image.format(), QImage::Format_RGB32);
    QCOMPARE(image.pixelColor(sample.rect.center()), sample.colour);
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
}

void TestMetafileModule::refusalsKeepTheirMessage()
{
    const QString module = QStringLiteral(QUADRIVO_METAFILE_MODULE_FILE);
    QCOMPARE(renderError(module, QByteArray("not a metafile at all"), true),
             QStringLiteral("Metafile image is not valid"));
    QCOMPARE(renderError(module, emfDrawing(sample).left(60), true),
             QStringLiteral("Metafile image is not valid"));
    // The module still draws after a refusal.
    QCOMPARE(renderError(module, emfDrawing(sample), true), QString());
}

void TestMetafileModule::missingModuleIsNamed()
{
    const QString missing = QStringLiteral("/nonexistent/quadrivo/libquadrivo-metafile.so");
    const QString error = renderError(missing, emfDrawing(sample), true);
    QVERIFY2(error.startsWith(QStringLiteral("Cannot load the metafile renderer ") + missing + QStringLiteral(": ")),
             qPrintable(error));
    // Asked again, the right module loads.
    QCOMPARE(renderError(QStringLiteral(QUADRIVO_METAFILE_MODULE_FILE), emfDrawing(sample), true), QString());
}

void TestMetafileModule::missingModuleIsNamedWhereThisLayoutKeepsIt()
{
    // The test program's folder has no System pictures and no installed data folder above it: a
    // portable folder without its module, which is looked for beside the executable only.
    QString error;
    try {
        renderMetafile(emfDrawing(sample), true);
    } catch (const PlatformError &e) {
        error = e.message();
    }
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/libquadrivo-metafile.so");
    QVERIFY2(error.startsWith(QStringLiteral("Cannot load the metafile renderer ") + beside + QStringLiteral(": ")),
             qPrintable(error));
}

void TestMetafileModule::modulePlace_data()
{
    QTest::addColumn<InstallKind>("kind");
    QTest::addColumn<QString>("path");
    QTest::newRow("portable folder: beside the executable")
        << InstallKind::Portable << QStringLiteral("/opt/q/bin/libquadrivo-metafile.so");
    QTest::newRow("system install: the private library folder")
        << InstallKind::System << QStringLiteral("/opt/q/lib/x86_64-linux-gnu/quadrivo/libquadrivo-metafile.so");
}

void TestMetafileModule::modulePlace()
{
    QFETCH(InstallKind, kind);
    QFETCH(QString, path);
    QCOMPARE(metafileModulePath(QStringLiteral("/opt/q/bin"), QStringLiteral("../lib/x86_64-linux-gnu/quadrivo"), kind),
             path);
}

QTEST_GUILESS_MAIN(TestMetafileModule)
#include "test_metafilemodule.moc"
