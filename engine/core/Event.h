#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

using HandlerId = uint64_t;

// A list of handlers raised together. Adding or removing handlers while it is being raised
// is allowed: removed ones are skipped, added ones wait for the next raise.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    HandlerId Add(Handler handler) {
        const HandlerId id = ++lastId_;
        entries_.push_back({id, std::move(handler)});
        return id;
    }
    void Remove(HandlerId id) {
        for (auto& e : entries_)
            if (e.id == id) e.id = 0;
        Compact();
    }
    void RemoveAll() {
        for (auto& e : entries_) e.id = 0;
        Compact();
    }
    std::size_t Count() const {
        std::size_t n = 0;
        for (const auto& e : entries_) n += e.id != 0;
        return n;
    }
    bool Empty() const { return Count() == 0; }

    void Invoke(Args... args) {
        ++raising_;
        const std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (entries_[i].id == 0) continue;
            Handler h = entries_[i].handler;  // the handler may remove itself while running
            h(args...);
        }
        --raising_;
        Compact();
    }
    void operator()(Args... args) { Invoke(std::forward<Args>(args)...); }

private:
    struct Entry {
        HandlerId id;
        Handler handler;
    };
    void Compact() {
        if (raising_ > 0) return;
        std::erase_if(entries_, [](const Entry& e) { return e.id == 0; });
    }
    std::vector<Entry> entries_;
    HandlerId lastId_ = 0;
    int raising_ = 0;
};

}  // namespace engine
