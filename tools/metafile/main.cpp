// quadrivo-metafile: draws one metafile for the editor or q8k, in a process of its own.
//
// It reads one request frame on its standard input and writes one reply frame on its standard
// output (pictures/metafileframes.h), then exits with status 0; anything else (a crash, a kill,
// another status) is a refused picture for the program that started it. It limits its own
// address space, loads what Qt needs to draw text, then closes its jail (jail.h) before it reads
// a byte of the metafile. It opens no file by name.
//
// `quadrivo-metafile --jail-probe <file>` closes the jail the same way, then tries what the jail
// must refuse and prints one line per attempt ("<what> refused" or "<what> allowed"): the tests'
// way to see that it holds. QUADRIVO_METAFILE_NO_LANDLOCK set in the environment closes the jail
// as on a kernel without Landlock (seccomp alone, which opens no file at all).

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <fcntl.h>
#include <iconv.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "jail.h"
#include "pictures/metafileframes.h"
#include "pictures/error.h"
#include "pictures/metafile.h"

// The sanitizer build's leak check (kAddressSanitizer, for the preprocessor).
#if defined(__SANITIZE_ADDRESS__)
#define QUADRIVO_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUADRIVO_LEAK_CHECK 1
#endif
#endif
#ifndef QUADRIVO_LEAK_CHECK
#define QUADRIVO_LEAK_CHECK 0
#endif
#if QUADRIVO_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

using namespace quadrivo;
using namespace quadrivo::metafileframes;

namespace {

// The address space the drawing may use. The sanitizer build reserves terabytes of shadow
// memory at its start, so there the limit cannot apply and is not set (see docs/reliability.md).
constexpr rlim_t kAddressSpace = rlim_t(512) << 20;

void limitResources()
{
    const rlimit noCore = {0, 0};   // a crash leaves no core file in anybody's folder
    setrlimit(RLIMIT_CORE, &noCore);
    if (!kAddressSanitizer) {
        const rlimit space = {kAddressSpace, kAddressSpace};
        setrlimit(RLIMIT_AS, &space);
    }
}

void checkLeaksBeforeJail()
{
#if QUADRIVO_LEAK_CHECK
    __lsan_do_recoverable_leak_check();
#endif
}

// What the drawing loads on demand from files, loaded while files can still be opened: the C
// library's UTF-16 converter (a module it maps when first asked, for the EMF converter's text),
// fontconfig's configuration and the default font's files (without Landlock the jail opens no
// file later). The converter is kept open so that its module stays mapped.
void loadBeforeJail()
{
    static const iconv_t utf16 = iconv_open("UTF-8", "UTF-16LE");
    Q_UNUSED(utf16);
    QFontDatabase::families();
    QImage page(64, 16, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawText(2, 12, QStringLiteral("Ag"));
}

bool readAll(int fd, char *to, size_t count)
{
    while (count > 0) {
        const ssize_t n = ::read(fd, to, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        to += n;
        count -= size_t(n);
    }
    return true;
}

bool writeAll(int fd, const char *from, size_t count)
{
    while (count > 0) {
        const ssize_t n = ::write(fd, from, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        from += n;
        count -= size_t(n);
    }
    return true;
}

bool reply(quint32 status, quint32 jail, const QImage &picture)
{
    const quint32 words[kReplyWords] = {kReplyMagic, status, jail, quint32(picture.width()),
                                        quint32(picture.height())};
    if (!writeAll(1, reinterpret_cast<const char *>(words), sizeof words))
        return false;
    for (int y = 0; y < picture.height(); ++y) {
        if (!writeAll(1, reinterpret_cast<const char *>(picture.constScanLine(y)),
                      size_t(picture.width()) * 4))
            return false;
    }
    return true;
}

// Draws the request on standard input; the picture's top-left corner of at most the size asked.
int render(quint32 jail)
{
    quint32 words[kRequestWords];
    if (!readAll(0, reinterpret_cast<char *>(words), sizeof words) || words[0] != kRequestMagic
        || words[1] > 1 || words[2] < 1 || words[2] > kMaxSide || words[3] < 1
        || words[3] > kMaxSide || words[4] > kMaxFileBytes)
        return 2;
    QByteArray bytes;
    try {
        bytes.resize(qsizetype(words[4]));
    } catch (const std::bad_alloc &) {
        return 2;
    }
    if (!readAll(0, bytes.data(), size_t(bytes.size())))
        return 2;
    QImage picture;
    try {
        picture = renderMetafile(bytes, words[1] == 1);
        if (picture.width() > int(words[2]) || picture.height() > int(words[3]))
            picture = picture.copy(0, 0, std::min(picture.width(), int(words[2])),
                                   std::min(picture.height(), int(words[3])));
        picture = picture.convertToFormat(QImage::Format_RGB32);
    } catch (const PlatformError &) {
        picture = QImage();
    } catch (const std::bad_alloc &) {
        picture = QImage();
    }
    const bool drawn = !picture.isNull();
    return reply(drawn ? kPicture : kNotValid, jail, drawn ? picture : QImage()) ? 0 : 2;
}

// What the jail must refuse, tried one by one.
int probe(quint32 jail, const char *file)
{
    std::printf("jail %s\n", (jail & kJailLandlock) ? "seccomp+landlock" : "seccomp");
    auto say = [](const char *what, bool refused) {
        std::printf("%s %s\n", what, refused ? "refused" : "allowed");
    };
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    say("open", fd < 0);
    const std::string made = std::string(file) + ".made";   // beside the file, which the test owns
    say("create", ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600) < 0);
    say("socket", ::socket(AF_INET, SOCK_STREAM, 0) < 0);
    say("unix-socket", ::socket(AF_UNIX, SOCK_STREAM, 0) < 0);
    say("signal", ::kill(::getppid(), 0) != 0);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    say("fork", child < 0);
    // More than the address space allowed (the sanitizer build sets no limit).
    static void *volatile block = nullptr;
    block = std::malloc(size_t(768) << 20);
    say("768-MB", block == nullptr);
    std::free(block);
    std::fflush(stdout);
    char *const argv[] = {const_cast<char *>("/bin/true"), nullptr};
    ::execv("/bin/true", argv);
    say("exec", true);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    limitResources();
    const bool probing = argc == 3 && std::strcmp(argv[1], "--jail-probe") == 0;
    if (argc != 1 && !probing) {
        std::fprintf(stderr, "usage: %s (a request on standard input)\n", argv[0]);
        return 2;
    }
    // No display: the drawing needs none, and the renderer connects to nothing.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    loadBeforeJail();
    QByteArrayList readable = fontFolders();
    if (kAddressSanitizer) {
        // The leak check at exit reads this process's threads and maps, and its suppressions
        // file, which it reads at its first run: run once here, while files can be opened.
        readable << "/proc/self";
        checkLeaksBeforeJail();
    }
    // The tests' way to see the jail of a kernel without Landlock on one that has it.
    const quint32 jail = closeJail(readable, !qEnvironmentVariableIsSet("QUADRIVO_METAFILE_NO_LANDLOCK"));
    if (jail == 0)
        return 3;   // never drawn without its jail
    const int status = probing ? probe(jail, argv[2]) : render(jail);
    if (kAddressSanitizer && !(jail & kJailLandlock)) {
        // Seccomp alone opens no file, so the leak check at exit could not read /proc/self:
        // in the sanitizer build without Landlock only the check before the jail runs.
        std::fflush(stdout);
        ::_exit(status);
    }
    return status;
}
