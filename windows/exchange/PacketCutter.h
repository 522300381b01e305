#pragma once
// Cuts the bytes an exchange sends into lines at each CR LF, the same way for
// the serial line and the network link. The state outlives the monitor
// window: a tail without its end mark waits for the next block, from either
// link, also across closing and reopening the window.
//
// A CR that is not followed by LF is dropped (the line goes on), and a CR
// after such a CR starts the end mark again, so CR CR LF ends a line as CR LF
// does. A line that grows past MaxLineBytes is handed on in pieces of that
// size, so a link that never sends an end mark cannot grow it without bound.

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <functional>

class PacketCutter
{
public:
    static constexpr int MaxLineBytes = 4096;

    // `codePage`: the single-byte code page of the exchange's text
    // (windows-1256 when empty or unknown to this machine).
    explicit PacketCutter(const QByteArray &codePage = {});

    void setCodePage(const QByteArray &codePage);
    // Called with each line, without its end mark.
    void setSink(std::function<void(const QString &line)> sink) { m_sink = std::move(sink); }

    void feed(const QByteArray &block);

    QByteArray PacketBuffer;
    const QByteArray PacketEndMark = QByteArrayLiteral("\r\n");
    int EndMarkPos = 1; // 1-based place in PacketEndMark of the byte expected next

    QString decode(const QByteArray &bytes) const;

private:
    void emitLine();

    QByteArray m_codePage;
    // Made once, reset for each text: opening a converter costs more than
    // decoding a short line, and a flood of short lines opened thousands.
    mutable QStringDecoder m_decoder;
    std::function<void(const QString &)> m_sink;
};

// The one cutter of the run, shared by the monitor's serial and network links.
PacketCutter &ExchangeLineCutter();
