// The thumbnailer as GNOME's file manager runs it: in bubblewrap, with /usr read-only, the layout
// file alone bound as /tmp/gnome-desktop-file-to-thumbnail.Q8K, a folder of its own as /tmp for
// the output, no network, no other process, and GNOME's seccomp filter on top. Here q8k comes
// from the build's app folder, bound read-only as /opt/quadrivo-app (an install has it under
// /usr; a fixed place, so that a build under /tmp, which the sandbox replaces, is seen too). The
// pictures the layout names under the user's folders are not there; those of the app folder and
// one bound folder are. The command line is the thumbnailer entry's own.
//
// Where bubblewrap cannot make its sandbox (unprivileged user namespaces off), the program says
// so and ends with status 77, which CTest counts as skipped.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

#include <fcntl.h>
#include <linux/sched.h>
#include <seccomp.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/layouttext.h"
#include "pictures/metafileprocess.h"
#include "support/appfolder.h"
#include "support/filebytes.h"
#include "support/hostilemetafiles.h"
#include "support/metafilefixtures.h"
#include "support/bmpfixtures.h"
#include "support/sanitizer.h"

using namespace quadrivo;

namespace {

// bubblewrap's options for GNOME's thumbnailer sandbox (gnome-desktop's thumbnail script), with
// /usr merged as on Debian 12.
QStringList gnomeSandbox()
{
    QStringList options = {
        QStringLiteral("--ro-bind"), QStringLiteral("/usr"), QStringLiteral("/usr"),
        QStringLiteral("--ro-bind-try"), QStringLiteral("/etc/ld.so.cache"), QStringLiteral("/etc/ld.so.cache"),
    };
    for (const char *dir : {"bin", "lib64", "lib", "sbin"}) {
        const QString absolute = QStringLiteral("/") + QLatin1String(dir);
        if (QFileInfo::exists(absolute))
            options << QStringLiteral("--symlink") << QStringLiteral("usr/") + QLatin1String(dir) << absolute;
    }
    options << QStringLiteral("--ro-bind-try") << QStringLiteral("/var/cache/fontconfig") << QStringLiteral("/var/cache/fontconfig")
            << QStringLiteral("--ro-bind-try") << QStringLiteral("/etc/alternatives") << QStringLiteral("/etc/alternatives")
            << QStringLiteral("--proc") << QStringLiteral("/proc") << QStringLiteral("--dev") << QStringLiteral("/dev")
            << QStringLiteral("--chdir") << QStringLiteral("/")
            << QStringLiteral("--setenv") << QStringLiteral("GIO_USE_VFS") << QStringLiteral("local")
            << QStringLiteral("--unshare-all") << QStringLiteral("--die-with-parent");
    return options;
}

// Why bubblewrap cannot make that sandbox here (empty when it can).
QString sandboxUnavailable()
{
    // The sanitizer runtime reads its suppression files from where the build names them.
    const QString suppressions = QDir(QStringLiteral(QUADRIVO_SANITIZER_SUPPRESSIONS)).canonicalPath();
    if (testsupport::kUnderAddressSanitizer && (suppressions == QLatin1String("/tmp") || suppressions.startsWith(QLatin1String("/tmp/"))))
        return QStringLiteral("the sanitizer's suppression files lie under /tmp, which the sandbox replaces");
    const QString bwrap = QStandardPaths::findExecutable(QStringLiteral("bwrap"));
    if (bwrap.isEmpty())
        return QStringLiteral("bwrap is not installed (Debian's bubblewrap)");
    QProcess probe;
    probe.start(bwrap, gnomeSandbox() << QStringLiteral("true"));
    if (!probe.waitForFinished(20000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QStringLiteral("bwrap cannot make its sandbox here (are unprivileged user namespaces "
                              "allowed?): %1")
            .arg(QString::fromLocal8Bit(probe.readAllStandardError()).trimmed());
    return QString();
}

// GNOME's seccomp filter for thumbnailers, as a BPF program in a file descriptor that the child
// inherits (bwrap --seccomp FD): what it refuses with EPERM, and the socket families it refuses.
// -1 when it cannot be made.
int gnomeSeccompFilter()
{
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return -1;
    for (const int call : {SCMP_SYS(syslog), SCMP_SYS(uselib), SCMP_SYS(personality), SCMP_SYS(acct),
                           SCMP_SYS(modify_ldt), SCMP_SYS(quotactl), SCMP_SYS(add_key), SCMP_SYS(keyctl),
                           SCMP_SYS(request_key), SCMP_SYS(move_pages), SCMP_SYS(mbind),
                           SCMP_SYS(get_mempolicy), SCMP_SYS(set_mempolicy), SCMP_SYS(migrate_pages),
                           SCMP_SYS(unshare), SCMP_SYS(mount), SCMP_SYS(pivot_root),
                           SCMP_SYS(perf_event_open), SCMP_SYS(ptrace)})
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 0);
    // An argument's comparison, every field given (libseccomp's SCMP_A0 macros leave some out).
    auto argument = [](unsigned int index, scmp_compare op, scmp_datum_t a, scmp_datum_t b) {
        return scmp_arg_cmp{index, op, a, b};
    };
    seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                     argument(0, SCMP_CMP_MASKED_EQ, CLONE_NEWUSER, CLONE_NEWUSER));
    seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(ioctl), 1,
                     argument(1, SCMP_CMP_MASKED_EQ, 0xFFFFFFFFu, TIOCSTI));
    for (const scmp_datum_t family : {AF_AX25, AF_IPX, AF_APPLETALK, AF_NETROM, AF_BRIDGE, AF_ATMPVC, AF_X25,
                                      AF_ROSE, AF_DECnet, AF_NETBEUI, AF_SECURITY, AF_KEY})
        seccomp_rule_add_exact(filter, SCMP_ACT_ERRNO(EAFNOSUPPORT), SCMP_SYS(socket), 1,
                               argument(0, SCMP_CMP_EQ, family, 0));
    seccomp_rule_add_exact(filter, SCMP_ACT_ERRNO(EAFNOSUPPORT), SCMP_SYS(socket), 1,
                           argument(0, SCMP_CMP_GE, AF_NETLINK + 1, 0));
    const int fd = ::memfd_create("gnome-thumbnailer-seccomp", 0);   // inherited: no CLOEXEC
    const bool written = fd >= 0 && seccomp_export_bpf(filter, fd) == 0 && ::lseek(fd, 0, SEEK_SET) == 0;
    seccomp_release(filter);
    if (!written && fd >= 0)
        ::close(fd);
    return written ? fd : -1;
}

