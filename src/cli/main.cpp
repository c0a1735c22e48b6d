/*
 * Process entry: hands the arguments to cliMain and returns its result as the exit status.
 */
#include "cli/cli_main.h"

int main(int argc, char** argv) {
    return vemo::cli::cliMain(argc, argv);
}
