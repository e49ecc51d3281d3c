// Random sequences of what a person does to the window (typing into the four
// fields, clicking core boxes, toggling the maps, inverting), from a fixed
// seed so a failure replays, with the rules checked after every step.

#include "quality/WindowRules.h"

#include <random>
#include <sstream>

namespace
{

using model::Field;
using quality::RuledWindow;

std::string RandomText(std::mt19937& random, const std::string& alphabet, int maxLength)
{
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::string text;
    for (int n = length(random); n > 0; --n)
        text += alphabet[pick(random)];
    return text;
}

// Map texts that make the availability interesting more often than chance.
std::string MapText(std::mt19937& random)
{
    static const char* likely[] = {"ff", "F0F0", "0f", "FFFFFFFFFFFFFFFF", "0x00FF00FF00FF00FF",
                                   "-1", "", "zz", "8000000000000001"};
    std::uniform_int_distribution<int> coin(0, 2);
    if (coin(random) != 0)
        return likely[std::uniform_int_distribution<size_t>(0, std::size(likely) - 1)(random)];
    return RandomText(random, "0123456789abcdefABCDEFxX+- gz", 18);
}

struct Sequence
{
    const char* name;
    unsigned seed;
    int steps;
};

class RandomSequence : public testing::TestWithParam<Sequence>
{
};

TEST_P(RandomSequence, RulesHoldAfterEveryStep)
{
    const Sequence& sequence = GetParam();
    std::mt19937 random(sequence.seed);
    std::uniform_int_distribution<int> action(0, 99);
    std::uniform_int_distribution<int> core(0, 63);
    std::uniform_int_distribution<int> map(1, 2);

    RuledWindow window;
    window.ExpectRules("at start");
    std::ostringstream log;
    for (int step = 0; step < sequence.steps && !HasFailure(); ++step)
    {
        const int a = action(random);
        std::ostringstream what;
        what << "step " << step << ": ";
        if (a < 15)
        {
            const std::string text = RandomText(random, "0123456789abcdefABCDEFxX+- gz", 20);
            what << "type hex \"" << text << "\"";
            window.Type(Field::Hex, text);
        }
        else if (a < 27)
        {
            const std::string text = RandomText(random, "0101010101 x2", 70);
            what << "type binary \"" << text << "\"";
            window.Type(Field::Bin, text);
        }
        else if (a < 37)
        {
            const int m = map(random);
            const std::string text = MapText(random);
            what << "type map " << m << " \"" << text << "\"";
            window.Type(m == 1 ? Field::Map1 : Field::Map2, text);
            EXPECT_EQ(window.FieldOf(m == 1 ? Field::Map1 : Field::Map2)->GetValue().utf8_string(),
                      text)
                << "a map field is never rewritten";
        }
        else if (a < 77)
        {
            const int c = core(random);
            what << "click C" << (c < 10 ? "0" : "") << c;
            window.ClickCore(c);
        }
        else if (a < 88)
        {
            const int m = map(random);
            what << "toggle map " << m;
            window.ToggleEnable(m);
        }
        else
        {
            what << "invert";
            window.Invert();
        }
        log << what.str() << "\n";
        window.ExpectRules(what.str());
    }
    if (HasFailure())
        std::printf("steps so far:\n%s", log.str().c_str());
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomSequence,
                         testing::Values(Sequence{"Seed1", 1, 150}, Sequence{"Seed2", 2, 150}),
                         [](const testing::TestParamInfo<Sequence>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
