/*
 * Negotiates wave-format conversions by asking the codec manager for one suggestion at a time and
 * chaining the answers. AcmSuggest turns the template's known fields into restriction flags for
 * acmFormatSuggest. Suggest, SuggestPCM, MultiSuggestPCM and QueryPCM add PCM checks and fallbacks
 * on top of it. QueryPCM walks a copy of a PCM source through the Increase and Decrease steps
 * until the manager accepts one of them. BuildConversionChain picks FromPcm or FromCompressed by
 * the source's tag and collects each step through AddUnique. Misuse raises the library exception,
 * and when no way is found the result is null.
 */
#include "audio/UDSACMFormat.h"

#include "audio/UDSACM.h"
#include "audio/UDSObject.h"

#include <array>

namespace {

constexpr uint16_t TagPCM = 1;

using Format = HDSACMFormat::Format;

bool IsPCM(const TDSWaveFormat& format) { return format.GetFormatTag() == TagPCM; }

void RequirePCM(const TDSWaveFormat& format, const char* operation) {
    if (!IsPCM(format))
        RaiseDSError(operation);
}

Format Copy(const TDSWaveFormat& format) {
    auto copy = std::make_unique<TDSWaveFormat>();
    copy->Assign(&format);
    return copy;
}

// The rates of the walk, lowest first.
constexpr std::array<uint32_t, 4> WalkRates = {8000, 11025, 22050, 44100};

} // namespace

Format HDSACMFormat::AcmSuggest(TDSWaveFormat& source, const TDSWaveFormat& templ) {
    source.AssertComplete();
    // The suggestion is written over a copy of the template, so the manager starts from the
    // template's values as acmFormatSuggest requires.
    auto suggested = Copy(templ);
    suggested->EnsureACMCapacity();
    // The known basic fields (bits 0-3) are the manager's restriction flags.
    const uint32_t restrict = (templ.Flags() & dswfBasic) << 16;
    // A template with no known field restricts nothing, so no suggestion is asked for at all.
    if (restrict == 0)
        return nullptr;
    const uint32_t result =
        acmFormatSuggest(nullptr, source.GetData(), suggested->GetData(), uint32_t(suggested->Capacity()), restrict);
    if (result != MMSYSERR_NOERROR)
        return nullptr;
    suggested->MarkComplete();
    return suggested;
}

Format HDSACMFormat::Suggest(TDSWaveFormat& source, TDSWaveFormat& templ) {
    source.AssertComplete();
    const uint16_t tag = templ.GetFormatTag();
    // A complete PCM template is allowed: the manager then only confirms it.
    if (templ.IsComplete() && tag != TagPCM)
        RaiseDSError("_Suggest");
    return AcmSuggest(source, templ);
}

Format HDSACMFormat::SuggestPCM(TDSWaveFormat& source) {
    source.AssertComplete();
    // Decoding applies only to compressed sources, so a PCM source raises the library exception.
    if (IsPCM(source))
        RaiseDSError("_SuggestPCM");
    // A template that knows only the PCM tag lets the codec choose channels, sample size and rate.
    TDSWaveFormat pcm;
    pcm.SetFormatTag(TagPCM);
    return Suggest(source, pcm);
}

Format HDSACMFormat::MultiSuggestPCM(TDSWaveFormat& source, TDSWaveFormat& pcmTemplate) {
    source.AssertComplete();
    if (IsPCM(source) || !IsPCM(pcmTemplate))
        RaiseDSError("_MultiSuggestPCM");
    // The exact PCM template, for example 44100 Hz stereo 16-bit, is preferred. Otherwise whatever
    // PCM the codec decodes to is used.
    if (auto exact = Suggest(source, pcmTemplate))
        return exact;
    return SuggestPCM(source);
}

