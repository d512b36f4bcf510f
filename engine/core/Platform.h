#pragma once

#include <string>
#include <string_view>

namespace engine {

enum class PlatformKind { Linux, Windows, MacOS, Android, IOS };

// Which platform the app runs on, whether it runs in the editor, and its version text.
class Platform {
public:
    static PlatformKind Current();
    static void SetCurrent(PlatformKind kind);  // lets tests play another platform
    static std::string_view Name();             // "Linux", "Windows", "MacOS", "Android", "IOS"
    static bool IsMobile();
    static bool IsEditor();
    static void SetEditor(bool inEditor);
    static const std::string& Version();        // "1.0" unless set
    static void SetVersion(std::string version);
    static void Restore();  // the platform built for, not in the editor, version "1.0"
};

}  // namespace engine
