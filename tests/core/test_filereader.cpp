/*
 * Checks how whole files are read and how failures are worded, working on real files, pipes, links
 * and sockets made in one temporary folder. Paths are built as native bytes from that folder's
 * name and decoded to QString only where a message or LayoutText needs one. Failing reads are
 * checked for the full message, path and reason together, so the reason texts and the path
 * shortening are tested on their own as well. Data functions compute their expected reasons with
 * no translator installed, so a test that installs one has to take it away again.
 */
#include "core/filereader.h"
#include "core/layouttext.h"
#include "core/messages.h"
#include "core/reasons.h"
#include "support/filebytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quadrivo;
using testsupport::writeNativeBytes;

namespace {

// What a data row puts at the test path before reading it. Missing puts nothing there.
enum class Make { Fifo, ZeroDevice, RandomDevice, Socket, Folder, OverSize, Missing };

} // namespace

// Qt Test pairs each `_data` slot with the slot of the same name and runs the tests in declaration
// order. They share one folder, so every test needs file names of its own.
class TestFileReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void refusesWhatIsNotASmallRegularFile_data();
    void refusesWhatIsNotASmallRegularFile();
    void readsExactPathBytes();
    void nulByteInNameIsRefused();
    void readsUpToTheLimit();
    void shortenedPath_data();
    void shortenedPath();
    void longLineRoundTripsAndShowsShortened();
    void reasonsFollowTheInstalledTranslation_data();
    void reasonsFollowTheInstalledTranslation();

private:
    QTemporaryDir mDir;
    // Kept as bytes so that a test can append names that are not valid text in the file system's
    // encoding.
    QByteArray mFolder;   // native, ending with '/'
};

void TestFileReader::initTestCase()
{
    // A failed check here makes Qt Test skip the other tests, which could do nothing without the
    // folder.
    QVERIFY(mDir.isValid());
    mFolder = QFile::encodeName(mDir.path()) + '/';
}

void TestFileReader::refusesWhatIsNotASmallRegularFile_data()
{
    // The enum travels through the table as a plain int and is cast back in the switch.
    QTest::addColumn<int>("make");
    QTest::addColumn<QString>("reason");

    QTest::newRow("named pipe") << int(Make::Fifo) << notRegularFileReason(S_IFIFO);
    // The expected type is that of the link's target, a character device, so the check has to
    // follow links.
    QTest::newRow("/dev/zero through a link") << int(Make::ZeroDevice) << notRegularFileReason(S_IFCHR);
    QTest::newRow("/dev/urandom through a link") << int(Make::RandomDevice) << notRegularFileReason(S_IFCHR);
    // A socket cannot even be opened: the system's reason.
    QTest::newRow("socket") << int(Make::Socket) << qt_error_string(ENXIO);
    // A folder is expected to give the system's text for EISDIR, not the program's own "not a
    // regular file" reason.
    QTest::newRow("folder") << int(Make::Folder) << QStringLiteral("Is a directory");
    QTest::newRow("over the limit") << int(Make::OverSize) << QStringLiteral("File too large");
    QTest::newRow("missing") << int(Make::Missing) << QStringLiteral("No such file or directory");
}

