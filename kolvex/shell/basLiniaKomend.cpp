#include "basLiniaKomend.h"

#include "basZmienne.h"

// Placeholder until the command-line mode lands: the windowed program starts.
bool wykonajLinieKomend() {
    basZmienne.kodWyniku = 0;
    return false;
}
