/*
 * Tracks downloads in a table of members: AddStreamMember marks an entry as loading,
 * UpdateStreamStatus marks it completed, and CheckDict sums the table up in loaded. Once nothing
 * is left loading, the table is emptied and the overlay hidden. EnableSimpleLoader shows the
 * overlay without registering anything and leaves it to a half-second routine to take it down.
 */
#include "media/PreloaderGuard.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/Platform.h"

engine::Ref<PreloaderGuard> PreloaderGuard::instance_;

namespace {

const char* TrueFalse(bool value) { return value ? "True" : "False"; }

}  // namespace

void PreloaderGuard::OnCreated() {
    instance_ = this;
    streamDataList.clear();
}

void PreloaderGuard::OnDestroyed() {
    // A newer overlay may have taken over instance_ already; its reference must survive the end of
    // this one.
    if (instance_.Get() == this) instance_.Reset();
}

void PreloaderGuard::AddStreamMember(engine::SceneObject& member) {
    bool found = false;
    for (auto& [object, completed] : streamDataList) {
        if (object.Get() == &member) {
            completed = false;
            found = true;
        }
    }
    if (!found) streamDataList.emplace_back(engine::Ref<engine::SceneObject>(member), false);
    if (engine::Platform::IsEditor()) {
        const bool all = CheckDict();
        engine::Log::Info(member.name() + " registered, check if all loaded: " + TrueFalse(all), this);
    }
}

bool PreloaderGuard::CheckDict() {
    bool all = true;
    // An empty table counts as loaded, while one live entry still loading makes the result false.
    for (const auto& [object, completed] : streamDataList) all = all && (completed || !object);
    loaded = all;
    if (all && engine::Platform::IsEditor()) engine::Log::Info("Assets all are loaded", this);
    return all;
}

void PreloaderGuard::UpdateStreamStatus(engine::SceneObject& member) {
    bool found = false;
    for (auto& [object, completed] : streamDataList) {
        if (object.Get() == &member) {
            completed = true;
            found = true;
        }
    }
    if (!found) streamDataList.emplace_back(engine::Ref<engine::SceneObject>(member), true);
    if (CheckDict()) {
        // CloseSimpleLoader reads an empty table as "nothing is loading", so finished entries must
        // not stay behind.
        streamDataList.clear();
        sceneObject().Activate(false);
    }
}

void PreloaderGuard::EnableSimpleLoader() {
    loaded = false;
    sceneObject().Activate(true);
    if (simpleLoader) simpleLoader->Activate(true);
    if (loaderWithBar) loaderWithBar->Activate(false);
    // On the overlay's own object: hiding the overlay first stops it, and the video is left alone.
    if (sceneObject().IsActive()) StartRoutine(CloseSimpleLoader());
}

engine::Routine PreloaderGuard::CloseSimpleLoader() {
    co_await engine::Seconds(0.5f);
    // A download registered during the wait keeps the overlay up; its report through
    // UpdateStreamStatus then closes it.
    if (!streamDataList.empty()) co_return;
    if (videoPlayer) {
        if (videoPlayer->IsRolling()) videoPlayer->Hold();
        else videoPlayer->Begin();
    }
    // Last: hiding the overlay ends this routine.
    sceneObject().Activate(false);
}
