/*
 * Collects the bound account variables into one multi-line log entry. The constructor ties each
 * variable to the name a graph uses, and entering the state reads the variables, logs them and
 * finishes at once, without changing any of them.
 */
#include "accounts/DebugAccountAction.h"

#include <string>

#include "engine/core/Log.h"

namespace pellowen::Action {

DebugAccountAction::DebugAccountAction() {
    Bind("country", country);
    Bind("email", email);
    Bind("username", username);
    Bind("students", students);
    // Bound names count from 1 while the arrays count from 0, so studentName[0] is "studentName1"
    // and studentName[4] is "studentName5".
    for (size_t i = 0; i < 5; ++i) Bind("studentName" + std::to_string(i + 1), studentName[i]);
    for (size_t i = 0; i < 5; ++i) Bind("avatar" + std::to_string(i + 1), avatar[i]);
    Bind("marketingString", marketingString);
    for (size_t i = 0; i < 5; ++i) Bind("studentActive" + std::to_string(i + 1), studentActive[i]);
    Bind("referer", referer);
}

void DebugAccountAction::Reset() {
    country = email = username = students = marketingString = {};
    // Assigning {} to the arrays resets all five elements.
    studentName = avatar = {};
    studentActive = {};
    referer = {};
}

void DebugAccountAction::OnEnter() {
    std::string message = "**** Account Info Debug ****\nParentName: " + username.Value();
    message += "\nEmail: " + email.Value();
    message += "\nCountry: " + country.Value();
    message += "\nStudents: " + students.Value();
    message += "\nReferer: " + std::to_string(referer.Value());
    message += "\nMarketing: " + marketingString.Value();
    for (size_t i = 0; i < 5; ++i) {
        // The parentheses keep the condition to the flag alone; without them the whole joined text
        // before the question mark would be taken as the condition.
        message += "\nStudent Name " + std::to_string(i + 1) + ": " + studentName[i].Value() + " Active:" +
                   (studentActive[i].Value() ? "True" : "False");
    }
    for (size_t i = 0; i < 5; ++i) message += "\nAvatar " + std::to_string(i + 1) + ": " + avatar[i].Value();
    engine::Log::Info(message);
    Finish();
}

}  // namespace pellowen::Action
