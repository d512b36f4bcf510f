#pragma once
// A record with a field of every kind the record forms support, so that the JSON and XML
// targets reach every reading and writing branch of engine/data with one type.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/Record.h"

namespace fuzz {

enum class Colour { Red, Green, Blue };
ENGINE_ENUM(Colour, Red, Green, Blue);

// No declared names: read and written as its number.
enum class Level : int16_t { Low = 1, High = 2 };

struct Item {
    bool show = false;
    std::string name;
    int32_t score = 0;
};
ENGINE_RECORD(Item, show, name, score);

struct Sample {
    bool flag = false;
    int8_t tiny = 0;
    uint8_t octet = 0;
    int16_t small = 0;
    uint16_t usmall = 0;
    int32_t number = 0;
    uint32_t unumber = 0;
    int64_t big = 0;
    uint64_t ubig = 0;
    float real = 0;
    double wide = 0;
    std::string text;
    Colour colour = Colour::Green;
    Level level = Level::Low;
    Item item;
    std::vector<Item> items{{false, "first", 5}, {true, "second", 2}};
    std::vector<int32_t> numbers;
    std::vector<std::string> texts;
    std::vector<std::optional<int32_t>> gaps;
    std::vector<std::vector<int32_t>> nested;
    std::optional<int32_t> maybe;
    std::optional<std::string> note;
    std::shared_ptr<Item> linked;
};
ENGINE_RECORD(Sample, flag, tiny, octet, small, usmall, number, unumber, big, ubig, real, wide, text, colour, level,
              item, items, numbers, texts, gaps, nested, maybe, note, linked);

}  // namespace fuzz
