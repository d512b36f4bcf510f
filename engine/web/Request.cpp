/*
 * Handles for web requests: each factory fills a shared state, passes it to Transport and wraps it
 * in a Request. The handles keep no results of their own; their accessors read the state's phase,
 * body and error, so all copies of a handle see the same outcome. An empty handle answers with
 * empty values and is neither done nor failed.
 */
#include "engine/web/Request.h"

#include "engine/web/RequestState.h"
#include "engine/web/Transport.h"

namespace engine::web {

// Runs when the last shared pointer to the state goes, which is how dropping every handle reaches
// the transport.
RequestState::~RequestState() { Transport::Detach(*this); }

namespace {

// The accessors return references, so an empty handle needs something that outlives the call to
// refer to.
const std::string& EmptyText() {
    static const std::string empty;
    return empty;
}

const std::shared_ptr<graphics::Texture>& NoTexture() {
    static const std::shared_ptr<graphics::Texture> none;
    return none;
}

}  // namespace

Request Request::Get(std::string url) {
    auto state = std::make_shared<RequestState>(RequestKind::Get, std::move(url));
    Transport::Start(state);
    return Request(std::move(state));
}

Request Request::PostForm(std::string url, const Form& form) {
    auto state = std::make_shared<RequestState>(RequestKind::PostForm, std::move(url));
    // The body must be in place before Start receives the state.
    state->postBody = form.Encode();
    Transport::Start(state);
    return Request(std::move(state));
}

Request Request::GetTexture(std::string url) {
    auto state = std::make_shared<RequestState>(RequestKind::Texture, std::move(url));
    Transport::Start(state);
    return Request(std::move(state));
}

Request Request::LoadTextureFile(std::string fileAddress) {
    auto state = std::make_shared<RequestState>(RequestKind::Texture, std::move(fileAddress));
    state->localFile = true;
    Transport::Start(state);
    return Request(std::move(state));
}

Request& Request::OnDone(Callback callback) {
    if (!state_) return *this;
    if (state_->phase == RequestPhase::Pending) {
        // There is one slot: a second OnDone on a pending request replaces the first callback.
        state_->callback = std::move(callback);
    } else if (state_->phase != RequestPhase::Cancelled && callback) {
        // Runs before OnDone returns, and nothing is stored, so each later OnDone call on an ended
        // request calls its own callback.
        callback(*this);
    }
    return *this;
}

Request& Request::SetOwner(std::function<bool()> ownerAlive) {
    if (!state_ || state_->phase != RequestPhase::Pending) return *this;
    if (ownerAlive && !ownerAlive()) {
        Transport::Cancel(state_);
        return *this;
    }
    state_->ownerAlive = std::move(ownerAlive);
    if (state_->ownerAlive) {
        // The state holds itself, so it outlives its handles; it cannot be freed until keepAlive
        // is reset.
        state_->keepAlive = state_;
    } else {
        state_->keepAlive.reset();
    }
    return *this;
}

void Request::Cancel() {
    if (state_) Transport::Cancel(state_);
}

bool Request::Done() const { return state_ && state_->phase != RequestPhase::Pending; }
bool Request::Failed() const {
    return state_ && (state_->phase == RequestPhase::Failed || state_->phase == RequestPhase::Cancelled);
}
bool Request::Succeeded() const { return state_ && state_->phase == RequestPhase::Succeeded; }
bool Request::Cancelled() const { return state_ && state_->phase == RequestPhase::Cancelled; }
const std::string& Request::Error() const { return state_ ? state_->error : EmptyText(); }
int Request::Status() const { return state_ ? state_->status : 0; }
const std::string& Request::Text() const { return state_ ? state_->body : EmptyText(); }
std::span<const std::uint8_t> Request::Bytes() const {
    if (!state_) return {};
    return {reinterpret_cast<const std::uint8_t*>(state_->body.data()), state_->body.size()};
}
const std::shared_ptr<graphics::Texture>& Request::Texture() const { return state_ ? state_->texture : NoTexture(); }
const std::string& Request::Url() const { return state_ ? state_->url : EmptyText(); }

std::function<bool()> Request::EndedCondition() const {
    // A weak pointer lets a waiter hold the condition without keeping the request alive; a state
    // already gone counts as ended, so the wait still finishes.
    std::weak_ptr<RequestState> weak = state_;
    return [weak] {
        const auto state = weak.lock();
        return !state || state->phase != RequestPhase::Pending;
    };
}

}  // namespace engine::web
