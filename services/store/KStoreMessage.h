#pragma once

// The requests, replies and results that travel between the purchase store,
// its two clerk threads and its back end, and the first-in-first-out queue
// that carries them. A queue operation holds the queue's lock for its own
// step only; a queue has one reader at a time.

#include <deque>

#include "engine/system/KString.h"
#include "engine/threads/KSysLock.h"
#include "services/store/KPurchaseItemDesc.h"
#include "services/store/KPurchaseOrder.h"

struct KStoreMessage {
    enum Type : int {
        kPurchaseRequest = 0,    // outgoing: sku
        kSubscribeRequest = 1,   // outgoing: sku
        kPurchaseSucceeded = 2,  // incoming, then results: sku (results: item, order)
        kPurchaseFailed = 3,     // incoming, then results: sku, error (results: item, order)
        kRefunded = 4,           // results: item
        kItemInfoRequest = 5,    // outgoing
        kItemInfoReply = 6,      // incoming, then results: items
        kItemInfoFailed = 7,     // incoming, then results
        kRestoreRequest = 8,     // outgoing
        kRestoreSucceeded = 9,   // incoming, then results: items
        kRestoreFailed = 10,     // incoming, then results
        kConsumeRequest = 11,    // outgoing: sku
        kConsumeReply = 12,      // incoming: sku
        kNone = 14,
    };

    KStoreMessage() = default;
    explicit KStoreMessage(int messageType) : type(messageType) {}

    int type = kNone;
    KString sku;
    KString error;
    KItemList items;
    KItemRef item;
    KOrderRef order;
};

class KStoreMessageQueue {
public:
    KStoreMessageQueue() = default;
    KStoreMessageQueue(const KStoreMessageQueue&) = delete;
    KStoreMessageQueue& operator=(const KStoreMessageQueue&) = delete;

    void Push(const KStoreMessage& message);
    // Copies the first message into `out` and removes it; false when empty.
    bool TakeFront(KStoreMessage& out);
    bool IsEmpty();
    void Clear();

private:
    KSysLock m_lock;
    std::deque<KStoreMessage> m_messages;
};
