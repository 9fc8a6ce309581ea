/*
 * Sorts handed paths by extension and carries them between two processes as one length-prefixed
 * message. encodeHandedFiles() writes the message in one go, while HandedFilesReader takes it in
 * pieces of whatever size arrive. Each feed() adds to the pending bytes, consumes the complete
 * items and stays in Reading until the announced number of paths is there. Paths collected before
 * that are provisional, since a later error discards them.
 */
#include "core/handedfiles.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace quadrivo {

namespace {

const QByteArray kMagic("Q8KF");

void appendNumber(QByteArray &out, quint32 value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.append(char((value >> shift) & 0xff));
}

quint32 numberAt(const QByteArray &bytes, int at)
{
    quint32 value = 0;
    // The cast to quint8 keeps a byte of 0x80 or more from being sign-extended over the higher
    // bits.
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

} // namespace

HandedFileKind handedFileKind(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return HandedFileKind::Other;
    const QString ext = name.mid(dot + 1).toUpper();
    if (ext == QLatin1String("Q8K"))
        return HandedFileKind::Layout;
    if (ext == QLatin1String("QKS") || ext == QLatin1String("Q8C"))
        return HandedFileKind::SetMarker;
    // The name was upper-cased above, so "x.q3s" matches here, while "x.q9s" does not.
    if (ext.size() == 3 && ext[0] == u'Q' && ext[1] >= u'1' && ext[1] <= u'8' && ext[2] == u'S')
        return HandedFileKind::SetMarker;
    return HandedFileKind::Other;
}

QStringList markersFirst(const QStringList &paths)
{
    QStringList markers;
    QStringList rest;
    for (const QString &path : paths)
        (handedFileKind(path) == HandedFileKind::SetMarker ? markers : rest).append(path);
    return markers + rest;
}

QByteArray encodeHandedFiles(const QStringList &paths)
{
    QByteArray out = kMagic;
    appendNumber(out, quint32(paths.size()));
    for (const QString &path : paths) {
        const QByteArray bytes = path.toUtf8();
        appendNumber(out, quint32(bytes.size()));
        out.append(bytes);
    }
    return out;
}

HandedFilesReader::State HandedFilesReader::fail()
{
    mState = Invalid;
    mPending.clear();
    mPaths.clear();
    return mState;
}

HandedFilesReader::State HandedFilesReader::feed(const QByteArray &bytes)
{
    // An empty feed only asks for the state; more bytes after the end turn even a complete message
    // invalid and drop its paths.
    if (mState != Reading)
        return bytes.isEmpty() ? mState : fail();
    // Counts everything ever received, because the pending bytes shrink as items are consumed and
    // would not bound the whole message.
    mReceived += bytes.size();
    if (mReceived > kMaxMessageBytes)
        return fail();
    mPending.append(bytes);

    if (mExpected < 0) {
        if (mPending.size() < kMagic.size() + 4)
            return mState;
        if (!mPending.startsWith(kMagic))
            return fail();
        const quint32 count = numberAt(mPending, kMagic.size());
        if (count > quint32(kMaxPaths))
            return fail();
        mExpected = count;
        mPending.remove(0, kMagic.size() + 4);
    }
    // The path "/a" alone makes 14 bytes: 8 of header, 4 of length, 2 of text. If 10 arrive first,
    // the header is consumed and 2 bytes wait; the next 4 complete the message.
    while (mPaths.size() < mExpected) {
        if (mPending.size() < 4)
            return mState;
        const quint32 length = numberAt(mPending, 0);
        if (length == 0 || length > quint32(kMaxPathBytes))
            return fail();
        // The length stays in the pending bytes until its whole path is there, so the next call
        // reads it again.
        if (mPending.size() < 4 + qsizetype(length))
            return mState;
        const QByteArray bytes = mPending.mid(4, length);
        mPending.remove(0, 4 + length);
        if (bytes.contains('\0') || !bytes.startsWith('/'))
            return fail();
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString path = decoder.decode(bytes);
        if (decoder.hasError())
            return fail();
        mPaths.append(path);
    }
    // All announced paths are read, so leftover bytes mean the count and the content disagree.
    if (!mPending.isEmpty())
        return fail();
    mState = Complete;
    return mState;
}

} // namespace quadrivo
