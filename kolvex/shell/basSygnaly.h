#pragma once
// SIGTERM and SIGINT during a command: installed before the application
// object exists (a signal that early is kept), served once it does. The
// command then stops as the user's cancel stops it (the readout's files put
// back, the device not erased), ends in code 03 and the process exits with
// it. A second signal ends the process at once (kolvex.rsl then says 08).

void przechwycSygnaly();
void obsluzSygnaly();
// A signal has asked the command to stop (also one not yet served).
bool zatrzymanieZadane();
