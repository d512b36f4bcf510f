/*
 * Entering the state starts a routine that waits for the texture, wraps it in a sprite and reports
 * the outcome as an event. Leaving the state stops that routine through the handle kept in
 * routine. The constructor binds the variables by name, and Reset sets them back to none.
 */
#include "media/SpriteFromUrl.h"

#include "engine/core/Log.h"
#include "engine/web/Request.h"
#include "media/SpriteObject.h"

SpriteFromUrl::SpriteFromUrl() {
    Bind("url", url);
    Bind("retrievedSprite", retrievedSprite);
    Bind("Success", Success);
    Bind("Failed", Failed);
}

void SpriteFromUrl::Reset() {
    url = engine::fsm::Text::None();
    retrievedSprite = engine::fsm::Object::None();
    Success = engine::fsm::EventRef::None();
    Failed = engine::fsm::EventRef::None();
}

void SpriteFromUrl::OnEnter() { routine = StartRoutine(Download(url.Value())); }

void SpriteFromUrl::OnExit() { engine::StopRoutine(routine); }

engine::Routine SpriteFromUrl::Download(std::string address) {
    auto request = engine::web::Request::GetTexture(std::move(address));
    co_await request;
    const engine::SceneObject* owner = Owner().Get();
    if (request.Failed()) {
        engine::Log::Warning(request.Error(), owner);
        SendEvent(Failed);
        co_return;
    }
    auto sprite = engine::graphics::Sprite::Create(request.Texture(), {0.0f, 0.0f});
    // Stored before Success is sent, so the state that follows can already read the sprite.
    retrievedSprite.Set(std::make_shared<SpriteObject>(std::move(sprite)));
    engine::Log::Info("url sprite download success", owner);
    SendEvent(Success);
    Finish();
}
