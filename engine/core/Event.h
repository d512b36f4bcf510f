#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Binding.h"

namespace engine {

using HandlerId = uint64_t;

// A list of handlers raised together. Adding or removing handlers while it is being raised
// is allowed: removed ones are skipped, added ones wait for the next raise.
//
// A handler may belong to an object (Add(object, fn)); it is skipped and dropped once that
// object is destroyed. When fn takes the object as its first parameter it is given the object
// instead of capturing it:
//
//   button.clicked.Add(menu, [](Menu& m) { m.Open(); });
//   button.clicked.Add(menu, &Menu::Open);
//
// Such handlers are the ones a copy of the event keeps (a copied template's button), pointed
// at the copy's object when the object was copied with it. Handlers that capture what they
// use stay with the original event: what they captured belongs to the original.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event& other) : lastId_(other.lastId_) { TakeReceiving(other); }
    // Assigning to an event that is being raised replaces its handlers from the next raise on:
    // the raise under way neither runs the new ones nor reads a list that moved.
    Event& operator=(const Event& other) {
        if (this != &other) {
            RemoveAll();
            lastId_ = std::max(lastId_, other.lastId_);
            TakeReceiving(other);
        }
        return *this;
    }
    Event(Event&& other) noexcept
        : entries_(std::move(other.entries_)), added_(std::move(other.added_)), lastId_(other.lastId_) {
        Compact();
    }
    Event& operator=(Event&& other) noexcept {
        if (this == &other) return *this;
        RemoveAll();
        lastId_ = std::max(lastId_, other.lastId_);
        auto& into = raising_ > 0 ? added_ : entries_;
        for (auto* list : {&other.entries_, &other.added_})
            for (auto& e : *list)
                if (e.id != 0) into.push_back(std::move(e));
        other.entries_.clear();
        other.added_.clear();
        return *this;
    }

    HandlerId Add(Handler handler) { return Push(Entry{0, Kind::Plain, std::move(handler), {}, {}}); }

    template <class T, class F>
        requires std::is_invocable_v<F&, T&, Args...>
    HandlerId Add(T& owner, F fn) {
        return Push(Entry{0, Kind::Receiving, {}, {}, Bound<Args...>(owner, std::move(fn))});
    }
    template <class T, class F>
        requires(!std::is_invocable_v<F&, T&, Args...> && std::is_invocable_v<F&, Args...>)
    HandlerId Add(T& owner, F fn) {
        return Push(Entry{0, Kind::Gated, Handler(std::move(fn)), Binding(owner), {}});
    }

    void Remove(HandlerId id) {
        if (id == 0) return;
        for (auto& e : entries_)
            if (e.id == id) e.id = 0;
        for (auto& e : added_)
            if (e.id == id) e.id = 0;
        Compact();
    }
    void RemoveAll() {
        for (auto& e : entries_) e.id = 0;
        added_.clear();
        Compact();
    }
    // Handlers that would run (those whose object is gone are not counted).
    std::size_t Count() const {
        std::size_t n = 0;
        for (const auto& e : entries_) n += e.Live();
        for (const auto& e : added_) n += e.Live();
        return n;
    }
    bool Empty() const { return Count() == 0; }

    void Invoke(Args... args) {
        ++raising_;
        // A handler that throws must not leave the event thinking it is still being raised.
        struct Done {
            Event& event;
            ~Done() {
                --event.raising_;
                event.Compact();
            }
        } done{*this};
        // Handlers added meanwhile go to added_, so entries_ neither grows nor moves here and
        // each handler runs where it is stored.
        const std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Entry& e = entries_[i];
            if (e.id == 0) continue;
            switch (e.kind) {
                case Kind::Plain:
                    e.plain(args...);
                    break;
                case Kind::Gated:
                    if (e.gate.Alive())
                        e.plain(args...);
                    else
                        e.id = 0;
                    break;
                case Kind::Receiving:
                    if (!e.bound(args...)) e.id = 0;
                    break;
            }
        }
    }
    void operator()(Args... args) { Invoke(std::forward<Args>(args)...); }

private:
    enum class Kind : uint8_t { Plain, Gated, Receiving };
    struct Entry {
        HandlerId id;
        Kind kind;
        Handler plain;
        Binding gate;
        Bound<Args...> bound;

        bool Live() const {
            if (id == 0) return false;
            if (kind == Kind::Gated) return gate.Alive();
            if (kind == Kind::Receiving) return bound.Alive();
            return true;
        }
    };

    HandlerId Push(Entry entry) {
        entry.id = ++lastId_;
        const HandlerId id = entry.id;
        (raising_ > 0 ? added_ : entries_).push_back(std::move(entry));
        return id;
    }
    void TakeReceiving(const Event& other) {
        auto& into = raising_ > 0 ? added_ : entries_;
        for (const auto* list : {&other.entries_, &other.added_})
            for (const auto& e : *list)
                if (e.id != 0 && e.kind == Kind::Receiving && e.bound.Alive()) into.push_back(e);
    }
    void Compact() {
        if (raising_ > 0) return;
        std::erase_if(entries_, [](const Entry& e) { return e.id == 0; });
        if (added_.empty()) return;
        for (auto& e : added_)
            if (e.id != 0) entries_.push_back(std::move(e));
        added_.clear();
    }

    std::vector<Entry> entries_;
    std::vector<Entry> added_;  // added while raising
    HandlerId lastId_ = 0;
    int raising_ = 0;
};

}  // namespace engine
