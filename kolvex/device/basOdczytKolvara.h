#pragma once
// Readout of the device memory into files, and the erase.

// The whole readout (link, transfer, backup, delivery, erase, viewer).
void odczytajPamiec();
// Erase of the device memory after the user's confirmation.
void skasujPamiec();
