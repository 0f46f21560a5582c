#ifndef SERVER_PROTOCOL_SERVER_TEXTS_H
#define SERVER_PROTOCOL_SERVER_TEXTS_H

// The banner answered by "version".
extern const char* const VERSION_BANNER;

// The options description answered by "getOptionsInfo": one line of XML
// (without its line feed) from which a client builds its options dialog.
extern const char* const OPTIONS_DESCRIPTION;

#endif
