#pragma once
#include <algorithm>
#include <vector>

namespace zalt {

// The editor's registrations with a host's event loop, at most one per
// client, each with what the host knows it by (a timer id, a file
// descriptor, a handler object of ours). A format wrapper keeps one list per
// kind of registration and does the host's calls around it.
//
// UI thread only; Add may allocate, the rest do not; no lock.
template <typename Client, typename Key>
class UiRegistrations {
public:
    bool Has(const Client* client) const { return Find(client) != entries_.end(); }
    void Add(Client* client, Key key) { entries_.push_back({client, key}); }
    // Takes the client's entry out and answers its key; false without one.
    bool Remove(const Client* client, Key& key) {
        const auto it = Find(client);
        if (it == entries_.end()) return false;
        key = it->key;
        entries_.erase(it);
        return true;
    }
    // The client registered under `key`, or null.
    Client* ClientOf(const Key& key) const {
        for (const Entry& e : entries_)
            if (e.key == key) return e.client;
        return nullptr;
    }
    // The newest registration's client, or null when there is none.
    Client* Newest() const { return entries_.empty() ? nullptr : entries_.back().client; }
    int Count() const { return static_cast<int>(entries_.size()); }

private:
    struct Entry {
        Client* client;
        Key key;
    };
    typename std::vector<Entry>::const_iterator Find(const Client* client) const {
        return std::find_if(entries_.begin(), entries_.end(), [client](const Entry& e) { return e.client == client; });
    }

    std::vector<Entry> entries_;
};

}  // namespace zalt
