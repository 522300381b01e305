/*
 * Implements the protected text form. EncryptText turns text into UTF-16LE bytes, runs them
 * through crypt and writes Base64. DecryptText reads the Base64 leniently, trims the bytes to
 * whole UTF-16 units, runs crypt again and rebuilds the text. RC4 XORs the data with a keystream,
 * so crypt is its own inverse and serves both directions. Each buffer that holds clear bytes or
 * key material is overwritten with wipe before it is released.
 */
#include "UnitSecurity.h"

#include "Settings.h"

#include <nettle/arcfour.h>
#include <nettle/base64.h>
#include <nettle/ripemd160.h>

#include <QByteArray>

#include <array>
#include <cstring>

namespace {

// The compiled-in passphrase; a machine-wide setting (or, for tests, the
// environment) may replace it. Values protected with one passphrase can only
// be read with the same one.
QString passphrase()
{
    // Looked up on every crypt call, so a changed environment or setting changes the key for every
    // later call in the same run.
    QString key = qEnvironmentVariable("TIRVANTA_PROTECTION_KEY");
    if (key.isEmpty())
        key = Settings::readString(Settings::Scope::System, QStringLiteral("TextProtectionKey"));
    // Falls back to the compiled-in passphrase when both sources are empty.
    return key.isEmpty() ? QStringLiteral("Vt!k5") : key;
}

QByteArray utf16le(const QString &text)
{
    // A fixed little-endian order, low byte first, whatever the host, so forms agree across
    // machines; a surrogate pair stays as its two units.
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        bytes[2 * i] = char(u & 0xff);
        bytes[2 * i + 1] = char(u >> 8);
    }
    return bytes;
}

void wipe(void *p, size_t n)
{
    // The stores go through a volatile pointer so they cannot be dropped as dead writes before the
    // memory is released.
    volatile unsigned char *v = static_cast<volatile unsigned char *>(p);
    while (n--)
        *v++ = 0;
}

// RC4 keyed with the whole 20-byte digest, keystream from its first byte.
void crypt(QByteArray &bytes)
{
    QByteArray phrase = utf16le(passphrase());
    std::array<uint8_t, RIPEMD160_DIGEST_SIZE> digest{};
    ripemd160_ctx hash;
    ripemd160_init(&hash);
    ripemd160_update(&hash, size_t(phrase.size()), reinterpret_cast<const uint8_t *>(phrase.constData()));
    ripemd160_digest(&hash, digest.size(), digest.data());

    arcfour_ctx cipher;
    // Keying anew on each call restarts the keystream, so every value is encrypted from the same
    // keystream start; this is what makes the form deterministic.
    arcfour_set_key(&cipher, digest.size(), digest.data());
    // Works in place: the output and input are the same buffer.
    arcfour_crypt(&cipher, size_t(bytes.size()), reinterpret_cast<uint8_t *>(bytes.data()),
                  reinterpret_cast<const uint8_t *>(bytes.constData()));
    wipe(&cipher, sizeof cipher);
    wipe(&hash, sizeof hash);
    wipe(digest.data(), digest.size());
    wipe(phrase.data(), size_t(phrase.size()));
}

int base64Value(char16_t c)
{
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return 0; // outside the alphabet: read as zero bits, never refused
}

// Groups of four; a trailing partial group is ignored. "=" third ends the
// group after one byte, "=" fourth alone after two.
QByteArray lenientBase64(const QString &text)
{
    QByteArray out;
    out.reserve(text.size() / 4 * 3);
    // Example: a ten-character text decodes two groups and ignores its last two characters; with
    // "=" third, a group yields one byte.
    for (qsizetype g = 0; g + 4 <= text.size(); g += 4) {
        const char16_t c[4] = {text[g].unicode(), text[g + 1].unicode(), text[g + 2].unicode(),
                               text[g + 3].unicode()};
        const uint32_t bits = uint32_t(base64Value(c[0])) << 18 | uint32_t(base64Value(c[1])) << 12
            | uint32_t(base64Value(c[2])) << 6 | uint32_t(base64Value(c[3]));
        out.append(char(bits >> 16));
        if (c[2] == u'=')
            continue;
        out.append(char((bits >> 8) & 0xff));
        if (c[3] == u'=')
            continue;
        out.append(char(bits & 0xff));
    }
    return out;
}

} // namespace

QString EncryptText(const QString &text)
{
    if (text.isEmpty())
        return {};
    QByteArray bytes = utf16le(text);
    crypt(bytes);
    // toBase64 yields only ASCII, so the Latin-1 conversion is exact.
    const QString encoded = QString::fromLatin1(bytes.toBase64());
    wipe(bytes.data(), size_t(bytes.size()));
    return encoded;
}

QString DecryptText(const QString &text)
{
    if (text.isEmpty())
        return {};
    QByteArray bytes = lenientBase64(text);
    // An odd byte count cannot hold whole UTF-16 units, so the last byte is dropped; fewer than
    // two bytes leave no character, and the result is empty.
    if (bytes.size() % 2)
        bytes.chop(1);
    if (bytes.size() < 2)
        return {};
    crypt(bytes);
    QString clear(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < clear.size(); ++i)
        clear[i] = QChar(char16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8));
    wipe(bytes.data(), size_t(bytes.size()));
    return clear;
}
