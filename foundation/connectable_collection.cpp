/*
 * Keeps a compound's stages in a singly linked list that owns them. Each broadcast calls activate,
 * deactivate or setProperty on the members in list order, and destruction deletes them all.
 */
#include "foundation/connectable_collection.h"

namespace pipeline {

ConnectableCollection::~ConnectableCollection() {
    deleteMembers();
}

void ConnectableCollection::add(Connectable* stage) {
    if (stage == nullptr) {
        return;
    }
    try {
        // Nodes are pushed at the front: with A and then B added, broadcasts reach B first.
        head = new Node{head, stage};
    } catch (...) {
        // The collection owns what it is given, also when it cannot keep it.
        delete stage;
        throw;
    }
}

void ConnectableCollection::activateAll() {
    for (Node* node = head; node != nullptr; node = node->next) {
        node->member->activate();
    }
}

void ConnectableCollection::deactivateAll() {
    for (Node* node = head; node != nullptr; node = node->next) {
        node->member->deactivate();
    }
}

void ConnectableCollection::setPropertyAll(const char* key, void* value) {
    for (Node* node = head; node != nullptr; node = node->next) {
        node->member->setProperty(key, value);
    }
}

void ConnectableCollection::deleteMembers() {
    while (head != nullptr) {
        // Each node is unlinked before its member is deleted. The loop ends with head null, so a
        // later deleteMembers or the destructor finds nothing more to delete.
        Node* node = head;
        head = node->next;
        delete node->member;
        delete node;
    }
}

} // namespace pipeline
