// The observer pattern through which components learn of each other's
// changes: a numeric message code (0-255) and a pointer-sized tag.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <vector>

namespace quorvel {

using TObsMessages = std::bitset<256>;

class iObserver {
public:
    virtual ~iObserver() = default;
    virtual void ObserverNotify(void* Sender, std::uint32_t ObsMessage, std::intptr_t tag) = 0;
    virtual TObsMessages GetSubscribedMessages() = 0;
};

class iSubject {
public:
    virtual ~iSubject() = default;
    virtual void Subscribe(iObserver* Observer) = 0;
    virtual void UnSubscribe(iObserver* Observer) = 0;
    virtual void NotifySubscribers(void* Sender, std::uint32_t ObsMessage, std::intptr_t tag) = 0;
};

// An observer list with the common dispatch: from the last subscribed to the
// first, only to observers whose set holds the code; codes above 255 reach
// nobody.
class TObserverList {
public:
    bool contains(iObserver* o) const {
        return std::find(items.begin(), items.end(), o) != items.end();
    }
    bool add(iObserver* o) {
        if (!o || contains(o)) return false;
        items.push_back(o);
        return true;
    }
    void remove(iObserver* o) { std::erase(items, o); }
    void clear() { items.clear(); }
    std::size_t size() const { return items.size(); }

    void notify(void* Sender, std::uint32_t ObsMessage, std::intptr_t tag) {
        if (ObsMessage > 255) return;
        // An observer may unsubscribe while it is told; walk a copy.
        const auto copy = items;
        for (auto it = copy.rbegin(); it != copy.rend(); ++it) {
            if (!contains(*it)) continue;
            if ((*it)->GetSubscribedMessages().test(ObsMessage))
                (*it)->ObserverNotify(Sender, ObsMessage, tag);
        }
    }

private:
    std::vector<iObserver*> items;
};

}  // namespace quorvel
