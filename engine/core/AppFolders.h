#pragma once

#include <string>

namespace engine {

// The app's own writable folder, kept between runs. Chosen, in this order, by
// SetPersistentDataPath, the environment variable SCHOOL_DATA_DIR, $XDG_DATA_HOME/school-client,
// $HOME/.local/share/school-client, or ./school-data; created when first asked for.
class AppFolders {
public:
    static std::string PersistentDataPath();   // without a trailing '/'
    static void SetPersistentDataPath(std::string path);  // empty: back to the default choice
};

}  // namespace engine
