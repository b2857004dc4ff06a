/*
 * Feeds argument lists to CommandLine::Parse and checks the fields it fills in or the error it
 * hands back. The result tests false on success and otherwise holds the message, which is why good
 * input is asserted with ASSERT_FALSE. The second test is a table of refused arguments, where the
 * message has to name what was wrong.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/CommandLine.h"

using namespace engine;

TEST(CommandLine, GoodArguments) {
    CommandLine cl;
    ASSERT_FALSE(CommandLine::Parse({}, cl));
    EXPECT_FALSE(cl.headless);
    EXPECT_FALSE(cl.frames);
    EXPECT_DOUBLE_EQ(cl.dt, 1.0 / 60);

    ASSERT_FALSE(
        CommandLine::Parse({"--headless", "--frames", "120",    "--dt",      "0.05",         "--data-dir", "/tmp/d",
                            "--assets",   "a",        "--size", "720x1280",  "--screenshot", "out.png",    "--input",
                            "in.txt",     "--lang",   "en",     "--gallery", "--seed",       "4294967295"},
                           cl));
    EXPECT_TRUE(cl.headless);
    EXPECT_EQ(cl.frames, 120);
    EXPECT_DOUBLE_EQ(cl.dt, 0.05);
    EXPECT_EQ(cl.dataDir, "/tmp/d");
    EXPECT_EQ(cl.assetsDir, "a");
    EXPECT_EQ(cl.size, (Vec2i{720, 1280}));
    EXPECT_EQ(cl.screenshot, "out.png");
    EXPECT_EQ(cl.inputFile, "in.txt");
    EXPECT_EQ(cl.lang, "en");
    EXPECT_TRUE(cl.gallery);
    // 4294967295 is the largest 32-bit unsigned value; the next number up is refused in the table
    // below.
    EXPECT_EQ(cl.seed, 4294967295u);

    // A value may be joined to its option with = as well as given as the next argument. Zero is a
    // valid frame count, though -1 is refused.
    ASSERT_FALSE(CommandLine::Parse({"--frames=0", "--lang=zh", "--help", "--version"}, cl));
    EXPECT_EQ(cl.frames, 0);
    EXPECT_EQ(cl.lang, "zh");
    EXPECT_TRUE(cl.help);
    EXPECT_TRUE(cl.version);

    // The subcommand keeps everything after it, options included, untouched.
    ASSERT_FALSE(CommandLine::Parse({"save", "decode", "--frames", "x", "file"}, cl));
    EXPECT_EQ(cl.subcommand, "save");
    EXPECT_EQ(cl.subcommandArgs, (std::vector<std::string>{"decode", "--frames", "x", "file"}));
    // The x would be refused as a value for --frames, so reading these as options would already
    // have failed the assertion on Parse.
    EXPECT_FALSE(cl.frames);
}

// A value must be used up whole, so 1e3, 0.1s and 540x960x2 fail although they begin with a good
// number. A subcommand counts only as the first argument: save after --headless is refused.
TEST(CommandLine, BadArgumentsNameTheOptionAndTheValue) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--frames", "abc"}, "invalid value 'abc' for --frames"},
        {{"--frames", "-1"}, "invalid value '-1' for --frames"},
        {{"--frames", "1e3"}, "invalid value '1e3' for --frames"},
        {{"--frames"}, "--frames needs a value"},
        {{"--dt", "0"}, "invalid value '0' for --dt"},
        {{"--dt", "nan"}, "invalid value 'nan' for --dt"},
        {{"--dt", "2"}, "invalid value '2' for --dt"},
        {{"--dt", "0.1s"}, "invalid value '0.1s' for --dt"},
        {{"--size", "540"}, "invalid value '540' for --size"},
        {{"--size", "0x960"}, "invalid value '0x960' for --size"},
        {{"--size", "540x"}, "invalid value '540x' for --size"},
        {{"--size", "540x960x2"}, "invalid value '540x960x2' for --size"},
        {{"--lang", "fr"}, "invalid value 'fr' for --lang"},
        {{"--seed", "4294967296"}, "invalid value '4294967296' for --seed"},
        {{"--seed", "-3"}, "invalid value '-3' for --seed"},
        {{"--screenshot", "shot.jpg"}, "invalid value 'shot.jpg' for --screenshot"},
        {{"--data-dir", ""}, "invalid value '' for --data-dir"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--headless", "save"}, "unexpected argument 'save'"},
    };
    for (const auto& c : cases) {
        CommandLine cl;
        auto err = CommandLine::Parse(c.args, cl);
        // Ends the test if Parse accepted the arguments, since the next line dereferences err.
        ASSERT_TRUE(err) << c.message;
        EXPECT_NE(err->find(c.message), std::string::npos) << *err;
    }
}
