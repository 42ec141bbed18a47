#pragma once
// The device operations as the program runs them: with the presenter in use
// (windows or command line), their outcome told and the result code set.

#include "basStatusy.h"
#include "basWysylka.h"

// The readout with basZmienne's settings and flags (NOKILL, -O): the outcome
// told, kolvex.rsl written where the readout leaves it (empty device, a
// cancel, a failure of its files), the viewer started when the settings ask.
Skutek odczytajPamiec();
// The erase after the user's confirmation.
Skutek skasujPamiec();
// After a delivered readout: the sending to the database, its failure told.
Wysylka wyslijDoBazy();
