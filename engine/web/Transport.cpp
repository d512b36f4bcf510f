#include "engine/web/Transport.h"

#include "engine/core/AppFolders.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MainThread.h"
#include "engine/core/Workers.h"
#include "engine/web/PercentEncoding.h"
#include "engine/web/PictureLimits.h"
#include "engine/web/RequestState.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

namespace engine::web {

namespace {

struct Multi {
    CURLM* handle = nullptr;
    std::vector<RequestState*> pending;                 // every request not yet ended
    std::deque<std::weak_ptr<RequestState>> waiting;    // not yet handed to curl, oldest first
    std::vector<std::shared_ptr<RequestState>> ended;   // reused from poll to poll
    std::size_t inFlight = 0;
    std::size_t maxInFlight = Transport::DefaultMaxInFlight;
    bool polling = false;
    // One cookie store for every request (only the main thread runs transfers, so it needs no
    // lock), filled from the jar file when the first request starts.
    CURLSH* cookies = nullptr;
    bool jarRead = false;

    Multi() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        cookies = curl_share_init();
        if (cookies) curl_share_setopt(cookies, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
        handle = curl_multi_init();
        if (handle)
            curl_multi_setopt(handle, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(maxInFlight));
    }
};

// Never destroyed: a request handle kept in a static may outlive any other static.
Multi& TheMulti() {
    static Multi* multi = new Multi;
    return *multi;
}

// What a body may claim up front: a picture up to its limit, any other reply a little. A
// larger claim still arrives; it just grows as it comes.
constexpr std::size_t kMaxReplyReserve = std::size_t{1} << 20;

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& state = *static_cast<RequestState*>(user);
    const bool picture = state.kind == RequestKind::Texture;
    if (picture && state.body.size() + size * count > PictureLimits::Current().maxBytes) {
        state.tooLarge = true;
        return 0;  // curl ends the transfer with a write error
    }
    if (state.body.empty()) {
        // Straight into a buffer of its final size: appending to a growing one copies a large
        // picture over and over on the frame's thread.
        curl_off_t length = -1;
        if (curl_easy_getinfo(state.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
            state.body.reserve(std::min(static_cast<std::size_t>(length),
                                        picture ? PictureLimits::Current().maxBytes : kMaxReplyReserve));
    }
    state.body.append(data, size * count);
    return size * count;
}

std::string CookieJarPath() { return AppFolders::PersistentDataPath() + "/" + Transport::CookieFileName; }

// Lines of the jar file in the form curl writes and reads back (one cookie per line).
void ReadCookieJar(CURL* easy) {
    std::ifstream in(CookieJarPath());
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || (line[0] == '#' && line.rfind("#HttpOnly_", 0) != 0)) continue;
        curl_easy_setopt(easy, CURLOPT_COOKIELIST, line.c_str());
    }
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
    std::string_view line(data, size * count);
    if (StartsWithIgnoringCase(line, "set-cookie:")) static_cast<RequestState*>(user)->cookieSet = true;
    if (line.starts_with("HTTP/")) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' '))
            line.remove_suffix(1);
        auto& state = *static_cast<RequestState*>(user);
        state.statusLine.assign(line);
        // A redirect or an interim reply is followed by another response with a body of its own.
        state.body.clear();
    }
    return size * count;
}

void Fail(RequestState& state, std::string error) {
    state.phase = RequestPhase::Failed;
    state.error = std::move(error);
}

void Finish(RequestState& state, CURLcode result) {
    long status = 0;
    curl_easy_getinfo(state.easy, CURLINFO_RESPONSE_CODE, &status);
    state.status = static_cast<int>(status);
    if (state.tooLarge) {
        Fail(state, "the picture is larger than " + std::to_string(PictureLimits::Current().maxBytes) + " bytes");
    } else if (result != CURLE_OK) {
        Fail(state, state.errorBuffer[0] ? std::string(state.errorBuffer) : curl_easy_strerror(result));
    } else if (status >= 400) {
        Fail(state, state.statusLine.empty() ? "HTTP " + std::to_string(status) : state.statusLine);
    } else if (state.kind != RequestKind::Texture) {
        state.phase = RequestPhase::Succeeded;
    }
    // A picture that arrived stays pending until a worker has decoded it.
}

}  // namespace

void Transport::EnsurePolled() {
    // Pollers survive Engine::Reset, so one registration serves the whole process.
    static const PollerId poller = Engine::AddTransportPoller([] { Transport::Poll(); });
    (void)poller;
}

