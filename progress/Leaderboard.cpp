#include "progress/Leaderboard.h"

#include <algorithm>

#include "engine/data/Json.h"
#include "engine/data/Text.h"

namespace pellowen {

engine::Result<Leaderboard> Leaderboard::GetInstance(std::string_view json) {
    // One name with a stray byte must not sink the whole board: such bytes read as U+FFFD.
    std::string repaired;
    if (!engine::data::IsValidUtf8(json)) {
        repaired = engine::data::ToUtf8(engine::data::ToUtf16(json));
        json = repaired;
    }
    auto document = engine::data::Json::parse(json.begin(), json.end(), nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) return engine::Fail("not valid JSON");
    // The entry list is always rebuilt from `results`, so whatever a reply holds under its key
    // must neither survive nor make an otherwise good page fail.
    if (document.is_object()) document.erase("resultList");
    Leaderboard page;
    if (auto status = engine::data::FromJsonValue(document, page); !status) return status.failure();
    page.resultList.clear();
    if (page.results.empty()) return page;

    // Stripped in the record itself, so that `results` stays the very text the entries came from.
    std::erase(page.results, '\\');
    const std::string& packed = page.results;
    std::vector<std::string_view> pieces;
    for (size_t begin = 0;;) {
        size_t bar = packed.find('|', begin);
        pieces.emplace_back(std::string_view(packed).substr(begin, bar == std::string::npos ? bar : bar - begin));
        if (bar == std::string::npos) break;
        begin = bar + 1;
    }
    for (std::string_view piece : pieces) {
        if (piece.empty()) continue;
        auto entry = Score::GetInstance(piece);
        if (!entry) return engine::Fail("entry " + std::to_string(page.resultList.size() + 1) + ": " + entry.error());
        page.resultList.push_back(std::move(*entry));
    }
    return page;
}

}  // namespace pellowen
