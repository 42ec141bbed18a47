#pragma once
// Free memory query and its dialog diaWolnaPamiec.

// Asks the device for its memory figures and version; fills the dialog.
void sprawdzWolnaPamiec();
// Shows diaWolnaPamiec modally (callers check the flags and wersjaUrzadzenia first).
void pokazWolnaPamiec();
