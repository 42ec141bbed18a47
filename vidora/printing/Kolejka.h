#pragma once
// A finished document handed to a print queue with the print system's own
// answer. Qt's CUPS printing drops that answer, so a queue that refuses a job
// (rejecting, stopped, removed) would print nothing and say nothing.

#include <QString>

// Whether documents go to queues through this module (CUPS); elsewhere the
// system's printer device takes the pages itself.
bool kolejkaWlasna();

// Sends the PDF file plik to the queue named kolejka, under the title tytul.
// True once the queue has taken the job; false when it is gone, stopped or
// does not accept jobs, or refused this one. powod: the print system's words.
bool wyslijDoKolejki(const QString& kolejka, const QString& plik, const QString& tytul,
                     QString& powod);
