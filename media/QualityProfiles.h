/*
 * The two graphics profiles RenderProfileSwitch chooses between; Low is zero.
 */
#pragma once

enum class QualityProfiles { Low = 0, High = 1 };
