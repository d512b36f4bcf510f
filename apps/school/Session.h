#pragma once

#include <cstdint>
#include <memory>
#include <string>

class Kelm_AccountInfo;

namespace school {

// Who uses the app now: the parent signed in and the student who plays. Screens read it;
// the login and student screens write it.
struct Session {
    std::string serviceUrl;  // the learning service, ending in "/"
    std::string secret;      // signs score posts to the leaderboard
    std::string dataFolder;  // the app's own data folder
    int32_t accountId = 0;   // 0 while nobody is signed in
    int studentSlot = 0;     // 1..5; 0 while no student was chosen
    std::string studentName;
    std::string avatarCode = "0,0,0,0,0";

    static Session& Current();
    // The signed-in parent's record as last downloaded (null before the first download).
    static std::shared_ptr<Kelm_AccountInfo> Account();
    // A field of that record, empty when missing.
    static std::string Field(const std::string& name);
    // Picks the first student slot in use when none was chosen yet (screens opened directly).
    static void ChooseFirstStudent();
};

}  // namespace school
