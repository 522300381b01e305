/*
 * Loads and stores the exchange-port values, one setting per value. Two helpers choose the scope
 * name by name for read(), and write() stores all nine in the system scope and then checks them in
 * the same order.
 */
#include "ExchangePortValues.h"

#include "Settings.h"

namespace {

int readInt(const QString &name)
{
    // The system value wins whenever the name exists there, even when the user scope also has one.
    if (Settings::exists(Settings::Scope::System, name))
        return Settings::readInteger(Settings::Scope::System, name);
    return Settings::readInteger(Settings::Scope::User, name);
}

QString readText(const QString &name)
{
    if (Settings::exists(Settings::Scope::System, name))
        return Settings::readString(Settings::Scope::System, name);
    return Settings::readString(Settings::Scope::User, name);
}

} // namespace

ExchangePortValues ExchangePortValues::read()
{
    ExchangePortValues v;
    // Each field is looked up on its own, so one result can mix system and user values.
    v.ComPortNo = readInt(QStringLiteral("ComPortNo"));
    v.BaudRate = readText(QStringLiteral("BaudRate"));
    v.Parity = readInt(QStringLiteral("Parity"));
    v.ByteSize = readText(QStringLiteral("ByteSize"));
    v.StopBit = readInt(QStringLiteral("StopBit"));
    v.StreamProtocol = readInt(QStringLiteral("StreamProtocol"));
    v.USBDevice = readInt(QStringLiteral("USBDevice"));
    v.USBPipeIn = readInt(QStringLiteral("USBPipeIn"));
    v.USBPipeOut = readInt(QStringLiteral("USBPipeOut"));
    return v;
}

bool ExchangePortValues::write() const
{
    constexpr auto sys = Settings::Scope::System;
    Settings::writeInteger(sys, QStringLiteral("ComPortNo"), ComPortNo);
    Settings::writeString(sys, QStringLiteral("BaudRate"), BaudRate);
    Settings::writeInteger(sys, QStringLiteral("Parity"), Parity);
    Settings::writeString(sys, QStringLiteral("ByteSize"), ByteSize);
    Settings::writeInteger(sys, QStringLiteral("StopBit"), StopBit);
    Settings::writeInteger(sys, QStringLiteral("StreamProtocol"), StreamProtocol);
    Settings::writeInteger(sys, QStringLiteral("USBDevice"), USBDevice);
    Settings::writeInteger(sys, QStringLiteral("USBPipeIn"), USBPipeIn);
    Settings::writeInteger(sys, QStringLiteral("USBPipeOut"), USBPipeOut);

    // The store writes nothing and says nothing when its file is out of
    // reach; only the read-back tells whether the service will see them.
    const auto landed = [&](const QString &name, int want) {
        // A value counts only if it exists and reads back equal; a write that failed silently
        // leaves either no entry or the old value.
        return Settings::exists(sys, name) && Settings::readInteger(sys, name) == want;
    };
    const auto landedText = [&](const QString &name, const QString &want) {
        return Settings::exists(sys, name) && Settings::readString(sys, name) == want;
    };
    // The chain stops at the first value that did not land. For example, a ComPortNo of 2 that
    // reads back as 1 returns false without reading the rest.
    return landed(QStringLiteral("ComPortNo"), ComPortNo) && landedText(QStringLiteral("BaudRate"), BaudRate)
        && landed(QStringLiteral("Parity"), Parity) && landedText(QStringLiteral("ByteSize"), ByteSize)
        && landed(QStringLiteral("StopBit"), StopBit) && landed(QStringLiteral("StreamProtocol"), StreamProtocol)
        && landed(QStringLiteral("USBDevice"), USBDevice) && landed(QStringLiteral("USBPipeIn"), USBPipeIn)
        && landed(QStringLiteral("USBPipeOut"), USBPipeOut);
}
