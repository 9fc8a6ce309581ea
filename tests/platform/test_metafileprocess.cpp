// Metafiles drawn by the renderer program: what it draws comes back as the picture, no more than
// the size shown; anything wrong on its side (a refusal, a crash, a hang, a frame that is not
// exactly right) is "Metafile image is not valid" within its time, with no child left behind;
// its jail refuses what a fooled library could try; and the hostile files end as refusals or
// as pictures that show nothing they name.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include "pictures/metafileframes.h"
#include "pictures/metafileprocess.h"
#include "pictures/error.h"
#include "support/filebytes.h"
#include "support/hostilemetafiles.h"
#include "support/metafilefixtures.h"

using namespace quadrivo;
using namespace testsupport;

namespace {

const QString kNotValid = QStringLiteral("Metafile image is not valid");
const MetafileDrawing sample{QSize(40, 30), QRect(10, 5, 20, 15), QColor(18, 52, 86), QPoint()};

QString renderer()
{
    return QStringLiteral(QUADRIVO_METAFILE_RENDERER);
}

struct Outcome
{
    QImage image;
    QString error;
    qint64 ms = 0;
};

Outcome draw(const QString &program, const QByteArray &bytes, bool enhanced, QSize largest = QSize())
{
    Outcome outcome;
    QElapsedTimer timer;
    timer.start();
    try {
        outcome.image = renderMetafileApart(program, bytes, enhanced, largest);
    } catch (const PlatformError &e) {
        outcome.error = e.message();
    }
    outcome.ms = timer.elapsed();
    return outcome;
}

// No child of this process is left, running or a zombie.
bool noChildLeft()
{
    return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

// The time a call may take at most: the renderer's time, and a margin for a loaded machine.
qint64 bound()
{
    return metafileRendererTimeoutMs() + 3000;
}

bool writeFile(const QString &path, const QByteArray &bytes, bool executable = false)
{
    return testsupport::writeBytes(path, bytes)
           && (!executable || QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// A stand-in renderer in Python: request() reads the request, frame() writes a reply frame.
QByteArray fakeRenderer(const QByteArray &body)
{
    return QByteArray("#!/usr/bin/python3\n"
                      "import os, signal, struct, sys, time\n"
                      "out = sys.stdout.buffer\n"
                      "def request():\n"
                      "    magic, kind, w, h, n = struct.unpack('=5I', sys.stdin.buffer.read(20))\n"
                      "    sys.stdin.buffer.read(n)\n"
                      "    return w, h\n"
                      "def frame(status, w, h, pixels, magic=0x514D4650):\n"
                      "    out.write(struct.pack('=5I', magic, status, 3, w, h) + pixels)\n"
                      "    out.flush()\n")
        + body + '\n';
}

int countColour(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

} // namespace

class TestMetafileProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void drawsApart_data();
    void drawsApart();
    void refusals_data();
    void refusals();
    void brokenRenderers_data();
    void brokenRenderers();
    void childHoldsOnlyItsPipes();
    void missingRenderer();
    void candidatePlaces();
    void rendererOfALayout_data();
    void rendererOfALayout();
    void jailHolds_data();
    void jailHolds();
    void textIsDrawn_data();
    void textIsDrawn();
    void namedFilesAreNotRead_data();
    void namedFilesAreNotRead();

private:
    QTemporaryDir mFolder;
};

void TestMetafileProcess::initTestCase()
{
    QVERIFY(mFolder.isValid());
    QVERIFY(noChildLeft());
}

void TestMetafileProcess::drawsApart_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("enhanced");
    QTest::addColumn<QSize>("largest");
    QTest::addColumn<QSize>("size");
    for (bool enhanced : {true, false}) {
        const QByteArray bytes = enhanced ? emfDrawing(sample) : wmfDrawing(sample);
        const char *kind = enhanced ? "emf" : "wmf";
        QTest::addRow("%s whole", kind) << bytes << enhanced << QSize() << sample.pixels;
        QTest::addRow("%s larger than shown", kind) << bytes << enhanced << QSize(128, 128) << sample.pixels;
        QTest::addRow("%s corner", kind) << bytes << enhanced << QSize(25, 12) << QSize(25, 12);
        QTest::addRow("%s one column", kind) << bytes << enhanced << QSize(1, 128) << QSize(1, 30);
    }
}

void TestMetafileProcess::drawsApart()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, enhanced);
    QFETCH(QSize, largest);
    QFETCH(QSize, size);
    const Outcome drawn = draw(renderer(), bytes, enhanced, largest);
    QCOMPARE(drawn.error, QString());
    QCOMPARE(drawn.image.size(), size);
    QCOMPARE(drawn.image.format(), QImage::Format_RGB32);
    QCOMPARE(drawn.image.pixelColor(0, 0), QColor(Qt::white));
    const QPoint inside(std::min(sample.rect.center().x(), size.width() - 1), 10);
    QCOMPARE(drawn.image.pixelColor(inside), inside.x() >= sample.rect.left() ? sample.colour : QColor(Qt::white));
    QVERIFY(noChildLeft());
}

