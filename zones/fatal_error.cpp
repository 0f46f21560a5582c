/*
 * Reports an unrecoverable error on standard error, then exits with status 2.
 */
#include "zones/fatal_error.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void dbmFatalError(const char* message) {
    std::fwrite(message, 1, std::strlen(message), stderr);
    std::fflush(stderr);
    std::exit(2);
}
