// Files handed to the editor: what each is by its name, the order they are taken in, and the
// message of a later start as the running editor reads it from whoever reaches its socket.
#include <QtTest>

#include "core/handedfiles.h"

using namespace quadrivo;

namespace {

// Four bytes, highest first, as counts and lengths stand in a message: number(10) gives 00 00 00
// 0a.
QByteArray number(quint32 value)
{
    QByteArray out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
    return out;
}

QStringList paths(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *text : texts)
        out.append(QString::fromUtf8(text));
    return out;
}

// One path as it stands in a message: its length in bytes, not characters, then the bytes. Taking
// raw bytes lets a row build what a QString could not carry, such as UTF-8 cut short.
QByteArray pathEntry(const QByteArray &bytes)
{
    return number(quint32(bytes.size())) + bytes;
}

} // namespace

class TestHandedFiles : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("kind");
        const int layout = int(HandedFileKind::Layout), marker = int(HandedFileKind::SetMarker),
                  other = int(HandedFileKind::Other);
        QTest::newRow("layout") << "/m/castelo.Q8K" << layout;
        QTest::newRow("layout, lower case") << "castelo.q8k" << layout;
        QTest::newRow("tile set marker") << "/t/Demo/Demo.Q8S" << marker;
        QTest::newRow("older tile set marker") << "/t/x.q1s" << marker;
        QTest::newRow("QKS marker") << "/t/x.QKS" << marker;
        QTest::newRow("collision marker") << "/c/Demo/Demo.Q8C" << marker;
        // The middle character is bounded: 1, 8 and K pass before S above, 0 and 9 do not. Before
        // C, 8 passes and 7 does not.
        QTest::newRow("Q9S is none") << "/t/x.Q9S" << other;
        QTest::newRow("Q0S is none") << "/t/x.Q0S" << other;
        QTest::newRow("Q7C is none") << "/t/x.Q7C" << other;
        QTest::newRow("bitmap") << "/t/0.bmp" << other;
        QTest::newRow("no extension") << "/t/Q8K" << other;
        QTest::newRow("extension only in the folder") << "/t.Q8K/x" << other;
        QTest::newRow("extension before the last dot") << "/t/x.Q8K.txt" << other;
    }
    void kinds()
    {
        QFETCH(QString, path);
        QFETCH(int, kind);
        QCOMPARE(int(handedFileKind(path)), kind);
    }

    void markersComeFirstInTheirOrder()
    {
        // The markers stand second and fourth and move to the front without changing places; the
        // other three keep a, b, d. A sort by kind would bring the two layouts together and lose
        // that order.
        const QStringList given = paths({"/a.Q8K", "/s/1.Q8S", "/b.txt", "/c/2.Q8C", "/d.Q8K"});
        QCOMPARE(markersFirst(given), paths({"/s/1.Q8S", "/c/2.Q8C", "/a.Q8K", "/b.txt", "/d.Q8K"}));
    }

    void messageRoundTrip_data()
    {
        QTest::addColumn<QStringList>("given");
        QTest::newRow("none: only shown") << QStringList();
        QTest::newRow("one") << paths({"/home/ana/castelo.Q8K"});
        // A path may hold line ends, so only the length before it tells where it stops.
        QTest::newRow("names with line ends, spaces and accents")
            << paths({"/tmp/ção ñ/a\nb.Q8K", "/x/Demo.Q8S", "/ /c.Q8C"});
        // One slash and kMaxPathBytes - 1 letters make exactly kMaxPathBytes bytes: the bound
        // itself is still allowed.
        QTest::newRow("the longest path") << QStringList{u'/' + QString(HandedFilesReader::kMaxPathBytes - 1, u'a')};
    }
    void messageRoundTrip()
    {
        QFETCH(QStringList, given);
        const QByteArray message = encodeHandedFiles(given);
        // Whole, and a byte at a time as a slow sender's arrives.
        HandedFilesReader whole;
        QCOMPARE(whole.feed(message), HandedFilesReader::Complete);
        QCOMPARE(whole.paths(), given);
        HandedFilesReader bytewise;
        // Every shorter prefix must leave the reader waiting and the last byte must complete it,
        // so it reports neither too early nor too late.
        for (qsizetype i = 0; i < message.size(); ++i)
            QCOMPARE(bytewise.feed(message.mid(i, 1)),
                     i + 1 < message.size() ? HandedFilesReader::Reading : HandedFilesReader::Complete);
        QCOMPARE(bytewise.paths(), given);
    }

    void hostileMessages_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("state");
        const int reading = HandedFilesReader::Reading, invalid = HandedFilesReader::Invalid;
        const QByteArray head = "Q8KF" + number(1);
        QTest::newRow("other magic") << QByteArray("GET / HTTP/1.0\r\n\r\n") << invalid;
        QTest::newRow("too many paths") << "Q8KF" + number(HandedFilesReader::kMaxPaths + 1) << invalid;
        // Read as a signed number this count would be -1 and pass a check against the upper bound
        // alone.
        QTest::newRow("count of 2^32 - 1") << "Q8KF" + number(0xffffffffu) << invalid;
        QTest::newRow("empty path") << head + number(0) << invalid;
        // No path bytes follow: the length alone is enough to refuse.
        QTest::newRow("path over the bound")
            << head + number(HandedFilesReader::kMaxPathBytes + 1) << invalid;
        QTest::newRow("relative path") << head + pathEntry("rel/a.Q8K") << invalid;
        // The size is given because a QByteArray made from the bare literal would stop at the NUL
        // and hold a good path, /a.
        QTest::newRow("NUL in the path") << head + pathEntry(QByteArray("/a\0b.Q8K", 8)) << invalid;
        QTest::newRow("not UTF-8") << head + pathEntry("/a\xc3\x28.Q8K") << invalid;
        QTest::newRow("UTF-8 cut short") << head + pathEntry("/a\xc3") << invalid;
        // A lax decoder turns c0 af into 2f, a slash, though only the one-byte form is valid.
        QTest::newRow("overlong UTF-8 slash") << head + pathEntry("/a\xc0\xaf") << invalid;
        QTest::newRow("bytes after the message") << encodeHandedFiles(paths({"/a.Q8K"})) + "x" << invalid;
        QTest::newRow("header only, paths to come") << head << reading;
        // Ten bytes announced, four arrived: an unfinished entry is waited for, not refused.
        QTest::newRow("half a path") << head + number(10) + "/abc" << reading;
    }
    void hostileMessages()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, state);
        HandedFilesReader reader;
        QCOMPARE(int(reader.feed(bytes)), state);
        QVERIFY(reader.paths().isEmpty() || state == HandedFilesReader::Reading);
        if (state == HandedFilesReader::Invalid) {
            // Nothing afterwards makes it good again.
            QCOMPARE(reader.feed(encodeHandedFiles(paths({"/a.Q8K"}))), HandedFilesReader::Invalid);
            QVERIFY(reader.paths().isEmpty());
        }
    }

    // A sender that never ends its message is cut off at the size bound, however it sends.
    void sizeBound()
    {
        HandedFilesReader reader;
        // The greatest count allowed, so that the size and not the count ends the loop. That holds
        // while kMaxPaths of the longest entries exceed kMaxMessageBytes; otherwise the reader
        // would end up Complete.
        QCOMPARE(reader.feed("Q8KF" + number(HandedFilesReader::kMaxPaths)), HandedFilesReader::Reading);
        const QByteArray entry = pathEntry("/" + QByteArray(HandedFilesReader::kMaxPathBytes - 1, 'a'));
        HandedFilesReader::State state = HandedFilesReader::Reading;
        qint64 sent = 8;
        while (state == HandedFilesReader::Reading) {
            state = reader.feed(entry);
            sent += entry.size();
        }
        QCOMPARE(state, HandedFilesReader::Invalid);
        // The feed that crosses the bound is counted whole, so the sum may pass it by up to one
        // entry.
        QVERIFY(sent <= HandedFilesReader::kMaxMessageBytes + entry.size());
    }
};

QTEST_GUILESS_MAIN(TestHandedFiles)
#include "test_handedfiles.moc"