// The renderer's refusals and its crashes look alike; either way it draws the next one.
void TestMetafileProcess::refusals_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("enhanced");
    QTest::newRow("not a metafile") << QByteArray("not a metafile at all") << true;
    QTest::newRow("emf cut short") << emfDrawing(sample).left(60) << true;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("flood fill through a maze") << wmfFloodFillMaze() << false;
}

void TestMetafileProcess::refusals()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, enhanced);
    const Outcome refused = draw(renderer(), bytes, enhanced, QSize(128, 128));
    QCOMPARE(refused.error, kNotValid);
    QVERIFY2(refused.ms < bound(), qPrintable(QString::number(refused.ms)));
    QVERIFY(noChildLeft());
    QCOMPARE(draw(renderer(), emfDrawing(sample), true).error, QString());
}

void TestMetafileProcess::brokenRenderers_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("fileBytes");
    QTest::addColumn<QString>("error");
    const QByteArray twoByTwo = "frame(0, 2, 2, b'\\x10\\x20\\x30\\x00' * 4)";
    QTest::newRow("a good frame") << "request()\n" + twoByTwo << 100 << QString();
    QTest::newRow("a refusal") << QByteArray("request(); frame(1, 0, 0, b'')") << 100 << kNotValid;
    QTest::newRow("crashes") << QByteArray("request(); os.kill(os.getpid(), signal.SIGSEGV)") << 100 << kNotValid;
    QTest::newRow("killed after its frame")
        << "request()\n" + twoByTwo + "\nos.kill(os.getpid(), signal.SIGKILL)" << 100 << kNotValid;
    QTest::newRow("fails after its frame") << "request()\n" + twoByTwo + "\nsys.exit(1)" << 100 << kNotValid;
    QTest::newRow("hangs") << QByteArray("request(); time.sleep(60)") << 100 << kNotValid;
    QTest::newRow("hangs without reading") << QByteArray("time.sleep(60)") << (8 << 20) << kNotValid;
    QTest::newRow("closes its output and hangs")
        << QByteArray("request(); os.close(1); time.sleep(60)") << 100 << kNotValid;
    QTest::newRow("leaves without reading") << QByteArray("sys.exit(0)") << (8 << 20) << kNotValid;
    QTest::newRow("floods its output")
        << QByteArray("request()\nwhile True: out.write(b'\\0' * 65536)") << 100 << kNotValid;
    QTest::newRow("another magic")
        << "request(); frame(0, 2, 2, b'\\0' * 16, magic=0x514D4651)" + QByteArray() << 100 << kNotValid;
    QTest::newRow("wider than asked")
        << QByteArray("w, h = request(); frame(0, w + 1, 1, b'\\0' * 4 * (w + 1))") << 100 << kNotValid;
    QTest::newRow("taller than asked")
        << QByteArray("w, h = request(); frame(0, 1, h + 1, b'\\0' * 4 * (h + 1))") << 100 << kNotValid;
    QTest::newRow("no pixels") << QByteArray("request(); frame(0, 0, 0, b'')") << 100 << kNotValid;
    QTest::newRow("a pixel short") << QByteArray("request(); frame(0, 2, 2, b'\\0' * 15)") << 100 << kNotValid;
    QTest::newRow("a byte more") << QByteArray("request(); frame(0, 2, 2, b'\\0' * 17)") << 100 << kNotValid;
    QTest::newRow("half a header") << QByteArray("request(); out.write(b'QMFP'); out.flush()") << 100 << kNotValid;
    QTest::newRow("nothing") << QByteArray("request()") << 100 << kNotValid;
}

void TestMetafileProcess::brokenRenderers()
{
    QFETCH(QByteArray, body);
    QFETCH(int, fileBytes);
    QFETCH(QString, error);
    const QString program = mFolder.filePath(QStringLiteral("fake-renderer"));
    QVERIFY(writeFile(program, fakeRenderer(body), true));
    const Outcome outcome = draw(program, QByteArray(fileBytes, 'x'), true, QSize(8, 8));
    QCOMPARE(outcome.error, error);
    QVERIFY2(outcome.ms < bound(), qPrintable(QString::number(outcome.ms)));
    QVERIFY(noChildLeft());
    if (error.isEmpty()) {   // the pixels as sent, made opaque
        QCOMPARE(outcome.image.size(), QSize(2, 2));
        QCOMPARE(outcome.image.pixel(1, 1), 0xFF302010u);
    }
}

