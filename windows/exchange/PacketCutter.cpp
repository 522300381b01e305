/*
 * Keeps the run's one line cutter: feed checks each byte against the end mark, collects the other
 * bytes in PacketBuffer, and passes each finished line, decoded with the chosen code page, to the
 * sink.
 */
#include "PacketCutter.h"

#include <QStringDecoder>

namespace {
const QByteArray DefaultCodePage = QByteArrayLiteral("windows-1256");
}

PacketCutter::PacketCutter(const QByteArray &codePage)
{
    setCodePage(codePage);
}

void PacketCutter::setCodePage(const QByteArray &codePage)
{
    // An unknown code page falls back to the default; if that is unknown too, decode falls back to
    // Latin-1.
    m_codePage = QStringDecoder(codePage.constData()).isValid() ? codePage : DefaultCodePage;
    m_decoder = QStringDecoder(m_codePage.constData());
}

QString PacketCutter::decode(const QByteArray &bytes) const
{
    if (!m_decoder.isValid())
        return QString::fromLatin1(bytes);
    // Clears anything a previous text left half-decoded.
    m_decoder.resetState();
    return m_decoder.decode(bytes);
}

void PacketCutter::emitLine()
{
    // The buffer is already empty when the sink runs.
    const QByteArray line = PacketBuffer;
    PacketBuffer.clear();
    if (m_sink)
        m_sink(decode(line));
}

void PacketCutter::feed(const QByteArray &block)
{
    for (const char byte : block) {
        if (byte == PacketEndMark.at(EndMarkPos - 1)) {
            if (EndMarkPos == PacketEndMark.size()) {
                emitLine();
                EndMarkPos = 1;
            } else {
                ++EndMarkPos;
            }
            continue;
        }
        // The end-mark bytes matched so far are dropped; a byte that begins
        // the end mark begins it anew.
        if (EndMarkPos > 1 && byte == PacketEndMark.at(0)) {
            EndMarkPos = 2;
            continue;
        }
        EndMarkPos = 1;
        PacketBuffer.append(byte);
        // A 5000-byte run without CR LF comes out as 4096 bytes, then 904 bytes with whatever
        // follows.
        if (PacketBuffer.size() >= MaxLineBytes)
            emitLine();
    }
}

PacketCutter &ExchangeLineCutter()
{
    static PacketCutter cutter;
    return cutter;
}
