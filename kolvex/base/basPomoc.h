#pragma once
// F1 help. Every window calls dodajPomocF1 on itself and on each control that
// answers F1.

class QWidget;

// Opens HTML/OBSLUGA.HTM from the program folder with the system's handler.
void otworzPomoc();
void dodajPomocF1(QWidget* w);
// A control that swallows F1 without help (so its window does not answer either).
void bezPomocyF1(QWidget* w);