// Each of these would block for ever, never end, or take all memory when read to its end; the
// layout reader and the plain reader refuse them at once with the same message.
void TestFileReader::refusesWhatIsNotASmallRegularFile()
{
    QFETCH(int, make);
    QFETCH(QString, reason);

    // Rows share the folder, and mkfifo, symlink and bind all fail on a name that exists. The
    // counter gives each row a new one: coisa1.Q8K, coisa2.Q8K and so on. It also keeps the name
    // of the missing row unused.
    static int serial = 0;
    const QByteArray path = mFolder + "coisa" + QByteArray::number(++serial) + ".Q8K";
    switch (Make(make)) {
    case Make::Fifo:
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        break;
    case Make::ZeroDevice:
        QCOMPARE(::symlink("/dev/zero", path.constData()), 0);
        break;
    case Make::RandomDevice:
        QCOMPARE(::symlink("/dev/urandom", path.constData()), 0);
        break;
    case Make::Socket: {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(s >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address field must hold the path and its ending NUL, so a path exactly as long as
        // the field is already too long.
        if (size_t(path.size()) >= sizeof address.sun_path) {
            ::close(s);
            QSKIP("temporary folder too deep for a socket name");
        }
        qstrcpy(address.sun_path, path.constData());
        // The result is kept and checked after the close, because a failing QCOMPARE returns at
        // once and would leave the descriptor open. Closing does not remove the name bind made, so
        // a socket file stays at the path.
        const int bound = ::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::close(s);
        QCOMPARE(bound, 0);
        break;
    }
    case Make::Folder:
        QVERIFY(QDir().mkdir(QFile::decodeName(path)));
        break;
    case Make::OverSize: {
        // Sparse: costs no disk, claims one byte over the limit.
        QFile file(QFile::decodeName(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(kLayoutFileLimit + 1));
        break;
    }
    case Make::Missing:
        break;
    }

    const QString expected = cannotOpenFileMessage(QFile::decodeName(path), reason);
    // A marker value: a refused read must leave the caller's buffer as it was, not merely empty.
    QByteArray data("untouched");
    QString error;
    QVERIFY(!readWholeFile(path, kLayoutFileLimit, &data, &error));
    QCOMPARE(error, expected);
    QCOMPARE(data, QByteArray("untouched"));

    // The same holds for a layout: after a refused load it still equals the placeholder it started
    // as.
    LayoutText text = LayoutText::placeholder();
    QVERIFY(!text.load(QFile::decodeName(path), &error));
    QCOMPARE(error, expected);
    QCOMPARE(text, LayoutText::placeholder());
}

void TestFileReader::readsExactPathBytes()
{
    // A folder named in Latin-1: not UTF-8, so no QString names it exactly.
    const QByteArray folder = mFolder + "pa\xe7o/";
    // Made with the system call because QDir takes a QString, which cannot carry the lone byte
    // 0xE7.
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    const QByteArray path = folder + "layout.Q8K";
    QVERIFY(writeNativeBytes(path, "a\r\nb\r\n"));

    QByteArray data;
    QString error;
    QVERIFY2(readWholeFile(path, kLayoutFileLimit, &data, &error), qPrintable(error));
    QCOMPARE(data, QByteArray("a\r\nb\r\n"));
    // The name as a QString has lost its byte; it names another, missing file.
    QVERIFY(QFile::encodeName(QFile::decodeName(path)) != path);
    QVERIFY(!readWholeFile(QFile::encodeName(QFile::decodeName(path)), kLayoutFileLimit, &data, &error));

    // QTemporaryDir cannot remove what it cannot name.
    ::unlink(path.constData());
    ::rmdir(folder.constData());
}

void TestFileReader::nulByteInNameIsRefused()
{
    const QByteArray real = mFolder + "x.png";
    QVERIFY(writeNativeBytes(real, "conteúdo"));
    // The length is given since the constructor would otherwise stop at the leading NUL and append
    // nothing. The system would also stop there and open x.png, which exists, so a reader without
    // its own check would succeed on the wrong file.
    const QByteArray withNul = real + QByteArray("\0.Q8K", 5);

    QByteArray data;
    QString error;
    QVERIFY(!readWholeFile(withNul, kLayoutFileLimit, &data, &error));
    QCOMPARE(error, cannotOpenFileMessage(QFile::decodeName(withNul), nulInNameReason()));
    QVERIFY(data.isEmpty());
}

void TestFileReader::readsUpToTheLimit()
{
    const QByteArray path = mFolder + "exact.bin";
    QVERIFY(writeNativeBytes(path, QByteArray(70000, 'q')));
    QByteArray data;
    QString error;
    // The limit is inclusive: 70000 bytes pass with a limit of 70000 and are refused with 69999.
    QVERIFY2(readWholeFile(path, 70000, &data, &error), qPrintable(error));
    QCOMPARE(data, QByteArray(70000, 'q'));
    QVERIFY(!readWholeFile(path, 69999, &data, &error));
    QCOMPARE(error, cannotOpenFileMessage(QFile::decodeName(path), QStringLiteral("File too large")));

    const QByteArray empty = mFolder + "empty.bin";
    QVERIFY(writeNativeBytes(empty, QByteArray()));
    // An empty file is a successful read of no bytes, not an error.
    QVERIFY2(readWholeFile(empty, 10, &data, &error), qPrintable(error));
    QCOMPARE(data, QByteArray());
}

void TestFileReader::shortenedPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("shown");

    const QString a100(100, u'a');
    const QString z100(100, u'z');
    const QString limit = QString(kMessagePathLimit, u'm');
    QTest::newRow("short") << "/t/0.bmp" << "/t/0.bmp";
    QTest::newRow("at the limit") << limit << limit;
    // 100 + (limit - 199) + 100 characters is the limit plus one, the shortest path that is cut.
    // The first and last 100 characters remain around one ellipsis.
    QTest::newRow("one over") << a100 + QString(kMessagePathLimit - 199, u'm') + z100
                              << a100 + QChar(0x2026) + z100;
    // The extension counts towards the last 100 characters: 96 of the z's and the 4 of ".bmp".
    QTest::newRow("ten million") << a100 + QString(10'000'000, u'm') + z100 + QStringLiteral(".bmp")
                                 << a100 + QChar(0x2026) + z100.mid(4) + QStringLiteral(".bmp");
    // A character outside the basic plane straddling a cut is left out whole, never halved.
    const QString clef = QString::fromUtf8("\xf0\x9d\x84\x9e");
    // The clef takes two UTF-16 units. After 99 letters its first unit is number 100 and its
    // second falls beyond the cut, so only the 99 letters stay; the tail mirrors this.
    QTest::newRow("surrogates at both cuts")
        << QString(99, u'a') + clef + QString(kMessagePathLimit, u'm') + clef + QString(99, u'z')
        << QString(99, u'a') + QChar(0x2026) + QString(99, u'z');
    // With 98 letters the clef's two units are numbers 99 and 100, so it fits and is kept.
    QTest::newRow("surrogates inside both ends")
        << QString(98, u'a') + clef + QString(kMessagePathLimit, u'm') + clef + QString(98, u'z')
        << QString(98, u'a') + clef + QChar(0x2026) + clef + QString(98, u'z');
}

void TestFileReader::shortenedPath()
{
    QFETCH(QString, path);
    QFETCH(QString, shown);
    // The qualifier is needed: inside the class the plain name means this test slot, which hides
    // the function under test.
    QCOMPARE(quadrivo::shortenedPath(path), shown);
    QCOMPARE(cannotOpenFileMessage(path, QStringLiteral("R")),
             QStringLiteral("Cannot open file \"%1\". R").arg(shown));
    QCOMPARE(cannotCreateFileMessage(path, QStringLiteral("R")),
             QStringLiteral("Cannot create file \"%1\". R").arg(shown));
}

void TestFileReader::longLineRoundTripsAndShowsShortened()
{
    const QByteArray line = "/" + QByteArray(10 * 1024 * 1024, 'p') + "/0.bmp";
    LayoutText text = LayoutText::placeholder();
    text.setLine(1, line);
    const QString path = QFile::decodeName(mFolder + "longo.Q8K");
    QString error;
    QVERIFY2(text.save(path, &error), qPrintable(error));

    LayoutText back;
    QVERIFY2(back.load(path, &error), qPrintable(error));
    QCOMPARE(back, text);
    QCOMPARE(back.address(1), line);

    // The view shows it cut down; the other lines whole.
    const QStringList shown = back.toDisplayText().split(u'\n');
    QCOMPARE(shown.size(), 25);
    // kDisplayLineKeep characters from each end and one character in place of the middle.
    QCOMPARE(shown.at(0).size(), 2 * LayoutText::kDisplayLineKeep + 1);
    QVERIFY(shown.at(0).startsWith(QStringLiteral("/ppp")));
    QVERIFY(shown.at(0).endsWith(QStringLiteral("ppp/0.bmp")));
    QCOMPARE(shown.at(1), QStringLiteral("%2:-address%"));
}

void TestFileReader::reasonsFollowTheInstalledTranslation_data()
{
    // 0: the program's reason for a pipe, 1: for a NUL byte; otherwise the system's for that code.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("english");      // with no translation installed (q8k)
    QTest::addColumn<QString>("portuguese");   // with the program's Portuguese installed

    QTest::newRow("named pipe") << 0 << "Not a regular file (a named pipe)"
                                << QString::fromUtf8("Não é um arquivo comum (é um pipe nomeado)");
    QTest::newRow("NUL byte") << 1 << "The file name holds a NUL byte"
                              << QString::fromUtf8("O nome do arquivo contém um byte NUL");
    QTest::newRow("EISDIR") << EISDIR << "Is a directory" << QString::fromUtf8("É uma pasta");
    QTest::newRow("EFBIG") << EFBIG << "File too large" << QString::fromUtf8("Arquivo grande demais");
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << "File name too long"
                                  << QString::fromUtf8("Nome de arquivo longo demais");
    QTest::newRow("EIO") << EIO << "Input/output error" << QString::fromUtf8("Erro de entrada/saída");
    // Qt's translation has this one; the program's leaves it to Qt.
    QTest::newRow("ENOENT") << ENOENT << "No such file or directory" << "No such file or directory";
}

void TestFileReader::reasonsFollowTheInstalledTranslation()
{
    QFETCH(int, which);
    QFETCH(QString, english);
    QFETCH(QString, portuguese);
    // A lambda, not a stored string, so that each call looks the text up again under whichever
    // translator is installed at that moment.
    auto reason = [which] {
        return which == 0 ? notRegularFileReason(S_IFIFO) : which == 1 ? nulInNameReason() : systemReason(which);
    };
    // The test runs in the C locale: the system's texts are the C library's English ones.
    QCOMPARE(reason(), english);
    // 0 and 1 are labels of this table, not error codes, so only larger values can be compared
    // with the system's text.
    if (which > 1)
        QCOMPARE(reason(), qt_error_string(which));
    {
        // The block bounds the translator's life: a QTranslator takes itself out of the
        // application when destroyed, which is why the reason is English again after it.
        PortugueseTexts texts;
        QVERIFY(QCoreApplication::installTranslator(&texts));
        QCOMPARE(reason(), portuguese);
        // The message around the reason is the platform's and stays.
        const QString pipe = QFile::decodeName(mFolder) + QStringLiteral("x.bmp");
        // Checks one reason inside a real failure too. Only this row makes the pipe, so its fixed
        // name is created once.
        if (which == 0) {
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
            QByteArray data;
            QString error;
            QVERIFY(!readWholeFile(QFile::encodeName(pipe), 1024, &data, &error));
            QCOMPARE(error, QStringLiteral("Cannot open file \"%1\". ").arg(pipe) + portuguese);
        }
    }
    QCOMPARE(reason(), english);
}

// Creates a QCoreApplication without a GUI, which is enough for installing translators and needs
// no display.
QTEST_GUILESS_MAIN(TestFileReader)
#include "test_filereader.moc"
