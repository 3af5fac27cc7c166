// Golden values: figures a test holds fixed because no simpler statement of them exists. Each table
// says where its figures come from. After a deliberate change, run the test with
// TOLVIN_PRINT_GOLDEN=1: it prints the figures it computed as rows to paste over the table, and
// compares none of them, so one run gives every new value. Then check the new figures against their
// source before pasting them.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace TolvinTest
{
inline bool printingGolden()
{
    static const bool printing = []
    {
        const char* value = std::getenv ("TOLVIN_PRINT_GOLDEN");
        return value != nullptr && std::strcmp (value, "1") == 0;
    }();
    return printing;
}

struct GoldenValue
{
    const char* what;
    float value;
};

// A float literal for `value`: six significant digits, more only where needed to come back within
// half the tolerance, so a pasted figure passes its own check with room to spare.
inline std::string goldenLiteral (float value, float tolerance)
{
    char text[32] = {};
    for (int digits = 6; digits <= 9; ++digits)
    {
        std::snprintf (text, sizeof (text), "%.*g", digits, (double) value);
        if (std::abs (std::strtof (text, nullptr) - value) <= tolerance / 2.0f)
            break;
    }
    std::string literal (text);
    if (literal.find_first_of (".en") == std::string::npos) // "1" is no float literal, "1.0f" is
        literal += ".0";
    return literal + "f";
}

// Announces what follows, so the printed lines can be found in the test's output.
inline void printGoldenHeading (const char* table)
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::cout << "// " << table << ", as computed by " << (test != nullptr ? test->test_suite_name() : "")
              << "." << (test != nullptr ? test->name() : "") << ":\n";
}

// Checks each computed figure against its row of `golden` within `tolerance`, or, when printing,
// prints the rows with the computed figures instead.
template<size_t N>
void expectGolden (const char* table, const GoldenValue (&golden)[N], const float (&computed)[N],
                   float tolerance)
{
    if (printingGolden())
    {
        printGoldenHeading (table);
        for (size_t i = 0; i < N; ++i)
            std::cout << "    { \"" << golden[i].what << "\", " << goldenLiteral (computed[i], tolerance)
                      << " },\n";
        return;
    }

    for (size_t i = 0; i < N; ++i)
    {
        SCOPED_TRACE (golden[i].what);
        EXPECT_NEAR (computed[i], golden[i].value, tolerance);
    }
}

// Checks a text against its golden copy, or, when printing, prints it as adjacent string literals,
// one per line of the text, with its line breaks and quotes escaped.
inline void expectGoldenText (const char* name, const std::string& computed, const std::string& golden)
{
    if (!printingGolden())
    {
        EXPECT_EQ (computed, golden);
        return;
    }

    printGoldenHeading (name);
    std::string line;
    const auto flush = [&line]
    {
        std::cout << "    \"" << line << "\"\n";
        line.clear();
    };
    for (const char c : computed)
    {
        switch (c)
        {
            case '\r':
                line += "\\r";
                break;
            case '\n':
                line += "\\n";
                flush();
                break;
            case '"':
                line += "\\\"";
                break;
            case '\\':
                line += "\\\\";
                break;
            default:
                line += c;
        }
    }
    if (!line.empty())
        flush();
}
}
