#pragma once
// The workstation's identity for the activity log: its IPv4 address and its
// network adapter's MAC address ("AA-BB-CC-DD-EE-FF"). Asked afresh on each
// call; either text is empty when nothing could be found.

#include <QString>

QString GetLocalIPAddress();
QString GetEthernetAddress();