Format HDSACMFormat::QueryPCM(TDSWaveFormat& target, TDSWaveFormat& pcmSource) {
    pcmSource.AssertComplete();
    // The target must be an incomplete, non-PCM template (possibly tagless), and the source must
    // be PCM.
    if ((target.HasFormatTag() && IsPCM(target)) || target.IsComplete() || !IsPCM(pcmSource))
        RaiseDSError("_QueryPCM");

    // Upwards from the source itself: one raised field per step.
    auto candidate = Copy(pcmSource);
    // Each failed try leaves the candidate one step further along. From 8000 Hz mono 8-bit the
    // tries are 8000/mono/8, 8000/stereo/8, 8000/stereo/16, then 11025, 22050 and 44100 Hz stereo
    // 16-bit, after which no step applies.
    Format found = Suggest(*candidate, target);
    while (!found && IncreasePCMFormat(*candidate))
        found = Suggest(*candidate, target);

    // Downwards; the unchanged source was tried already.
    if (!found) {
        // The downward walk restarts from the source. From 44100 Hz stereo 16-bit it goes to mono
        // 16-bit, mono 8-bit, then 22050, 11025 and 8000 Hz.
        candidate = Copy(pcmSource);
        while (!found && DecreasePCMFormat(*candidate))
            found = Suggest(*candidate, target);
    }
    if (!found)
        return nullptr;
    // The PCM candidate that worked, not the codec format suggested from it.
    found->Assign(candidate.get());
    return found;
}

bool HDSACMFormat::IncreaseChannels(TDSWaveFormat& format) {
    RequirePCM(format, "_IncreaseChannels");
    if (format.GetChannels() != 1)
        return false;
    format.SetChannels(2);
    return true;
}

bool HDSACMFormat::DecreaseChannels(TDSWaveFormat& format) {
    RequirePCM(format, "_DecreaseChannels");
    if (format.GetChannels() != 2)
        return false;
    format.SetChannels(1);
    return true;
}

bool HDSACMFormat::IncreaseBitsPerSample(TDSWaveFormat& format) {
    RequirePCM(format, "_IncreaseBitsPerSample");
    if (format.GetBitsPerSample() != 8)
        return false;
    format.SetBitsPerSample(16);
    return true;
}

bool HDSACMFormat::DecreaseBitsPerSample(TDSWaveFormat& format) {
    RequirePCM(format, "_DecreaseBitsPerSample");
    if (format.GetBitsPerSample() != 16)
        return false;
    format.SetBitsPerSample(8);
    return true;
}

bool HDSACMFormat::IncreaseFrequency(TDSWaveFormat& format) {
    RequirePCM(format, "_IncreaseFrequency");
    const uint32_t rate = format.GetSamplesPerSec();
    // Stopping at i + 1 leaves 44100 without a successor. A rate not in the table, such as 48000,
    // is never changed.
    for (size_t i = 0; i + 1 < WalkRates.size(); ++i) {
        if (WalkRates[i] == rate) {
            format.SetSamplesPerSec(WalkRates[i + 1]);
            return true;
        }
    }
    return false;
}

bool HDSACMFormat::DecreaseFrequency(TDSWaveFormat& format) {
    RequirePCM(format, "_DecreaseFrequency");
    const uint32_t rate = format.GetSamplesPerSec();
    // Starting at 1 leaves 8000 without a lower rate.
    for (size_t i = 1; i < WalkRates.size(); ++i) {
        if (WalkRates[i] == rate) {
            format.SetSamplesPerSec(WalkRates[i - 1]);
            return true;
        }
    }
    return false;
}

bool HDSACMFormat::IncreasePCMFormat(TDSWaveFormat& format) {
    RequirePCM(format, "_IncreasePCMFormat");
    // Short-circuiting applies only the first step that fits, in the order channels, then bits,
    // then rate. Each call therefore changes exactly one field.
    return IncreaseChannels(format) || IncreaseBitsPerSample(format) || IncreaseFrequency(format);
}

bool HDSACMFormat::DecreasePCMFormat(TDSWaveFormat& format) {
    RequirePCM(format, "");
    return DecreaseChannels(format) || DecreaseBitsPerSample(format) || DecreaseFrequency(format);
}

void HDSACMFormat::AddUnique(TDSWaveFormatList& list, TDSWaveFormat& format) {
    format.AssertComplete();
    // Only the last item is compared, so a format equal to an earlier, non-adjacent item is still
    // appended.
    if (TDSWaveFormat* last = list.Last(); last != nullptr && last->Equals(format))
        return;
    list.AddCopy(format);
}