// The thumbnailer entry's command, %i, %o and %s replaced as the file manager replaces them.
QStringList thumbnailerCommand(const QString &input, const QString &output, int size)
{
    QSettings entry(QStringLiteral(QUADRIVO_THUMBNAILER_ENTRY), QSettings::IniFormat);
    QStringList command = QProcess::splitCommand(entry.value(QStringLiteral("Thumbnailer Entry/Exec")).toString());
    for (QString &word : command)
        word.replace(QStringLiteral("%i"), input).replace(QStringLiteral("%o"), output)
            .replace(QStringLiteral("%s"), QString::number(size));
    return command;
}

struct Run
{
    int status = -1;
    QString err;
    qint64 milliseconds = 0;
};

// The square of cell k in a thumbnail of width `size`, without its outer pixel (smooth scaling
// blends the neighbours' edges into it).
QImage cellOf(const QImage &thumbnail, int k)
{
    const int cell = thumbnail.width() / 4;
    return thumbnail.copy((k - 1) % 4 * cell + 1, (k - 1) / 4 * cell + 1, cell - 2, cell - 2);
}

} // namespace

class TestThumbnailSandbox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unreadablePicturesAreNumbered_data();
    void unreadablePicturesAreNumbered();

private:
    // Runs the thumbnailer of `layout` in the sandbox; `shown` is bound as /srv/shown, the
    // output folder as /tmp.
    Run thumbnailInSandbox(const QString &layout, const QString &shown, const QString &outputFolder, int size);

    QTemporaryDir mWork;
    QString mLayout;      // names the bound folder as /srv/shown
    QString mReference;   // the same layout naming that folder where it is
    QString mShown;
};

