#pragma once
// The protected text form of values kept outside the program's memory
// (database credentials, the remembered user id, a few passwords): RC4 over
// the text's UTF-16LE bytes, keyed with the RIPEMD-160 digest of a fixed
// passphrase, written as standard Base64. Deterministic by design: the same
// text always gives the same form, and forms stored by one run must be
// readable by every other.

#include <QString>

QString EncryptText(const QString &text);
// Never fails: an empty or undecodable input gives an empty text, and input
// that was never protected gives some text.
QString DecryptText(const QString &text);
