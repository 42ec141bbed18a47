/*
 * Entry point: hands the command line to runEmulator() and exits with its result.
 */
#include "app.h"

int main(int argc, char** argv) {
    return kolvarsim::runEmulator(argc, argv);
}
