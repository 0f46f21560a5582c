#ifndef ENGINE_LIVENESS_DEADLOCK_MENTION_H
#define ENGINE_LIVENESS_DEADLOCK_MENTION_H

class TCTLExpression;

// Whether the formula holds the atom deadlock or its negation at any depth.
bool mentionsDeadlock(const TCTLExpression& formula);

#endif
