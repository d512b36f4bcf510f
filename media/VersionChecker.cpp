/*
 * Downloads a text on entering the state, stores it in remoteVersion and compares it with the
 * app's own version to choose the event.
 */
#include "media/VersionChecker.h"

#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/web/Request.h"

VersionChecker::VersionChecker() {
    Bind("stringLink", stringLink);
    Bind("remoteVersion", remoteVersion);
    Bind("isTrue", isTrue);
    Bind("isFalse", isFalse);
    Bind("isError", isError);
}

void VersionChecker::Reset() {
    stringLink = engine::fsm::Text(std::string());
    remoteVersion = engine::fsm::Text::None();
    isTrue = engine::fsm::EventRef::None();
    isFalse = engine::fsm::EventRef::None();
    isError = engine::fsm::EventRef::None();
}

void VersionChecker::OnEnter() {
    remoteVersion.Set("not downloaded yet");
    StartRoutine(Fetch(stringLink.Value()));
}

engine::Routine VersionChecker::Fetch(std::string address) {
    auto request = engine::web::Request::Get(std::move(address));
    co_await request;
    // Status 0 means no reply came. A failure with a status, such as 404, goes on, and its body is
    // compared like a version.
    if (request.Failed() && request.Status() == 0) {
        engine::Log::Error(request.Error(), Owner().Get());
        SendEvent(isError);
        co_return;
    }
    remoteVersion.Set(request.Text());
    // "1.2" followed by a line break does not equal "1.2" and gives isFalse.
    SendEvent(request.Text() == engine::Platform::Version() ? isTrue : isFalse);
}
