#ifndef SERVER_PROTOCOL_REPLY_TEXT_H
#define SERVER_PROTOCOL_REPLY_TEXT_H

#include <ios>
#include <sstream>

// A reply made in memory before it is written. A plain string stream that
// fails to grow swallows the std::bad_alloc and silently cuts the text; this
// one lets the failure through, so that the command loop answers it.
class ReplyText : public std::ostringstream {
  public:
    ReplyText() { exceptions(std::ios::badbit); }
};

#endif
