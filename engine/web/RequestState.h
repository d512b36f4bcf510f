#pragma once

// Internal to engine/web: what a Request handle shares with the transport.

#include "engine/web/Request.h"

#include <curl/curl.h>

#include <memory>
#include <string>

namespace engine::web {

enum class RequestKind { Get, PostForm, Texture };
enum class RequestPhase { Pending, Succeeded, Failed, Cancelled };

class RequestState : public std::enable_shared_from_this<RequestState> {
public:
    RequestState(RequestKind kind, std::string url) : kind(kind), url(std::move(url)) {}
    ~RequestState();
    RequestState(const RequestState&) = delete;
    RequestState& operator=(const RequestState&) = delete;

    RequestKind kind;
    std::string url;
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
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::size_t pendingIndex = 0;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// Decodes the body of a picture download into `texture`; false, with the request failed, when
// the body is no picture we can read.
bool DecodePicture(RequestState& state);

}  // namespace engine::web
