#include "cg_ir/util_prim/hash/StringMap.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <string_view>

namespace {

using Map = CG::StringMap<int>;

// Many short keys from a small universe, so that runs of taken slots form and entries are taken
// out of the middle of them and put back.
TEST(StringMap, AgreesWithAnOrderedMapUnderMixedAddsAndRemovals) {
    std::deque<std::string> keys;
    for (int i = 0; i < 3000; ++i) keys.push_back("k" + std::to_string(i));
    Map table;
    std::map<std::string_view, int> expected;
    std::mt19937 random(12345);
    for (int step = 0; step < 200000; ++step) {
        std::string_view key = keys[random() % keys.size()];
        if (random() % 3 == 0) {
            EXPECT_EQ(table.erase(key), expected.erase(key) == 1) << key;
        } else {
            auto [entry, added] = table.tryEmplace(key, step);
            auto [at, inserted] = expected.try_emplace(key, step);
            ASSERT_EQ(added, inserted) << key;
            EXPECT_EQ(entry->key(), key);
            EXPECT_EQ(entry->value(), at->second) << key;
        }
    }
    EXPECT_EQ(table.size(), expected.size());
    for (std::string_view key : keys) {
        Map::Entry const* entry = table.find(key);
        auto at = expected.find(key);
        ASSERT_EQ(entry != nullptr, at != expected.end()) << key;
        if (entry != nullptr) {
            EXPECT_EQ(entry->value(), at->second) << key;
        }
    }
}

TEST(StringMap, FindsByCharactersAndKeepsTheFirstValue) {
    Map table;
    std::string stored = "name";
    table.tryEmplace(stored, 1);
    std::string other = "name";
    auto [entry, added] = table.tryEmplace(other, 2);
    EXPECT_FALSE(added);
    EXPECT_EQ(entry->value(), 1);
    EXPECT_EQ(entry->key().data(), stored.data());
    entry->value() = 3;
    EXPECT_EQ(table.find("name")->value(), 3);
    EXPECT_EQ(table.find("nam"), nullptr);
    EXPECT_EQ(table.find("names"), nullptr);
}

TEST(StringMap, AnEmptyKeyIsAKeyLikeAnyOther) {
    Map table;
    EXPECT_EQ(table.find(""), nullptr);
    EXPECT_TRUE(table.tryEmplace(std::string_view(), 7).second);
    EXPECT_FALSE(table.tryEmplace("", 8).second);
    ASSERT_NE(table.find(""), nullptr);
    EXPECT_EQ(table.find("")->value(), 7);
    EXPECT_TRUE(table.erase(""));
    EXPECT_FALSE(table.erase(""));
    EXPECT_TRUE(table.empty());
}

TEST(StringMap, ReservedRoomKeepsEntriesInPlace) {
    std::deque<std::string> keys;
    for (int i = 0; i < 1000; ++i) keys.push_back(std::to_string(i));
    Map table;
    table.reserve(keys.size());
    Map::Entry* first = table.tryEmplace(keys.front(), 0).first;
    for (std::size_t i = 1; i < keys.size(); ++i) table.tryEmplace(keys[i], static_cast<int>(i));
    EXPECT_EQ(table.find(keys.front()), first);
    EXPECT_EQ(table.size(), keys.size());
}

} // namespace