void TestThumbnailSandbox::initTestCase()
{
    QVERIFY(mWork.isValid());
    const QString root = mWork.path() + QLatin1Char('/');
    // The user's own pictures (a tile set in the home folder), which the sandbox does not show.
    const QString home = root + QStringLiteral("home/Tiles/set/");
    QVERIFY(QDir().mkpath(home));
    for (const int tile : {0, 7, 42, 64, 100, 208, 255})
        QVERIFY(testsupport::writeBytes(home + QStringLiteral("%1.bmp").arg(tile),
                                        testsupport::bmpSolid(128, 128, QColor(40, 160, tile))));
    // Pictures the sandbox shows: the app folder's demo set, and two metafiles in a bound folder,
    // one drawn by the renderer (its jail inside bubblewrap's), one that crashes it.
    const QString demo = QStringLiteral("/opt/quadrivo-app/Tiles/Demo/");
    mShown = root + QStringLiteral("shown/");
    QVERIFY(QDir().mkpath(mShown));
    const testsupport::MetafileDrawing drawing{QSize(40, 30), QRect(10, 5, 20, 15), QColor(18, 52, 86), QPoint()};
    QVERIFY(testsupport::writeBytes(mShown + QStringLiteral("desenho.emf"), testsupport::emfDrawing(drawing)));
    QVERIFY(testsupport::writeBytes(mShown + QStringLiteral("labirinto.wmf"), testsupport::wmfFloodFillMaze()));

    const QList<QByteArray> addresses = {
        LayoutText::pathBytes(demo + QStringLiteral("1.bmp")), LayoutText::pathBytes(demo + QStringLiteral("2.bmp")),
        LayoutText::pathBytes(home + QStringLiteral("208.bmp")), LayoutText::pathBytes(home + QStringLiteral("7.bmp")),
        "/srv/shown/desenho.emf", "/srv/shown/labirinto.wmf",
        LayoutText::pathBytes(home + QStringLiteral("255.bmp")), LayoutText::pathBytes(home + QStringLiteral("0.bmp")),
        LayoutText::pathBytes(demo + QStringLiteral("9.bmp")), LayoutText::pathBytes(home + QStringLiteral("42.bmp")),
        LayoutText::pathBytes(home + QStringLiteral("100.bmp")), LayoutText::pathBytes(home + QStringLiteral("64.bmp")),
    };
    const QList<QByteArray> numbers = {"1", "2", "208", "7", "5", "6", "255", "0", "9", "42", "100", "64"};
    LayoutText text;
    LayoutText reference;
    for (const QByteArray &line : addresses + numbers) {
        text.append(line);
        reference.append(QByteArray(line)
                             .replace("/srv/shown/", LayoutText::pathBytes(mShown))
                             .replace("/opt/quadrivo-app/", LayoutText::pathBytes(QDir(testsupport::builtAppFolder()).canonicalPath() + QLatin1Char('/'))));
    }
    mLayout = root + QStringLiteral("home/castelo.Q8K");
    mReference = root + QStringLiteral("home/referencia.Q8K");
    QString error;
    QVERIFY2(text.save(mLayout, &error), qPrintable(error));
    QVERIFY2(reference.save(mReference, &error), qPrintable(error));
}

Run TestThumbnailSandbox::thumbnailInSandbox(const QString &layout, const QString &shown,
                                             const QString &outputFolder, int size)
{
    const QString app = QDir(testsupport::builtAppFolder()).canonicalPath();
    const QString input = QStringLiteral("/tmp/gnome-desktop-file-to-thumbnail.Q8K");
    QStringList args = gnomeSandbox();
    // A desktop session's environment, which the sandbox cannot reach.
    args << QStringLiteral("--setenv") << QStringLiteral("DISPLAY") << QStringLiteral(":0")
         << QStringLiteral("--setenv") << QStringLiteral("WAYLAND_DISPLAY") << QStringLiteral("wayland-0")
         << QStringLiteral("--setenv") << QStringLiteral("XDG_RUNTIME_DIR") << QStringLiteral("/run/user/%1").arg(::getuid())
         << QStringLiteral("--unsetenv") << QStringLiteral("QT_QPA_PLATFORM")
         << QStringLiteral("--setenv") << QStringLiteral("PATH") << QStringLiteral("/opt/quadrivo-app:/usr/bin")
         << QStringLiteral("--ro-bind") << app << QStringLiteral("/opt/quadrivo-app")
         << QStringLiteral("--ro-bind") << shown << QStringLiteral("/srv/shown")
         << QStringLiteral("--bind") << outputFolder << QStringLiteral("/tmp")
         << QStringLiteral("--ro-bind") << layout << input;
    // The sanitizer build's runtime reads its suppression files, and LeakSanitizer's check at
    // exit traces the process, which GNOME's filter refuses.
    if (testsupport::kUnderAddressSanitizer)
        args << QStringLiteral("--ro-bind") << QStringLiteral(QUADRIVO_SANITIZER_SUPPRESSIONS)
             << QStringLiteral(QUADRIVO_SANITIZER_SUPPRESSIONS);
    const int filter = testsupport::kUnderAddressSanitizer ? -1 : gnomeSeccompFilter();
    if (filter >= 0)
        args << QStringLiteral("--seccomp") << QString::number(filter);
    args << thumbnailerCommand(input, QStringLiteral("/tmp/gnome-desktop-thumbnailer.png"), size);

    Run run;
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(QStandardPaths::findExecutable(QStringLiteral("bwrap")), args);
    const bool ended = process.waitForFinished(60000);
    run.milliseconds = timer.elapsed();
    if (filter >= 0)
        ::close(filter);
    if (!ended)
        process.kill();
    process.waitForFinished();
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

void TestThumbnailSandbox::unreadablePicturesAreNumbered_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("128") << 128;
    QTest::newRow("256") << 256;
}

