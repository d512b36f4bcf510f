#pragma once

#include "engine/core/Binding.h"
#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"
#include "engine/web/Form.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

namespace engine::graphics {
class Texture;
}

namespace engine::web {

class RequestState;

// One HTTP request, shared between its handles. It starts when it is made and is driven by the
// frame loop (Transport), so waiting for it never blocks a frame.
//
// It ends in exactly one outcome:
//  - failure: no response arrived, the response had a status of 400 or more, or (for a picture)
//    the body is not a picture; Error() says why ("HTTP/1.1 404 Not Found" for a status). The body
//    of an error response is kept in Text()/Bytes().
//  - success: Status(), Text(), Bytes() (and Texture() for a picture download).
// or it is cancelled, which calls nobody back.
//
// A pending request is cancelled when the last handle to it goes away, when Cancel() is called,
// or, if it has an owner (OwnedBy), when the owner is destroyed. A request with an owner is kept
// alive by the transport until it ends, so it may be started and forgotten.
class Request {
public:
    // Receives the finished request. Capture nothing that holds a handle to the same request,
    // or the request keeps itself alive until it ends.
    using Callback = std::function<void(const Request&)>;

    // The address is sent as given: nothing is added, removed or normalised (two slashes stay
    // two slashes, "/../" stays). Only bytes that cannot appear in an address at all (space,
    // control characters, bytes above 0x7E) are percent-encoded.
    static Request Get(std::string url);
    static Request PostForm(std::string url, const Form& form);
    // A GET whose body is decoded (PNG or JPEG) into Texture(). Only http and https addresses
    // are fetched, and PictureLimits bounds the body and the decoded picture.
    static Request GetTexture(std::string url);
    // The same for a picture file the app keeps itself (its picture cache), by a "file://"
    // address.
    static Request LoadTextureFile(std::string fileAddress);

    Request() = default;  // an empty handle: no request
    explicit operator bool() const { return state_ != nullptr; }

    // Called once, from the frame loop, when the request ends; at once if it has already ended.
    // Never called after a cancel or once the owner is gone.
    Request& OnDone(Callback callback);

    // Cancels the request when the owner is destroyed (checked at the start of every poll, so
    // no callback reaches an owner destroyed in an earlier frame).
    Request& OwnedBy(Object& owner) { return OwnedBy(Binding(owner)); }
    template <class T>
    Request& OwnedBy(const Ref<T>& owner) {
        return OwnedBy(Binding(owner));
    }
    Request& OwnedBy(Binding owner) {
        return SetOwner([owner = std::move(owner)] { return owner.Alive(); });
    }
    // The general form: the request lives while `ownerAlive` returns true.
    Request& SetOwner(std::function<bool()> ownerAlive);

    void Cancel();

    bool Done() const;       // ended: succeeded, failed or cancelled
    bool Failed() const;     // ended without success, cancel included
    bool Succeeded() const;
    bool Cancelled() const;
    const std::string& Error() const;  // empty unless Failed()
    int Status() const;                // HTTP status of the response, 0 when none arrived
    const std::string& Text() const;   // the body as received (UTF-8 text)
    std::span<const std::uint8_t> Bytes() const;
    const std::shared_ptr<graphics::Texture>& Texture() const;  // picture downloads only
    const std::string& Url() const;

    // `co_await request;` in a routine resumes it once the request has ended (at once if it
    // already has). The routine's frame holds the handle, so a stopped routine cancels it.
    Until operator co_await() const { return Until(EndedCondition()); }
    std::function<bool()> EndedCondition() const;

private:
    explicit Request(std::shared_ptr<RequestState> state) : state_(std::move(state)) {}
    friend class Transport;

    std::shared_ptr<RequestState> state_;
};

}  // namespace engine::web
