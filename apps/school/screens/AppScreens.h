#pragma once

namespace school {

// The app's own screens: "login" (sign in, a new family, a new password), "students" (the
// student picker with the avatar editor) and "home" (the tiles), plus stand-ins for screens
// that other parts of the product register later ("leaderboard", "wordsearch", "memory",
// "tracing-menu", "tracing", "lessons").
// Stand-ins are registered only where no screen of that name is registered yet.
void RegisterAppScreens();
void RegisterLoginScreen();
void RegisterStudentScreen();
void RegisterHomeScreen();
void RegisterStandInScreens();
// The games that have screens of their own (memory cards, word search, the letter-tracing menu
// and stage), built from the content folder: SCHOOL_CONTENT when set, else the source tree's
// content/. A finished game saves the student's score and progress (GameResults.h).
void RegisterGameScreens();
void RegisterWordSearchScreen();
void RegisterTracingScreens();
// The leaderboard (the board's page from the service, the student who plays selected) and the
// lessons (a tile per lesson video; a video plays with its sound and its end brings the tiles back).
void RegisterLeaderboardAndLessonsScreens();
void RegisterLeaderboardScreen();
void RegisterLessonsScreen();
// The shared 3D school, hosted in this process: "school" (the courtyard), "school-library",
// "school-hall" and "school-field" (the student goes on to that place on arriving).
void RegisterSchoolScreens();

}  // namespace school
