// EXPECT_THROW_MSG(statement, type, message): the statement throws an
// exception of that type whose what() is exactly message.
#pragma once

#include <gtest/gtest.h>

#include <string>

// The do and while (false) turn the expansion into one statement, so it works with a semicolon
// after an unbraced if. The handler takes a const reference and therefore also accepts types
// derived from type; catch (...) has to come last. Failures are recorded without leaving the test.
// A comma outside parentheses in statement would split the macro's arguments.
#define EXPECT_THROW_MSG(statement, type, message)                                                     \
    do {                                                                                               \
        try {                                                                                          \
            statement;                                                                                 \
            ADD_FAILURE() << #statement " threw nothing, expected " #type;                             \
        } catch (const type& zeltestCaught) {                                                          \
            EXPECT_EQ(std::string(zeltestCaught.what()), std::string(message)) << #statement;          \
        } catch (...) {                                                                                \
            ADD_FAILURE() << #statement " threw another type than " #type;                             \
        }                                                                                              \
    } while (false)
