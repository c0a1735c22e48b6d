/*
 * Passes the arguments to clientMain and returns its exit code.
 */
#include "app/startup.h"

int main(int argc, char** argv) {
    return vemo::clientMain(argc, argv);
}
