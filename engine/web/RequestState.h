#pragma once

// Internal to engine/web: what a Request handle shares with the transport.

#include "engine/web/Request.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace engine::web {

enum class RequestKind { Get, PostForm, Texture };
enum class RequestPhase { Pending, Succeeded, Failed, Cancelled };

// A picture body on its way through a worker. The worker touches only this; the request keeps
// a handle to mark it abandoned when it is cancelled or dropped meanwhile.
struct PictureDecode {
    std::string bytes;  // handed back to the request with the outcome
    std::uint64_t maxPixels = ~std::uint64_t{0};  // a picture claiming more is refused before it is decoded
    std::atomic<bool> abandoned = false;
    std::shared_ptr<graphics::Texture> texture;
    std::string error;  // set when the bytes are no picture we can read
};

// Decodes `decode.bytes` into its texture or its error. Runs on a worker.
void DecodePicture(PictureDecode& decode);

class RequestState : public std::enable_shared_from_this<RequestState> {
public:
    RequestState(RequestKind kind, std::string url) : kind(kind), url(std::move(url)) {}
    ~RequestState();
    RequestState(const RequestState&) = delete;
    RequestState& operator=(const RequestState&) = delete;

    RequestKind kind;
    std::string url;
    // Pictures come over the web only, but for the files the app itself keeps (its picture
    // cache), which are read through the same path with this set.
    bool localFile = false;
    bool tooLarge = false;  // a picture body that passed PictureLimits::maxBytes was cut off
    std::string postBody;

    RequestPhase phase = RequestPhase::Pending;
    int status = 0;
    std::string statusLine;  // the last "HTTP/..." line received
    std::string body;
    std::string error;
    std::shared_ptr<graphics::Texture> texture;

    Request::Callback callback;
    std::function<bool()> ownerAlive;
    std::shared_ptr<RequestState> keepAlive;  // set while pending for requests with an owner

    // Transport bookkeeping.
    std::shared_ptr<PictureDecode> decoding;  // set while the body is decoded on a worker
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::size_t pendingIndex = 0;
    bool cookieSet = false;  // the response set a cookie, so the jar is written again
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

}  // namespace engine::web
