#ifndef SERVER_COMMANDS_STATELESS_COMMANDS_H
#define SERVER_COMMANDS_STATELESS_COMMANDS_H

#include <iosfwd>

// The handlers that neither read nor change the server state.

// "version": "ok", the banner, ".".
void handleVersion(std::istream& in, std::ostream& out);

// "getOptionsInfo": "ok", the options description, ".", each line flushed.
void handleGetOptionsInfo(std::istream& in, std::ostream& out);

// "syntaxCheck": loads the model of the request and reports on it, installing
// nothing: "ok", errors, warnings, "."; then "." when there were errors, else
// two empty lines, the processes and ".".
void handleSyntaxCheck(std::istream& in, std::ostream& out);

#endif
