#pragma once
// Button sets and icon kinds of the message box (ShowMsg): questions are
// asked with MsgOkCancel and IconQuestion, notices given with MsgOkOnly.

constexpr int MsgOkCancel = 0;
constexpr int MsgOkOnly = 1;
constexpr int IconError = 1;
constexpr int IconInformation = 2;
constexpr int IconStop = 3;
constexpr int IconQuestion = 4;