namespace {

// The steps of the chain after the source, for each kind of source and
// target; false when the chain cannot be built.
bool PcmToTemplate(TDSWaveFormatList& list, TDSWaveFormat& source, TDSWaveFormat& target) {
    // The direct suggestion is tried first. Failing that, the chain goes through the PCM format
    // that QueryPCM finds, and then through the codec format suggested from it.
    if (auto direct = HDSACMFormat::Suggest(source, target)) {
        HDSACMFormat::AddUnique(list, *direct);
        return true;
    }
    auto walked = HDSACMFormat::QueryPCM(target, source);
    if (!walked)
        return false;
    HDSACMFormat::AddUnique(list, *walked);
    auto coded = HDSACMFormat::Suggest(*walked, target);
    if (!coded)
        return false;
    HDSACMFormat::AddUnique(list, *coded);
    return true;
}

bool FromPcm(TDSWaveFormatList& list, TDSWaveFormat& source, TDSWaveFormat& target) {
    const bool complete = target.IsComplete();
    if (IsPCM(target)) {
        if (complete) {
            // A complete PCM target is its own step. If it equals the source, AddUnique drops it
            // and the chain is empty.
            HDSACMFormat::AddUnique(list, target);
            return true;
        }
        auto suggested = HDSACMFormat::Suggest(source, target);
        if (!suggested)
            return false;
        HDSACMFormat::AddUnique(list, *suggested);
        return true;
    }
    if (!complete)
        return PcmToTemplate(list, source, target);
    // A complete compressed target: first the PCM that it decodes to.
    auto decoded = HDSACMFormat::MultiSuggestPCM(target, source);
    if (!decoded)
        return false;
    HDSACMFormat::AddUnique(list, *decoded);
    HDSACMFormat::AddUnique(list, target);
    return true;
}

bool FromCompressed(TDSWaveFormatList& list, TDSWaveFormat& source, TDSWaveFormat& target) {
    const bool complete = target.IsComplete();
    if (IsPCM(target)) {
        // Decoding prefers the target itself as the PCM. A complete target that equals the decoded
        // format is then dropped.
        auto decoded = HDSACMFormat::MultiSuggestPCM(source, target);
        if (!decoded)
            return false;
        HDSACMFormat::AddUnique(list, *decoded);
        if (complete) {
            HDSACMFormat::AddUnique(list, target);
            return true;
        }
        auto suggested = HDSACMFormat::Suggest(*decoded, target);
        if (!suggested)
            return false;
        HDSACMFormat::AddUnique(list, *suggested);
        return true;
    }
    if (complete) {
        // Between two compressed formats the chain passes through PCM: the source decodes,
        // preferably to the PCM that the target decodes to, and that PCM is then encoded to the
        // target.
        auto targetPcm = HDSACMFormat::SuggestPCM(target);
        if (!targetPcm)
            return false;
        auto decoded = HDSACMFormat::MultiSuggestPCM(source, *targetPcm);
        if (!decoded)
            return false;
        HDSACMFormat::AddUnique(list, *decoded);
        HDSACMFormat::AddUnique(list, *targetPcm);
        HDSACMFormat::AddUnique(list, target);
        return true;
    }
    // For an incomplete compressed target, a direct suggestion is tried first. Otherwise the
    // source is decoded and the chain continues as if it were PCM.
    if (auto direct = HDSACMFormat::Suggest(source, target)) {
        HDSACMFormat::AddUnique(list, *direct);
        return true;
    }
    auto decoded = HDSACMFormat::SuggestPCM(source);
    if (!decoded)
        return false;
    HDSACMFormat::AddUnique(list, *decoded);
    return PcmToTemplate(list, *decoded, target);
}

} // namespace

std::unique_ptr<TDSWaveFormatList> HDSACMFormat::BuildConversionChain(TDSWaveFormat& source,
                                                                      const TDSWaveFormat& target) {
    source.AssertComplete();
    auto list = std::make_unique<TDSWaveFormatList>();
    // The source goes first so that a step equal to it is dropped. It is removed again before the
    // list is returned.
    AddUnique(*list, source);
    auto wanted = Copy(target);
    // A template without a tag takes the source's tag, so a template that gives only a rate asks
    // for the source's own codec at that rate.
    if (!wanted->HasFormatTag())
        wanted->SetFormatTag(source.GetFormatTag());
    const bool built = IsPCM(source) ? FromPcm(*list, source, *wanted) : FromCompressed(*list, source, *wanted);
    if (!built)
        return nullptr;
    list->Delete(0);
    return list;
}
