/*
 * Numbers the login states from 0, so NUM_STATES equals their count.
 */
#pragma once

#include <cstdint>

enum class Kelm_LoginState : int32_t { Idle = 0, LoginPrompt = 1, Registering = 2, RecoverPassword = 3, LoginSuccessful = 4, NUM_STATES = 5 };
