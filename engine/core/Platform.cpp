/*
 * Answers platform questions from one mutable record. The preprocessor picks the starting kind,
 * the setters overwrite fields that later queries read, and Restore puts the starting values back.
 */
#include "engine/core/Platform.h"

namespace engine {

namespace {
constexpr PlatformKind kBuiltFor =
#if defined(__ANDROID__)
    PlatformKind::Android;
#elif defined(__APPLE__)
    PlatformKind::MacOS;
#elif defined(_WIN32)
    PlatformKind::Windows;
#else
    PlatformKind::Linux;
#endif

struct PlatformState {
    PlatformKind kind = kBuiltFor;
    bool editor = false;
    std::string version = "1.0";
};

PlatformState& State() {
    // Allocated once and not freed, so destructors that run at exit can still read it.
    static PlatformState* s = new PlatformState();
    return *s;
}
}  // namespace

PlatformKind Platform::Current() { return State().kind; }
void Platform::SetCurrent(PlatformKind kind) { State().kind = kind; }

std::string_view Platform::Name() {
    switch (State().kind) {
        case PlatformKind::Linux: return "Linux";
        case PlatformKind::Windows: return "Windows";
        case PlatformKind::MacOS: return "MacOS";
        case PlatformKind::Android: return "Android";
        case PlatformKind::IOS: return "IOS";
    }
    // Reached only when the kind holds a value outside the enumerators, as a cast could produce.
    return "Linux";
}

bool Platform::IsMobile() { return State().kind == PlatformKind::Android || State().kind == PlatformKind::IOS; }
bool Platform::IsEditor() { return State().editor; }
void Platform::SetEditor(bool inEditor) { State().editor = inEditor; }
const std::string& Platform::Version() { return State().version; }
void Platform::SetVersion(std::string version) { State().version = std::move(version); }
// Assigns into the existing record, so a reference obtained from Version() stays valid and now
// reads "1.0".
void Platform::Restore() { State() = PlatformState{}; }

}  // namespace engine
