#pragma once
// The immediate-mode form of an account's custom info, for the account panel: it edits the
// record's custom info object, which is what an upload writes into "custominfo".

#include "accounts/Kelm_CustomInfo.h"

class Kelm_CustomInfoMethods {
public:
    // One frame of the form: the player class, then every level and every stat with its
    // "show" flag, name and number. Returns whether anything was changed this frame.
    static bool CustomInfoOnGUI(Kelm_CustomInfo& info);
};
