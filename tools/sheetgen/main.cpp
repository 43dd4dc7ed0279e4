/*
 * Runs sheetgen_run on the command line, prints its collected output and errors, and returns its
 * status.
 */
#include <cstdio>
#include <string>

#include "sheetgen.h"

int main(int argc, char** argv) {
    std::string out, err;
    const int status = sheetgen_run(argc, argv, &out, &err);
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return status;
}