void Transport::Start(const std::shared_ptr<RequestState>& state) {
    EnsurePolled();
    Multi& multi = TheMulti();
    state->pendingIndex = multi.pending.size();
    multi.pending.push_back(state.get());
    multi.waiting.push_back(state);
}

bool Transport::Launch(RequestState& state) {
    Multi& multi = TheMulti();
    CURL* easy = multi.handle ? curl_easy_init() : nullptr;
    if (!easy) return false;
    state.easy = easy;
    // curl refuses an address holding a space and treats other raw bytes inconsistently between
    // path and query; escaping just those bytes leaves every other character as given.
    const std::string address = PercentEncoding::Address().Encode(state.url);
    curl_easy_setopt(easy, CURLOPT_URL, address.c_str());
    curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &state);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, state.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, TotalTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MaxRedirects);
    // Local files are read when asked for directly (cached pictures); a picture address from
    // outside is a web address; a server can only redirect to the web.
    const bool web = state.kind == RequestKind::Texture && !state.localFile;
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, web ? "http,https" : "http,https,file");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // The cookie engine: cookies go back only to the host and path that set them, Secure ones
    // over TLS only.
    if (multi.cookies) {
        curl_easy_setopt(easy, CURLOPT_SHARE, multi.cookies);
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
        if (!multi.jarRead) {
            multi.jarRead = true;
            ReadCookieJar(easy);
        }
    }
    if (state.kind == RequestKind::PostForm) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(state.postBody.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, state.postBody.c_str());
        // "Expect:" turns off curl's 100-continue handshake, which would hold larger forms for a
        // second against servers that do not answer it.
        state.headers = curl_slist_append(state.headers, "Content-Type: application/x-www-form-urlencoded");
        state.headers = curl_slist_append(state.headers, "Expect:");
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, state.headers);
    }
    if (curl_multi_add_handle(multi.handle, easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        state.easy = nullptr;
        return false;
    }
    ++multi.inFlight;
    return true;
}

void Transport::Forget(RequestState& state) {
    Multi& multi = TheMulti();
    if (state.pendingIndex < multi.pending.size() && multi.pending[state.pendingIndex] == &state) {
        multi.pending[state.pendingIndex] = multi.pending.back();
        multi.pending[state.pendingIndex]->pendingIndex = state.pendingIndex;
        multi.pending.pop_back();
    }
    if (state.decoding) {
        state.decoding->abandoned = true;
        state.decoding.reset();
    }
}

void Transport::ReleaseTransfer(RequestState& state) {
    Multi& multi = TheMulti();
    if (state.easy) {
        curl_multi_remove_handle(multi.handle, state.easy);
        curl_easy_cleanup(state.easy);
        state.easy = nullptr;
        --multi.inFlight;
    }
    curl_slist_free_all(state.headers);
    state.headers = nullptr;
}

void Transport::Detach(RequestState& state) {
    Forget(state);
    ReleaseTransfer(state);
}

void Transport::Cancel(const std::shared_ptr<RequestState>& state) {
    state->callback = nullptr;
    state->ownerAlive = nullptr;
    if (state->phase == RequestPhase::Pending) {
        Detach(*state);  // a waiting one stays in `waiting` and is skipped there
        state->phase = RequestPhase::Cancelled;
        state->error = "Request cancelled";
    }
    state->keepAlive.reset();  // may release the last reference but for the caller's
}

void Transport::Collect() {
    Multi& multi = TheMulti();
    int running = 0;
    curl_multi_perform(multi.handle, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi.handle, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        RequestState* state = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &state);
        if (!state) continue;
        Finish(*state, message->data.result);
        if (state->cookieSet) SaveCookies(*state);
        ReleaseTransfer(*state);
        if (state->phase == RequestPhase::Pending) {
            StartDecode(state->shared_from_this());
        } else {
            Forget(*state);
            multi.ended.push_back(state->shared_from_this());
        }
    }
}

void Transport::SaveCookies(RequestState& state) {
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(state.easy, CURLINFO_COOKIELIST, &list) != CURLE_OK) return;
    std::string text = "# Netscape HTTP Cookie File\n";
    for (curl_slist* item = list; item; item = item->next) text += std::string(item->data) + "\n";
    curl_slist_free_all(list);
    // A session cookie lets whoever holds it act as the signed-in parent: the file is the
    // owner's alone, and replaced whole so that a crash leaves the old one or the new.
    const std::string path = CookieJarPath();
    const std::string temporary = path + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        Log::Warning("The cookie file could not be written: " + path);
        return;
    }
    bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    written = ::fsync(fd) == 0 && written;
    written = ::close(fd) == 0 && written;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        Log::Warning("The cookie file could not be written: " + path);
    }
}

