#pragma once

#include <string>

#include "engine/data/Record.h"
#include "progress/ProgressData.h"

namespace pellowen {

// One student's saved progress as the service sends it. The numeric figures travel as text.
struct Progress {
    std::string acount_id;
    std::string student;
    std::string points;
    std::string email;
    std::string student_name;
    std::string country;
    std::string avatar;
    std::string progress_total;
    std::string badges_total;
    std::string certificates_total;
    ProgressData progress;
    std::string last_update;
};
ENGINE_RECORD(Progress, acount_id, student, points, email, student_name, country, avatar, progress_total,
              badges_total, certificates_total, progress, last_update);

}  // namespace pellowen
