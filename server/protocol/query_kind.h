#ifndef SERVER_PROTOCOL_QUERY_KIND_H
#define SERVER_PROTOCOL_QUERY_KIND_H

// The kinds of query, numbered as the searches use them.
enum class QueryKind : int {
    Always = 0,         // A[] p
    Reachable = 1,      // E<> p
    PossiblyAlways = 2, // E[] p
    Eventually = 3,     // A<> p
    LeadsTo = 4,        // p --> q
};

#endif
