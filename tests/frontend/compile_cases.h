// Tables of scripts and what compiling each must give: its statement
// listing, or its compile message ("" when it compiles).
#pragma once

#include <gtest/gtest.h>

#include <span>
#include <string>

#include "tests/frontend/script_listing.h"
#include "velmo/engine.h"

namespace velmo::testing_support {

struct ListingCase {
    const char* script;
    const char* listing;
};

struct MessageCase {
    const char* script;
    const char* message;  // empty: compiles
};

// Each case's script, after `declarations`, compiles to its listing.
inline void expectListings(const std::string& declarations, std::span<const ListingCase> cases) {
    for (const ListingCase& c : cases) EXPECT_EQ(compileListing(declarations + c.script), c.listing) << c.script;
}

// Each case's script, after `declarations`, gives its compile message.
inline void expectMessages(const std::string& declarations, std::span<const MessageCase> cases) {
    for (const MessageCase& c : cases) EXPECT_EQ(compileMessage(declarations + c.script), c.message) << c.script;
}

// `script` compiles exactly when `expected` is empty, and the compile
// reports `expected`.
inline void expectCompileResult(const std::string& script, const std::string& expected) {
    Engine engine;
    std::string message;
    const bool ok = engine.compile(script, message);
    EXPECT_EQ(ok, expected.empty()) << script << "\n" << message;
    EXPECT_EQ(message, expected) << script;
}

}  // namespace velmo::testing_support
