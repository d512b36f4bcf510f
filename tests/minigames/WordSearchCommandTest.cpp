// The school-client wordsearch command, run as the real executable.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/RunCommand.h"

namespace {

using engine::test::Ran;

Ran Client(const std::string& arguments) {
    return engine::test::RunCommand(std::string(SCHOOL_CLIENT) + " wordsearch " + arguments);
}

// A solved board from a content pool: every hidden word found through the scripted touch, the
// replay button shown, and the cells agreeing with where the words are said to lie.
TEST(WordSearchCommand, SolvesABoardFromAPoolAndPrintsItAsJson) {
    const Ran r = Client("--cols 9 --rows 8 --pool " + std::string(SCHOOL_SOURCE_DIR) +
                             "/content/words/ages-4-6/animals.txt --max-words 5 --seed 4 --solve --json");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["cols"], 9);
    EXPECT_EQ(j["rows"], 8);
    ASSERT_EQ(j["cells"].size(), 9u);
    ASSERT_EQ(j["cells"][0].size(), 8u);
    ASSERT_GE(j["totalWords"].get<int>(), 1);
    EXPECT_EQ(j["hidden"].size() + j["dropped"].size(), 5u);
    EXPECT_EQ(j["found"], j["totalWords"]);
    EXPECT_EQ(j["replayShown"], true);
    for (const auto& h : j["hidden"]) {
        const std::string w = h["word"];
        for (size_t k = 0; k < w.size(); ++k) {
            const int x = h["x"].get<int>() + static_cast<int>(k) * h["dx"].get<int>();
            const int y = h["y"].get<int>() + static_cast<int>(k) * h["dy"].get<int>();
            EXPECT_EQ(j["cells"][x][y], std::string(1, w[k])) << w;
        }
    }
    // The same seed gives the same board; without --solve nothing is found.
    const auto again = nlohmann::json::parse(Client("--cols 9 --rows 8 --pool " + std::string(SCHOOL_SOURCE_DIR) +
                                                    "/content/words/ages-4-6/animals.txt --max-words 5 --seed 4 --json")
                                                 .out);
    EXPECT_EQ(again["cells"], j["cells"]);
    EXPECT_EQ(again["found"], 0);
    EXPECT_EQ(again["replayShown"], false);
}

TEST(WordSearchCommand, PrintsTheGridTopRowFirstAndTellsPlacesAsItIsRead) {
    const Ran r = Client("--cols 4 --rows 3 --words ox,goat --seed 1 --json");
    ASSERT_EQ(r.status, 0);
    const auto j = nlohmann::json::parse(r.out);
    const Ran text = Client("--cols 4 --rows 3 --words ox,goat --seed 1");
    ASSERT_EQ(text.status, 0);
    // Three rows of four letters, then where the word lies, counted as the grid is read:
    // columns from the left and rows from the top, from 1 (the JSON keeps the board's own
    // cells, with y upwards).
    EXPECT_EQ(text.out[7], '\n');
    const int column = j["hidden"][0]["x"].get<int>() + 1, row = 3 - j["hidden"][0]["y"].get<int>();
    const std::string line = text.out.substr(static_cast<std::size_t>(row - 1) * 8, 7);
    EXPECT_EQ(line[static_cast<std::size_t>(column - 1) * 2], 'o') << text.out;
    EXPECT_NE(text.out.find("hidden ox at column " + std::to_string(column) + ", row " + std::to_string(row) + ", going "),
              std::string::npos)
        << text.out;
    // A word as long as the longer side is left out, with the reason.
    EXPECT_NE(text.out.find("left out goat (a word is hidden only along a side longer than itself)"), std::string::npos)
        << text.out;
}

TEST(WordSearchCommand, BadArgumentsExitWithStatus2) {
    for (const char* args : {"", "--words a --pool x", "--words a --cols -1", "--words a --rows 101",
                             "--words a --max-words 3", "--pool x --max-words -2", "--words a --bogus"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(Client(args).status, 2);
    }
    EXPECT_EQ(Client("--pool /nonexistent/pool.txt").status, 1);
}

// Input that makes no board is refused with the reason, and nothing a board would hide quietly
// goes missing: a folder, an empty pool or broken UTF-8 is no word list, an empty --words
// argument takes no options for words, and a word too long for the grid is said to be left out.
TEST(WordSearchCommand, InputThatMakesNoBoardIsRefusedAndNoWordGoesMissing) {
    const std::string dir = ::testing::TempDir() + "wordsearch-pools";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/empty.txt") << " ; ;\n";
    std::ofstream(dir + "/broken.txt") << "cat;d\xFFg";
    struct Case {
        std::string args;
        int status;
        const char* says;
    };
    for (const Case& c : std::vector<Case>{{"--pool " + dir, 1, "not a file"},
                                           {"--pool " + dir + "/empty.txt", 1, "holds no word"},
                                           {"--pool " + dir + "/broken.txt", 1, "not UTF-8"},
                                           {"--words , --cols 4", 2, "no word"},
                                           {"--words ab\xFF", 2, "not UTF-8"}}) {
        SCOPED_TRACE(c.args);
        const Ran r = Client(c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
    const Ran r = Client("--words abcdefghijklmnop,cat --cols 5 --rows 5 --seed 2 --json");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["dropped"], nlohmann::json::array({"abcdefghijklmnop"}));
    EXPECT_EQ(j["totalWords"], 1);
    // A trailing comma leaves the options after it alone.
    const Ran trailing = Client("--words ox, --cols 4 --rows 3 --seed 1");
    ASSERT_EQ(trailing.status, 0) << trailing.err;
    EXPECT_NE(trailing.out.find("found 0 of 1"), std::string::npos) << trailing.out;
}

}  // namespace
