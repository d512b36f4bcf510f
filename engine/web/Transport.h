#pragma once

#include <cstddef>
#include <memory>

namespace engine::web {

class RequestState;
struct PictureDecode;

// The process-wide driver of every request: one curl multi handle, polled once per frame by the
// engine's frame loop (registered when the first request starts). Polling never waits: it moves
// whatever data is ready and reports what has finished.
class Transport {
public:
    // Moves data, then calls back the requests that ended. The frame loop calls this; tools that
    // run without the frame loop may call it themselves.
    static void Poll();

    // Requests made and not yet ended, whether waiting for their turn or in flight.
    static std::size_t PendingCount();

    // Closes the connections kept open for reuse, so that a server this process talked to can
    // stop at once instead of waiting for them to time out. Only while no request is pending
    // (false, and nothing closed, otherwise); later requests open new connections.
    static bool CloseIdleConnections();

    // Requests in flight at once (and connections open at once); the others wait in order of
    // creation. 0 means no limit. The default is DefaultMaxInFlight.
    static void SetMaxInFlight(std::size_t requests);

    // A burst of requests is handed to curl a few dozen per frame, and only as many are in
    // flight as the limit allows, which bounds the transfers and callbacks of any one frame.
    // Pictures decode on workers, so a frame's share of a download is its bytes and callback.
    static constexpr std::size_t DefaultMaxInFlight = 128;
    static constexpr std::size_t StartsPerPoll = 32;

    // Cookies the services set (a sign-in's session) are kept for the whole process and sent
    // back to the service that set them; they are written to this file in the app's data
    // folder, readable by its owner only, and read again by the next run.
    static constexpr const char* CookieFileName = "cookies.txt";

    // Generous bounds, so that a dead peer cannot hold a request for ever.
    static constexpr long ConnectTimeoutSeconds = 30;
    static constexpr long TotalTimeoutSeconds = 300;
    static constexpr long MaxRedirects = 10;

private:
    friend class Request;
    friend class RequestState;
    static void EnsurePolled();
    static void Start(const std::shared_ptr<RequestState>& state);
    static bool Launch(RequestState& state);
    static void Collect();
    static std::size_t Admit();
    static void Detach(RequestState& state);    // both of the below
    static void Forget(RequestState& state);    // no longer pending; a decode under way is abandoned
    static void ReleaseTransfer(RequestState& state);
    static void SaveCookies(RequestState& state);
    static void StartDecode(const std::shared_ptr<RequestState>& state);
    static void Decoded(const std::shared_ptr<RequestState>& state, PictureDecode& decode);
    static void Deliver(const std::shared_ptr<RequestState>& state);
    static void Cancel(const std::shared_ptr<RequestState>& state);
};

}  // namespace engine::web
