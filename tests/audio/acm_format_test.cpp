// Format negotiation over the installed codecs (PCM conversion, GSM 6.10):
// the PCM walk, the suggestions and the conversion chains.

#include "audio/UDSACMFormat.h"
#include "audio/UDSObject.h"
#include "support/WaveFormats.h"

#include <gtest/gtest.h>

#include <functional>

using namespace wave_formats;

namespace {

// Turns a list into one description string per item, in index order, so that a whole list or chain
// can be checked with a single EXPECT_EQ against a vector of strings such as "1/1/8000/16".
std::vector<std::string> Describe(const TDSWaveFormatList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(wave_formats::Describe(*list.Item(i)));
    return out;
}

// Raises the library exception with exactly this message.
void ExpectRaises(const std::function<void()>& call, const std::string& message) {
    // Passes only if the call throws EDSError and what() equals the message exactly. If nothing is
    // thrown, a failure is recorded and the test goes on. Any other exception type is not caught
    // here and leaves the function.
    try {
        call();
        ADD_FAILURE() << "no exception, expected \"" << message << "\"";
    } catch (const EDSError& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

} // namespace

// Each row builds a PCM format from its channels, rate and bits, applies one step and checks both
// the return value and the result. The ladders, as the rows show, are: channels 1 and 2; bits 8
// and 16; rates 8000, 11025, 22050 and 44100. Rates off the ladder, such as 48000 and 16000, move
// in neither direction.
TEST(PcmWalkSteps, EachStepMovesOneFieldAlongItsLadder) {
    struct Step {
        const char* name;
        std::function<bool(TDSWaveFormat&)> step;
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        // An empty string means the step must return false and leave the description exactly as it
        // was before the call.
        std::string after; // "" when the step changes nothing
    };
    const std::vector<Step> steps = {
        {"IncreaseChannels", HDSACMFormat::IncreaseChannels, 1, 8000, 16, "1/2/8000/16"},
        {"IncreaseChannels", HDSACMFormat::IncreaseChannels, 2, 8000, 16, ""},
        {"DecreaseChannels", HDSACMFormat::DecreaseChannels, 2, 8000, 16, "1/1/8000/16"},
        {"IncreaseBits", HDSACMFormat::IncreaseBitsPerSample, 1, 8000, 8, "1/1/8000/16"},
        {"DecreaseBits", HDSACMFormat::DecreaseBitsPerSample, 1, 8000, 16, "1/1/8000/8"},
        {"DecreaseBits", HDSACMFormat::DecreaseBitsPerSample, 1, 8000, 8, ""},
        {"IncreaseFrequency", HDSACMFormat::IncreaseFrequency, 1, 8000, 8, "1/1/11025/8"},
        {"IncreaseFrequency", HDSACMFormat::IncreaseFrequency, 1, 22050, 8, "1/1/44100/8"},
        {"IncreaseFrequency", HDSACMFormat::IncreaseFrequency, 1, 44100, 8, ""},
        {"IncreaseFrequency", HDSACMFormat::IncreaseFrequency, 1, 48000, 8, ""},
        {"DecreaseFrequency", HDSACMFormat::DecreaseFrequency, 1, 11025, 8, "1/1/8000/8"},
        {"DecreaseFrequency", HDSACMFormat::DecreaseFrequency, 1, 16000, 8, ""},
        {"DecreaseFrequency", HDSACMFormat::DecreaseFrequency, 1, 8000, 8, ""},
    };
    for (const auto& s : steps) {
        auto f = Pcm(s.channels, s.rate, s.bits);
        const std::string before = Describe(*f);
        const bool changed = s.step(*f);
        EXPECT_EQ(changed, !s.after.empty()) << s.name << " on " << before;
        // When nothing changed, the description after the step is compared with the one captured
        // before it, so a step that reports false must not touch any field.
        EXPECT_EQ(Describe(*f), s.after.empty() ? before : s.after) << s.name << " on " << before;
        // The setters clear the derived fields; a PCM descriptor completes again.
        EXPECT_TRUE(f->IsComplete());
    }
}

// Going up from 1/22050/8, the walk raises channels first, then bits, then rate, and the loop ends
// at the top of every ladder (2/44100/16). Going down from the same start, channels and bits are
// already at their lowest, so only the rate moves: 11025, then 8000.
TEST(PcmWalkSteps, WholeFormatStepsFollowTheWalkOrder) {
    auto up = Pcm(1, 22050, 8);
    std::vector<std::string> seen;
    while (HDSACMFormat::IncreasePCMFormat(*up))
        seen.push_back(Describe(*up));
    EXPECT_EQ(seen, (std::vector<std::string>{"1/2/22050/8", "1/2/22050/16", "1/2/44100/16"}));

    auto down = Pcm(1, 22050, 8);
    seen.clear();
    while (HDSACMFormat::DecreasePCMFormat(*down))
        seen.push_back(Describe(*down));
    EXPECT_EQ(seen, (std::vector<std::string>{"1/1/11025/8", "1/1/8000/8"}));
}

// Every step on a compressed format raises an error whose message is the step's name with a
// leading underscore. For DecreasePCMFormat only the exception type is checked.
TEST(PcmWalkSteps, StepsOnCompressedFormatsAreMisuse) {
    auto gsm = Gsm();
    ExpectRaises([&] { HDSACMFormat::IncreaseChannels(*gsm); }, "_IncreaseChannels");
    ExpectRaises([&] { HDSACMFormat::DecreaseChannels(*gsm); }, "_DecreaseChannels");
    ExpectRaises([&] { HDSACMFormat::IncreaseBitsPerSample(*gsm); }, "_IncreaseBitsPerSample");
    ExpectRaises([&] { HDSACMFormat::DecreaseBitsPerSample(*gsm); }, "_DecreaseBitsPerSample");
    ExpectRaises([&] { HDSACMFormat::IncreaseFrequency(*gsm); }, "_IncreaseFrequency");
    ExpectRaises([&] { HDSACMFormat::DecreaseFrequency(*gsm); }, "_DecreaseFrequency");
    ExpectRaises([&] { HDSACMFormat::IncreasePCMFormat(*gsm); }, "_IncreasePCMFormat");
    EXPECT_THROW(HDSACMFormat::DecreasePCMFormat(*gsm), EDSError);
}

// A complete PCM source with a tag-only target gets a complete suggestion equal to Gsm().
// SuggestPCM goes the other way and gives back 1/1/8000/16.
TEST(AcmSuggestions, SuggestionsAndTheirMisuse) {
    auto pcm = Pcm(1, 8000, 16);
    auto gsm = Gsm();
    auto tag49 = TagOnly(49);

    auto coded = HDSACMFormat::Suggest(*pcm, *tag49);
    ASSERT_TRUE(coded);
    EXPECT_TRUE(coded->Equals(*gsm));
    EXPECT_EQ(coded->GetExtraSize(), 2);

    auto decoded = HDSACMFormat::SuggestPCM(*gsm);
    ASSERT_TRUE(decoded);
    EXPECT_TRUE(decoded->Equals(*pcm));

    // A complete PCM template is confirmed; the decoder honours 8 bits.
    auto eight = Pcm(1, 8000, 8);
    // MultiSuggestPCM takes a complete PCM template as its second argument. If the decoder can
    // give that template, it is returned; if not, the result is the decoder's own choice.
    auto exact = HDSACMFormat::MultiSuggestPCM(*gsm, *eight);
    ASSERT_TRUE(exact);
    EXPECT_TRUE(exact->Equals(*eight));
    // A PCM format the decoder does not give falls back to its own choice.
    auto stereo = Pcm(2, 44100, 16);
    auto fallback = HDSACMFormat::MultiSuggestPCM(*gsm, *stereo);
    ASSERT_TRUE(fallback);
    EXPECT_TRUE(fallback->Equals(*pcm));

    // A default-constructed target gets no suggestion. A 11025 Hz source gets no suggestion for
    // tag 49 either, because Suggest does no walking of its own.
    TDSWaveFormat empty;
    EXPECT_FALSE(HDSACMFormat::AcmSuggest(*pcm, empty));
    EXPECT_FALSE(HDSACMFormat::Suggest(*Pcm(1, 11025, 16), *tag49));

    // These calls raise errors. Suggest rejects a target that is already complete. SuggestPCM
    // rejects a PCM source. MultiSuggestPCM rejects a PCM source or a template that is not PCM.
    // QueryPCM rejects a PCM-tagged first argument, a complete first argument, or a second
    // argument that is not PCM.
    ExpectRaises([&] { HDSACMFormat::Suggest(*pcm, *gsm); }, "_Suggest");
    ExpectRaises([&] { HDSACMFormat::SuggestPCM(*pcm); }, "_SuggestPCM");
    ExpectRaises([&] { HDSACMFormat::MultiSuggestPCM(*pcm, *eight); }, "_MultiSuggestPCM");
    ExpectRaises([&] { HDSACMFormat::MultiSuggestPCM(*gsm, *tag49); }, "_MultiSuggestPCM");
    ExpectRaises([&] { HDSACMFormat::QueryPCM(*TagOnly(1), *pcm); }, "_QueryPCM");
    ExpectRaises([&] { HDSACMFormat::QueryPCM(*gsm, *pcm); }, "_QueryPCM");
    ExpectRaises([&] { HDSACMFormat::QueryPCM(*tag49, *gsm); }, "_QueryPCM");
    // A tag-only PCM format has no rate, channels or bits, so it is incomplete. Using it as a
    // source raises an error in both Suggest and BuildConversionChain.
    auto incomplete = TagOnly(1);
    EXPECT_THROW(HDSACMFormat::Suggest(*incomplete, *tag49), EDSError);
    EXPECT_THROW(HDSACMFormat::BuildConversionChain(*incomplete, *tag49), EDSError);
}

// The first argument is the codec target and the second is the PCM start. The result is either a
// copy of the start or the first walked candidate the codec accepts; if no candidate is accepted,
// the result is null.
TEST(AcmSuggestions, QueryPcmReturnsTheFirstCandidateTheCodecTakes) {
    auto tag49 = TagOnly(49);
    // Accepted as it is: a copy of the source.
    auto direct = HDSACMFormat::QueryPCM(*tag49, *Pcm(1, 8000, 16));
    ASSERT_TRUE(direct);
    EXPECT_EQ(Describe(*direct), "1/1/8000/16");
    // 11025 Hz 16-bit reaches 8000 Hz only with 8 bits (the walk lowers the
    // sample size before the rate).
    auto walked = HDSACMFormat::QueryPCM(*tag49, *Pcm(1, 11025, 16));
    ASSERT_TRUE(walked);
    EXPECT_EQ(Describe(*walked), "1/1/8000/8");
    EXPECT_TRUE(walked->IsComplete());
    // 16000 Hz is on no ladder: nothing.
    EXPECT_FALSE(HDSACMFormat::QueryPCM(*tag49, *Pcm(1, 16000, 16)));
}

// AddUnique compares only against the last item in the list. A repeat that comes straight after
// the same format is dropped, but one separated from it by a different format is kept. An
// incomplete format raises an error.
TEST(AcmSuggestions, AddUniqueSkipsARepeatOfTheLastFormat) {
    TDSWaveFormatList list;
    HDSACMFormat::AddUnique(list, *Pcm(1, 8000, 16));
    HDSACMFormat::AddUnique(list, *Pcm(1, 8000, 16));
    HDSACMFormat::AddUnique(list, *Gsm());
    HDSACMFormat::AddUnique(list, *Pcm(1, 8000, 16));
    EXPECT_EQ(Describe(list), (std::vector<std::string>{"1/1/8000/16", "49/1/8000/0", "1/1/8000/16"}));
    EXPECT_THROW(HDSACMFormat::AddUnique(list, *TagOnly(49)), EDSError);
}

// The built flag says whether a chain is returned at all. The chain holds the descriptions of each
// stage in order: it leaves out the source and ends with the format the target resolves to.
struct ChainCase {
    const char* name;
    std::function<std::unique_ptr<TDSWaveFormat>()> source;
    std::function<std::unique_ptr<TDSWaveFormat>()> target;
    bool built;
    std::vector<std::string> chain;
};

class ConversionChain : public ::testing::TestWithParam<ChainCase> {};

// Every stage in a chain must be complete, even when the target was only a tag or a partial
// template.
TEST_P(ConversionChain, IsBuiltAsTheRowOfItsKinds) {
    const ChainCase& c = GetParam();
    auto source = c.source();
    auto target = c.target();
    auto chain = HDSACMFormat::BuildConversionChain(*source, *target);
    ASSERT_EQ(chain != nullptr, c.built);
    if (chain) {
        EXPECT_EQ(Describe(*chain), c.chain);
        for (int i = 0; i < chain->Count(); ++i)
            EXPECT_TRUE(chain->Item(i)->IsComplete());
    }
}

// The description of the complete Gsm() format. It is the last stage of every chain that ends in
// tag 49.
const std::string kGsm = "49/1/8000/0";

// Walking down to 8000 mono takes one intermediate stage: 44100 stereo 16-bit collapses straight
// to 1/1/8000/8. Stereo 8000 only loses a channel and keeps 16 bits. When the target equals the
// source, or the target is empty, a chain is built but has no stages. Sources of tag 49 are always
// decoded to 1/1/8000/16 first, so even a tag-49 target gives two stages.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConversionChain,
    ::testing::Values(
        ChainCase{"PcmToGsmDirect", [] { return Pcm(1, 8000, 16); }, [] { return TagOnly(49); }, true, {kGsm}},
        ChainCase{"PcmEightBitToGsmDirect", [] { return Pcm(1, 8000, 8); }, [] { return TagOnly(49); }, true, {kGsm}},
        ChainCase{"Walk11025Mono16",
                  [] { return Pcm(1, 11025, 16); },
                  [] { return TagOnly(49); },
                  true,
                  {"1/1/8000/8", kGsm}},
        ChainCase{"Walk44100Stereo16",
                  [] { return Pcm(2, 44100, 16); },
                  [] { return TagOnly(49); },
                  true,
                  {"1/1/8000/8", kGsm}},
        ChainCase{
            "Walk8000Stereo", [] { return Pcm(2, 8000, 16); }, [] { return TagOnly(49); }, true, {"1/1/8000/16", kGsm}},
        ChainCase{"NoWalkFrom16000", [] { return Pcm(1, 16000, 16); }, [] { return TagOnly(49); }, false, {}},
        ChainCase{"UnknownCodec", [] { return Pcm(1, 8000, 16); }, [] { return TagOnly(85); }, false, {}},
        ChainCase{"TargetEqualsSource", [] { return Pcm(1, 8000, 16); }, [] { return Pcm(1, 8000, 16); }, true, {}},
        ChainCase{"EmptyTargetTakesTheSourceTag",
                  [] { return Pcm(1, 8000, 16); },
                  [] { return std::make_unique<TDSWaveFormat>(); },
                  true,
                  {}},
        ChainCase{"TemplateWithoutTagTakesTheSourceTag",
                  [] { return Pcm(1, 8000, 16); },
                  [] {
                      // A template that sets only the rate takes its tag, channels and bits from
                      // the source, giving the single stage 1/1/22050/16.
                      auto t = std::make_unique<TDSWaveFormat>();
                      t->SetSamplesPerSec(22050);
                      return t;
                  },
                  true,
                  {"1/1/22050/16"}},
        ChainCase{"CompletePcmTarget",
                  [] { return Pcm(1, 8000, 16); },
                  [] { return Pcm(2, 22050, 16); },
                  true,
                  {"1/2/22050/16"}},
        ChainCase{"CompleteGsmTargetFromItsPcm", [] { return Pcm(1, 8000, 16); }, [] { return Gsm(); }, true, {kGsm}},
        ChainCase{"CompleteGsmTargetFromOtherPcm",
                  [] { return Pcm(1, 22050, 16); },
                  [] { return Gsm(); },
                  true,
                  {"1/1/8000/16", kGsm}},
        ChainCase{"GsmDecodedToPcmTemplate", [] { return Gsm(); }, [] { return TagOnly(1); }, true, {"1/1/8000/16"}},
        ChainCase{"GsmDecodedToCompletePcm",
                  [] { return Gsm(); },
                  [] { return Pcm(2, 44100, 16); },
                  true,
                  {"1/1/8000/16", "1/2/44100/16"}},
        ChainCase{"GsmToPcmTemplateWithRate",
                  [] { return Gsm(); },
                  [] {
                      // A PCM template with only a rate set is filled from the decoded
                      // 1/1/8000/16, so the rate change becomes a second stage at 11025.
                      auto t = TagOnly(1);
                      t->SetSamplesPerSec(11025);
                      return t;
                  },
                  true,
                  {"1/1/8000/16", "1/1/11025/16"}},
        ChainCase{"GsmToGsmTemplate", [] { return Gsm(); }, [] { return TagOnly(49); }, true, {"1/1/8000/16", kGsm}},
        ChainCase{"GsmToCompleteGsm", [] { return Gsm(); }, [] { return Gsm(); }, true, {"1/1/8000/16", kGsm}}),
    [](const auto& info) { return std::string(info.param.name); });