// Standard input and output are the pipes, standard error /dev/null, and nothing else is open.
void TestMetafileProcess::childHoldsOnlyItsPipes()
{
    const QString program = mFolder.filePath(QStringLiteral("fd-renderer"));
    const QString listing = mFolder.filePath(QStringLiteral("fds"));
    QVERIFY(writeFile(program, fakeRenderer(QByteArray(
        "kinds = []\n"
        "for fd in range(1024):\n"
        "    try: st = os.fstat(fd)\n"
        "    except OSError: continue\n"
        "    kinds.append('%d:%s' % (fd, 'fifo' if (st.st_mode & 0o170000) == 0o010000 else os.readlink('/proc/self/fd/%d' % fd)))\n"
        "open(os.environ['QUADRIVO_TEST_FDS'], 'w').write(' '.join(kinds))\n"
        "request(); frame(1, 0, 0, b'')\n")), true));
    qputenv("QUADRIVO_TEST_FDS", QFile::encodeName(listing));
    // A descriptor of ours without close-on-exec must not reach the child either.
    const int open = ::open("/dev/zero", O_RDONLY);
    QVERIFY(open >= 0);
    const Outcome outcome = draw(program, QByteArray(10, 'x'), true, QSize(8, 8));
    ::close(open);
    qunsetenv("QUADRIVO_TEST_FDS");
    QCOMPARE(outcome.error, kNotValid);
    QFile fds(listing);
    QVERIFY(fds.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(fds.readAll()), QStringLiteral("0:fifo 1:fifo 2:/dev/null"));
}

void TestMetafileProcess::missingRenderer()
{
    const QString missing = mFolder.filePath(QStringLiteral("nowhere/quadrivo-metafile"));
    const Outcome outcome = draw(missing, emfDrawing(sample), true);
    QCOMPARE(outcome.error, QStringLiteral("Cannot run the metafile renderer %1: %2")
                                .arg(missing, qt_error_string(ENOENT)));
    QVERIFY(noChildLeft());
}

void TestMetafileProcess::candidatePlaces()
{
    QCOMPARE(metafileRendererCandidates(QStringLiteral("/opt/q/bin"), QStringLiteral("../libexec/quadrivo")),
             (QStringList{QStringLiteral("/opt/q/bin/quadrivo-metafile"),
                          QStringLiteral("/opt/q/libexec/quadrivo/quadrivo-metafile")}));
}

// Landlock's absence, as a kernel without it shows it.
struct WithoutLandlock
{
    explicit WithoutLandlock(bool without)
    {
        if (without)
            qputenv("QUADRIVO_METAFILE_NO_LANDLOCK", "1");
    }
    ~WithoutLandlock() { qunsetenv("QUADRIVO_METAFILE_NO_LANDLOCK"); }
};

void TestMetafileProcess::jailHolds_data()
{
    QTest::addColumn<bool>("withoutLandlock");
    QTest::newRow("as the kernel allows") << false;
    QTest::newRow("seccomp alone") << true;
}

// Where a program finds its renderer, and which place a missing one is reported at: the
// install's libexec/quadrivo when that folder is there, else the executable's own folder.
void TestMetafileProcess::rendererOfALayout_data()
{
    QTest::addColumn<QStringList>("made");   // folders made, and renderers (files) in them
    QTest::addColumn<QString>("found");
    const QString beside = QStringLiteral("bin/quadrivo-metafile");
    const QString installed = QStringLiteral("libexec/quadrivo/quadrivo-metafile");
    QTest::newRow("portable, missing") << QStringList{QStringLiteral("bin/")} << beside;
    QTest::newRow("portable") << QStringList{beside} << beside;
    QTest::newRow("install, missing") << QStringList{QStringLiteral("bin/"), QStringLiteral("libexec/quadrivo/")} << installed;
    QTest::newRow("install") << QStringList{QStringLiteral("bin/"), installed} << installed;
    QTest::newRow("beside comes first") << QStringList{beside, installed} << beside;
}

void TestMetafileProcess::rendererOfALayout()
{
    QFETCH(QStringList, made);
    QFETCH(QString, found);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const QString &path : made) {
        QVERIFY(QDir(root.path()).mkpath(QFileInfo(root.filePath(path + QLatin1Char('x'))).path()));
        if (!path.endsWith(QLatin1Char('/')))
            QVERIFY(writeFile(root.filePath(path), "#!/bin/sh\n", true));
    }
    QCOMPARE(metafileRendererPath(root.filePath(QStringLiteral("bin")), QStringLiteral("../libexec/quadrivo")),
             root.filePath(found));
}