void Transport::StartDecode(const std::shared_ptr<RequestState>& state) {
    auto decode = std::make_shared<PictureDecode>();
    decode->bytes = std::move(state->body);
    decode->maxPixels = PictureLimits::Current().maxPixels;
    state->decoding = decode;
    std::weak_ptr<RequestState> request = state;
    Workers::Run([decode, request = std::move(request)]() mutable {
        if (decode->abandoned) return;
        DecodePicture(*decode);
        if (decode->abandoned) return;
        MainThread::Post([decode = std::move(decode), request = std::move(request)] {
            if (const auto live = request.lock()) Decoded(live, *decode);
        });
    });
}

void Transport::Decoded(const std::shared_ptr<RequestState>& state, PictureDecode& decode) {
    // Cancelled, or dropped and made anew, while the worker decoded: nobody is waiting for it.
    if (state->decoding.get() != &decode || state->phase != RequestPhase::Pending) return;
    // An owner destroyed in an earlier frame cancels its request, as at the start of a poll.
    if (state->ownerAlive && !state->ownerAlive()) {
        Cancel(state);
        return;
    }
    state->body = std::move(decode.bytes);
    if (decode.texture) {
        state->texture = std::move(decode.texture);
        state->phase = RequestPhase::Succeeded;
    } else {
        Fail(*state, std::move(decode.error));
    }
    Forget(*state);
    Deliver(state);
}

void Transport::Deliver(const std::shared_ptr<RequestState>& state) {
    Request::Callback callback = std::move(state->callback);
    state->callback = nullptr;
    const bool ownerGone = state->ownerAlive && !state->ownerAlive();
    state->ownerAlive = nullptr;
    state->keepAlive.reset();
    if (callback && !ownerGone) callback(Request(state));
}

std::size_t Transport::Admit() {
    Multi& multi = TheMulti();
    std::size_t started = 0;
    while (started < StartsPerPoll && !multi.waiting.empty()) {
        if (multi.maxInFlight != 0 && multi.inFlight >= multi.maxInFlight) break;
        const std::shared_ptr<RequestState> state = multi.waiting.front().lock();
        multi.waiting.pop_front();
        if (!state || state->phase != RequestPhase::Pending) continue;  // cancelled while waiting
        if (Launch(*state)) {
            ++started;
        } else {
            Fail(*state, "Could not start the request");
            Detach(*state);
            multi.ended.push_back(state);
        }
    }
    return started;
}

void Transport::Poll() {
    Multi& multi = TheMulti();
    if (multi.polling || multi.pending.empty()) return;
    multi.polling = true;

    // Owners destroyed since the last frame take their requests with them.
    for (std::size_t i = 0; i < multi.pending.size();) {
        RequestState* state = multi.pending[i];
        if (state->ownerAlive && !state->ownerAlive()) {
            const std::shared_ptr<RequestState> hold = state->shared_from_this();
            Cancel(hold);  // removes it from `pending`, so `i` now holds the next one
        } else {
            ++i;
        }
    }

    // Finished transfers make room first, so that waiting requests take their place at once.
    Collect();
    if (Admit() > 0) Collect();

    // Callbacks may start, cancel or drop any request, this poll's ended ones included.
    for (std::size_t i = 0; i < multi.ended.size(); ++i) {
        const std::shared_ptr<RequestState> state = std::move(multi.ended[i]);
        Deliver(state);
    }
    multi.ended.clear();
    multi.polling = false;
}

std::size_t Transport::PendingCount() { return TheMulti().pending.size(); }

bool Transport::CloseIdleConnections() {
    Multi& multi = TheMulti();
    if (multi.polling || !multi.pending.empty() || !multi.handle) return false;
    // The connection cache belongs to the multi handle; a fresh handle starts with none.
    curl_multi_cleanup(multi.handle);
    multi.handle = curl_multi_init();
    if (multi.handle)
        curl_multi_setopt(multi.handle, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(multi.maxInFlight));
    return true;
}

void Transport::SetMaxInFlight(std::size_t requests) {
    Multi& multi = TheMulti();
    multi.maxInFlight = requests;
    if (multi.handle) curl_multi_setopt(multi.handle, CURLMOPT_MAX_TOTAL_CONNECTIONS, static_cast<long>(requests));
}

}  // namespace engine::web
