#pragma once
// Questions about the platform the app runs on.

class PlatformChecker {
public:
    static bool IsAndroid();
    static bool IsIOS();
    static bool IsWindows();
    static bool isWebPlayer();  // never: the app is not built for browsers
    static bool isFlash();      // never
    static bool IsWindowsEditor();
};
