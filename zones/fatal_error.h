#ifndef ZONES_FATAL_ERROR_H
#define ZONES_FATAL_ERROR_H

// Writes message to standard error and ends the process with status 2.
[[noreturn]] void dbmFatalError(const char* message);

#endif
