/*
 * Keeps the one process-wide Session and reads fields of the signed-in account for it.
 * ChooseFirstStudent fills the student's slot, name and avatar together from numbered account
 * fields.
 */
#include "apps/school/Session.h"

#include "accounts/DownloadAccountInfoAction.h"
#include "accounts/Kelm_MySQLFieldMethods.h"

namespace school {

Session& Session::Current() {
    static Session* s = new Session();
    return *s;
}

std::shared_ptr<Kelm_AccountInfo> Session::Account() { return pellowen::Action::DownloadAccountInfoAction::AccountInfo; }

std::string Session::Field(const std::string& name) {
    auto account = Account();
    if (!account) return {};
    auto v = Kelm_MySQLFieldMethods::GetFieldValue(*account, name);
    return v ? *v : std::string();
}

void Session::ChooseFirstStudent() {
    Session& s = Current();
    if (s.studentSlot != 0) return;
    // With student1 a single space and student2 "Ben", slot 2 is taken with avatar2; with all five
    // blank the slot stays 0.
    for (int n = 1; n <= 5; ++n) {
        std::string name = Field("student" + std::to_string(n));
        if (name.empty() || name == " ") continue;
        s.studentSlot = n;
        s.studentName = name;
        s.avatarCode = Field("avatar" + std::to_string(n));
        if (s.avatarCode.empty()) s.avatarCode = "0,0,0,0,0";
        return;
    }
}

}  // namespace school
