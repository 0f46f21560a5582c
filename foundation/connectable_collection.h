#ifndef FOUNDATION_CONNECTABLE_COLLECTION_H
#define FOUNDATION_CONNECTABLE_COLLECTION_H

#include "foundation/connectable.h"

namespace pipeline {

// An owning list of stages through which a compound broadcasts to its
// members. A new member goes to the front, so every broadcast reaches the
// member added last first. Destroying the collection deletes the members.
class ConnectableCollection {
  public:
    ConnectableCollection() = default;
    ConnectableCollection(const ConnectableCollection&) = delete;
    ConnectableCollection& operator=(const ConnectableCollection&) = delete;
    virtual ~ConnectableCollection();

    // Takes ownership of the stage, also when adding it fails (the stage is
    // then deleted before the failure propagates); a null stage is ignored.
    void add(Connectable* stage);
    void activateAll();
    void deactivateAll();
    void setPropertyAll(const char* key, void* value);
    // Deletes every member and empties the list.
    void deleteMembers();
    bool isEmpty() const { return head == nullptr; }

  private:
    struct Node {
        Node* next;
        Connectable* member;
    };

    Node* head = nullptr;
};

} // namespace pipeline

#endif
