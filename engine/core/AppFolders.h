#pragma once

#include <string>

namespace engine {

// The app's own writable folder, kept between runs. Chosen, in this order, by
// SetPersistentDataPath, the environment variable the app named, $XDG_DATA_HOME/<app name>,
// $HOME/.local/share/<app name>, or the app's fallback folder below the working folder;
// created when first asked for.
class AppFolders {
public:
    static std::string PersistentDataPath();   // without a trailing '/'
    static void SetPersistentDataPath(std::string path);  // empty: back to the default choice

    // Each app names its own folder: `appName` below the user's data home, an environment
    // variable that may point elsewhere (empty: none is read), and the folder used when there
    // is no home (empty: "<appName>-data"). Until an app does, the program's file name is the
    // app name and no variable is read.
    static void SetDataFolderNames(std::string appName, std::string variable = {}, std::string fallback = {});
};

}  // namespace engine