void TestThumbnailSandbox::unreadablePicturesAreNumbered()
{
    QFETCH(int, size);
    QTemporaryDir output;
    QVERIFY(output.isValid());

    const Run run = thumbnailInSandbox(mLayout, mShown, output.path(), size);
    QVERIFY2(run.status == 0, qPrintable(QStringLiteral("status %1: %2").arg(run.status).arg(run.err)));
    // Bounded: the crashing metafile ends within the renderer's own limit.
    QVERIFY2(run.milliseconds < metafileRendererTimeoutMs() + 20000, qPrintable(QString::number(run.milliseconds)));
    // The file manager removes its folder after reading the thumbnail: nothing else may be left.
    QCOMPARE(QDir(output.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             (QStringList{QStringLiteral("gnome-desktop-file-to-thumbnail.Q8K"), QStringLiteral("gnome-desktop-thumbnailer.png")}));
    const QImage thumbnail = QImage(output.path() + QStringLiteral("/gnome-desktop-thumbnailer.png"), "PNG")
                                 .convertToFormat(QImage::Format_RGB32);
    QCOMPARE(thumbnail.size(), QSize(size, size * 3 / 4));

    // The cells the sandbox shows are drawn as outside it: compared with the thumbnail of the
    // same layout made outside, where every picture is read.
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    QProcess q8k;
    q8k.start(testsupport::builtAppFolder() + QStringLiteral("/q8k"),
              {QStringLiteral("thumbnail"), mReference, outside.filePath(QStringLiteral("t.png")),
               QStringLiteral("--size"), QString::number(size)});
    QVERIFY(q8k.waitForFinished(60000));
    const QImage reference = QImage(outside.filePath(QStringLiteral("t.png")), "PNG").convertToFormat(QImage::Format_RGB32);
    QCOMPARE(reference.size(), thumbnail.size());
    for (const int k : {1, 2, 5, 9})
        QVERIFY2(cellOf(thumbnail, k) == cellOf(reference, k), qPrintable(QStringLiteral("cell %1").arg(k)));
    // The metafile's rectangle, drawn by the renderer inside the sandbox.
    const QColor rectangle = QColor(cellOf(thumbnail, 5).pixel(size * 20 / 512, size * 12 / 512));
    QVERIFY2(qAbs(rectangle.red() - 18) <= 8 && qAbs(rectangle.blue() - 86) <= 8, qPrintable(rectangle.name()));

    // The others (the user's pictures, and the metafile that crashed its renderer) are grey
    // squares holding their numbers: dark digits over a good part of the square, different
    // numbers drawn differently.
    for (const int k : {3, 4, 6, 7, 8, 10, 11, 12}) {
        const QImage square = cellOf(thumbnail, k);
        QCOMPARE(QColor(square.pixel(2, 2)), QColor(0xd4, 0xd4, 0xd4));
        int dark = 0;
        for (int y = 0; y < square.height(); ++y)
            for (int x = 0; x < square.width(); ++x)
                dark += qGray(square.pixel(x, y)) < 0x60;
        QVERIFY2(dark > square.width() * square.height() / 50, qPrintable(QStringLiteral("cell %1: %2").arg(k).arg(dark)));
    }
    QVERIFY(cellOf(thumbnail, 3) != cellOf(thumbnail, 7));
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString why = sandboxUnavailable();
    if (!why.isEmpty()) {
        std::fprintf(stderr, "SKIP: the thumbnailer's sandbox cannot be tested here: %s\n", qPrintable(why));
        return 77;
    }
    TestThumbnailSandbox test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_thumbnailsandbox.moc"
