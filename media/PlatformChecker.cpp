/*
 * Each answer compares the current platform kind with one value and also asks whether the editor
 * is running, so an editor session on Windows is reported by IsWindowsEditor and not by IsWindows.
 */
#include "media/PlatformChecker.h"

#include "engine/core/Platform.h"

using engine::Platform;
using engine::PlatformKind;

bool PlatformChecker::IsAndroid() { return Platform::Current() == PlatformKind::Android && !Platform::IsEditor(); }
bool PlatformChecker::IsIOS() { return Platform::Current() == PlatformKind::IOS && !Platform::IsEditor(); }
bool PlatformChecker::IsWindows() { return Platform::Current() == PlatformKind::Windows && !Platform::IsEditor(); }
bool PlatformChecker::isWebPlayer() { return false; }
bool PlatformChecker::isFlash() { return false; }
bool PlatformChecker::IsWindowsEditor() { return Platform::Current() == PlatformKind::Windows && Platform::IsEditor(); }
