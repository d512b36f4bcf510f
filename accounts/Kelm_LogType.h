#pragma once

// Levels of the account classes' diagnostic hooks.
enum class Kelm_LogType { Error, Warning, Log };