// After the jail closed, the renderer can neither read a file of ours nor make one, nor reach
// the network, start a program or signal its parent, nor take more than its address space.
void TestMetafileProcess::jailHolds()
{
    QFETCH(bool, withoutLandlock);
    const WithoutLandlock jail(withoutLandlock);
    const QString secret = mFolder.filePath(QStringLiteral("secret.txt"));
    QVERIFY(writeFile(secret, "not for metafiles\n"));
    QProcess probe;
    probe.start(renderer(), {QStringLiteral("--jail-probe"), secret});
    QVERIFY(probe.waitForFinished(bound()));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY(!lines.isEmpty());
    const QString kind = lines.takeFirst();
    if (withoutLandlock)
        QCOMPARE(kind, QStringLiteral("jail seccomp"));
    else
        qInfo("%s", qPrintable(kind));   // which jail this kernel allows
    QCOMPARE(lines, (QStringList{QStringLiteral("open refused"), QStringLiteral("create refused"),
                                 QStringLiteral("socket refused"), QStringLiteral("unix-socket refused"),
                                 QStringLiteral("signal refused"), QStringLiteral("fork refused"),
                                 kAddressSanitizer ? QStringLiteral("768-MB allowed") : QStringLiteral("768-MB refused"),
                                 QStringLiteral("exec refused")}));
    QVERIFY(!QFile::exists(secret + QStringLiteral(".made")));
}

// Text needs Qt's fonts, which only a GUI application has: the renderer is one, and its jail
// still lets it read them.
void TestMetafileProcess::textIsDrawn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withoutLandlock");
    QTest::addColumn<bool>("inked");
    for (bool without : {false, true}) {
        const char *jail = without ? "seccomp alone" : "as the kernel allows";
        QTest::addRow("empty, %s", jail) << QString() << without << false;
        QTest::addRow("letters, %s", jail) << QStringLiteral("Ag") << without << true;
        QTest::addRow("accents, %s", jail) << QString::fromUtf8("ção") << without << true;
    }
}

// Drawn glyphs leave a few dark pixels in a white page; a font that cannot be read gives
// nothing, or the solid boxes of missing glyphs, which fill their cells.
void TestMetafileProcess::textIsDrawn()
{
    QFETCH(QString, text);
    QFETCH(bool, withoutLandlock);
    QFETCH(bool, inked);
    const WithoutLandlock jail(withoutLandlock);
    const Outcome drawn = draw(renderer(), emfWithText(text), true, QSize(128, 128));
    QCOMPARE(drawn.error, QString());
    QCOMPARE(drawn.image.size(), QSize(120, 60));
    const int white = countColour(drawn.image, qRgb(255, 255, 255));
    QCOMPARE(white < 120 * 60, inked);
    QVERIFY2(white > 120 * 60 * 4 / 5, qPrintable(QString::number(white)));
}

// Text that breaks out of the converter's SVG adds an <image> naming a file: a picture of ours,
// a named pipe nobody writes to, the renderer's own standard input. None may be read: the
// result is a refusal or a picture without a pixel of it, in time.
void TestMetafileProcess::namedFilesAreNotRead_data()
{
    QTest::addColumn<QString>("href");
    QTest::newRow("local picture") << QStringLiteral("picture");
    QTest::newRow("local picture as a file URL") << QStringLiteral("file-url");
    QTest::newRow("named pipe") << QStringLiteral("pipe");
    QTest::newRow("standard input") << QStringLiteral("/dev/stdin");
}

void TestMetafileProcess::namedFilesAreNotRead()
{
    QFETCH(QString, href);
    const QString picture = mFolder.filePath(QStringLiteral("red.png"));
    QImage red(120, 60, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(picture, "PNG"));
    const QString pipe = mFolder.filePath(QStringLiteral("pipe"));
    if (!QFile::exists(pipe))
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    if (href == QLatin1String("picture"))
        href = picture;
    else if (href == QLatin1String("file-url"))
        href = QStringLiteral("file://") + picture;
    else if (href == QLatin1String("pipe"))
        href = pipe;

    const Outcome outcome = draw(renderer(), emfWithText(textAddingImage(href)), true, QSize(128, 128));
    QVERIFY2(outcome.ms < bound(), qPrintable(QString::number(outcome.ms)));
    QVERIFY(noChildLeft());
    if (outcome.error.isEmpty())
        QCOMPARE(countColour(outcome.image, qRgb(255, 0, 0)), 0);
    else
        QCOMPARE(outcome.error, kNotValid);
}

QTEST_GUILESS_MAIN(TestMetafileProcess)
#include "test_metafileprocess.moc"
