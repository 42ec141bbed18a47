#pragma once
// Which device a port number stands for.

#include <QString>

// The device the library opens for port n (1-8), as it chooses it: a
// KV3_PORT<n> variable, else a COM<n>= line of KV3PORTS.INI in the working
// folder, else the platform's serial port.
QString urzadzeniePortu(int n);
// For a port that exists but that this user may not open: a sentence (with a
// leading space) naming the group to join when that group may read and write
// the port, otherwise who may; empty otherwise.
QString wskazowkaPortu(int n);
